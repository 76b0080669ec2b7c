#pragma once
// A study's table as data: its columns with the kind of each, and each row
// as cells that hold the exact value beside the text the CSV table writes.
// The study hands its rows, in study order, to a sink (RowSink): the CSV
// writer writes the texts, Python takes the values by their columns' kinds,
// the summaries and the page of a sensitivity or sampled study keep the
// numbers and stops (StudyOptions::keepNumbers); none reads another's form
// back.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "study/evaluate.h"
#include "study/plan.h"

namespace hdfe::study {

enum class CellKind : std::uint8_t {
  Text,     // UTF-8; empty where there is none
  Real,     // a double; NaN where there is none
  Integer,  // a whole number (a count of seconds); none where there is none
  Flag,     // yes or no
};

struct TableColumn {
  std::string name;
  CellKind kind = CellKind::Text;
};

struct TableCell {
  // As the CSV table writes it (before its quoting): the shortest text that
  // reads back as the same double, "yes"/"no" for a flag, empty for none.
  std::string text;
  // Real and Integer: the value, NaN for none; Flag: 1 for yes, 0 for no.
  double number = 0.0;
};

// A row: its cells, in the order of the table's columns, and for a study's
// row whose run stopped the stop as data (its cycle and kind), so that no
// reader of the row takes it back out of the message's text.
struct TableRow {
  std::vector<TableCell> cells;
  std::optional<StopOfRun> stop = {};
};

// What a study's table holds besides its keys: the own routes' figures
// (FigureScope::routes), and with requirements the judgement of each row.
struct TableScope {
  const FigureScope* figures = nullptr;  // none: no routes
  bool requirements = false;
  // A column `certification` (yes/no): whether a row keeps the category's
  // loads, so that its figures are the certification's.
  bool certification = false;
};

// The study's columns in table order: name, the varied keys, the result
// columns (study/columns.h), the own routes' figures, certification when
// asked, status and message, and with requirements feasible and
// failed_requirement.
std::vector<TableColumn> tableColumns(const std::vector<const StudyKey*>& keys, TableScope scope);

// One variant's row. `variant.values` are the values the variant used;
// `failed` is the first failed requirement's text, empty for a feasible row
// ("stopped" for a row that stopped).
TableRow tableRow(const Variant& variant, const VariantResult& result, TableScope scope,
                  const std::string& failed);
// The same in two steps: the row without the judgement of the requirements,
// whose numbers (rowNumbersOf) the judgement is made from; then, in a table
// with requirements, feasible and failed_requirement.
TableRow unjudgedRow(const Variant& variant, const VariantResult& result, TableScope scope);
void addJudgement(TableRow& row, const std::string& failed);

// A row's numbers in the order of numericColumns (study/columns.h): the
// numeric keys' values, then the result columns', then the own routes'
// figures of `scope`, the very doubles of its cells.
std::vector<double> rowNumbersOf(const TableRow& row, const std::vector<const StudyKey*>& keys,
                                 TableScope scope = {});

// The texts of a row, as the CSV writer writes them.
std::vector<std::string> rowTexts(const TableRow& row);
std::vector<std::string> columnNames(const std::vector<TableColumn>& columns);

// Where a study's rows go. The study calls `columns` once before any row,
// then `row` for each row in study order, one call at a time.
class RowSink {
 public:
  RowSink() = default;
  RowSink(const RowSink&) = delete;
  RowSink& operator=(const RowSink&) = delete;
  virtual ~RowSink() = default;
  virtual void columns(const std::vector<TableColumn>& columns) = 0;
  virtual void row(const TableRow& row) = 0;
  // Why no further row can be taken (a table that cannot be written: a full
  // disk, a file-size limit), when so: the study then stops starting
  // variants.
  virtual std::optional<std::string> failure() { return std::nullopt; }
  // Called once the last row is in.
  virtual void finish() {}
};

// The CSV table (study/csv.h): a header of the columns' names, a record of
// texts per row.
class CsvRowSink : public RowSink {
 public:
  explicit CsvRowSink(std::ostream& out) : out_(out) {}
  void columns(const std::vector<TableColumn>& columns) override;
  void row(const TableRow& row) override;
  std::optional<std::string> failure() override;
  void finish() override;

 private:
  std::ostream& out_;
};

// Hands every row to two sinks, in turn; fails with the first that fails.
class TeeRowSink : public RowSink {
 public:
  TeeRowSink(RowSink& first, RowSink& second) : first_(first), second_(second) {}
  void columns(const std::vector<TableColumn>& columns) override;
  void row(const TableRow& row) override;
  std::optional<std::string> failure() override;
  void finish() override;

 private:
  RowSink& first_;
  RowSink& second_;
};

// The rows kept as data, for a caller that takes them once the study ends.
class KeptRows : public RowSink {
 public:
  void columns(const std::vector<TableColumn>& columns) override { columns_ = columns; }
  void row(const TableRow& row) override { rows_.push_back(row); }
  const std::vector<TableColumn>& columns() const { return columns_; }
  const std::vector<TableRow>& rows() const { return rows_; }

 private:
  std::vector<TableColumn> columns_;
  std::vector<TableRow> rows_;
};

}  // namespace hdfe::study
