/*
 * Builds a study's table from its variants and their results, and hands the finished rows to
 * sinks. tableColumns fixes the column order and unjudgedRow fills cells in that same order, so
 * the two must change together. rowNumbersOf reads numbers back by cell position, so it relies on
 * that order too. tableRow is unjudgedRow followed, when the scope has requirements, by
 * addJudgement. The CSV sink writes each cell's text, and the tee forwards every call to two sinks
 * in turn.
 */
#include "study/table.h"

#include <limits>
#include <memory>

#include "base/fields.h"
#include "base/shift_jis.h"
#include "services/top_level.h"
#include "study/columns.h"
#include "study/csv.h"
#include "study/file_values.h"

namespace hdfe::study {
namespace {

// Marks a cell that has no number; such a cell's text is empty or plain words.
constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

CellKind cellKindOf(const StudyKey& key) {
  switch (key.kind) {
    case ValueKind::Real:
      return CellKind::Real;
    case ValueKind::Integer:
      return CellKind::Integer;
    default:
      return CellKind::Text;
  }
}

// A key's value as used: its text as the files show it, and its number for
// a key that holds one.
TableCell keyValueCell(const std::optional<Value>& value) {
  // A key with no value gives an empty text and NaN.
  if (!value) return {{}, kNoNumber};
  TableCell cell{messageToUtf8(displayValue(*value)), kNoNumber};
  // Only real and integer values get a number; any other kind keeps NaN while its text is still
  // shown.
  if (const auto* real = std::get_if<double>(&*value)) cell.number = *real;
  if (const auto* whole = std::get_if<std::int32_t>(&*value)) cell.number = *whole;
  return cell;
}

TableCell figureCell(std::string text, double value) { return {std::move(text), value}; }

TableCell plainTextCell(std::string text) { return {std::move(text), kNoNumber}; }

std::size_t routesInTable(TableScope scope) {
  // With no figure scope there are no route columns; columns and rows both use this count, so they
  // stay the same length.
  return scope.figures == nullptr ? 0 : scope.figures->routes.size();
}

}  // namespace

std::vector<TableColumn> tableColumns(const std::vector<const StudyKey*>& keys, TableScope scope) {
  std::vector<TableColumn> columns{{"name", CellKind::Text}};
  for (const StudyKey* key : keys) columns.push_back({std::string(key->name), cellKindOf(*key)});
  for (const ResultColumn& column : resultColumns()) {
    // Result columns counted in seconds are integers; all others are reals.
    columns.push_back(
        {std::string(column.name), column.seconds ? CellKind::Integer : CellKind::Real});
  }
  for (std::size_t r = 0; r < routesInTable(scope); ++r) {
    for (const RouteFigureColumn& column : routeFigureColumns()) {
      // Each route adds one column per route figure, named by the route's name followed by the
      // figure's suffix; a width of 0 marks an integer figure.
      columns.push_back({scope.figures->routes[r]->name + std::string(column.suffix),
                         column.width == 0 ? CellKind::Integer : CellKind::Real});
    }
  }
  if (scope.certification) columns.push_back({"certification", CellKind::Flag});
  columns.push_back({"status", CellKind::Text});
  columns.push_back({"message", CellKind::Text});
  if (scope.requirements) {
    columns.push_back({"feasible", CellKind::Flag});
    columns.push_back({"failed_requirement", CellKind::Text});
  }
  return columns;
}

TableRow unjudgedRow(const Variant& variant, const VariantResult& result, TableScope scope) {
  // The stop is kept only for a run that did not complete.
  TableRow judged{.cells = {}, .stop = result.complete ? std::nullopt : result.stop};
  std::vector<TableCell>& row = judged.cells;
  row.reserve(1 + variant.values.size() + resultColumns().size() +
              routesInTable(scope) * routeFigureColumns().size() + 4);
  row.push_back(plainTextCell(variant.name));
  for (const auto& value : variant.values) row.push_back(keyValueCell(value));
  for (const ResultColumn& column : resultColumns()) {
    const double value = column.value(result);
    row.push_back(figureCell(columnText(column, value), value));
  }
  for (std::size_t r = 0; r < routesInTable(scope); ++r) {
    for (const RouteFigureColumn& column : routeFigureColumns()) {
      // A stopped run, or a route the result lacks, still gets empty NaN cells, so the row keeps
      // the column count.
      if (!result.complete || r >= result.routes.size()) {
        row.push_back(figureCell({}, kNoNumber));
        continue;
      }
      const double value = routeFigureValue(column, result.routes[r]);
      row.push_back(figureCell(
          column.width == 0 ? std::to_string(static_cast<long long>(value)) : formatShortest(value),
          value));
    }
  }
  if (scope.certification) {
    // The certification flag comes from whether the variant's changes keep the category's loads.
    const bool kept = certificationLoads(variant.changes);
    row.push_back(figureCell(kept ? "yes" : "no", kept ? 1.0 : 0.0));
  }
  row.push_back(plainTextCell(result.complete ? "complete" : "stopped"));
  // The message is filled only for a stopped row.
  row.push_back(plainTextCell(result.complete ? std::string() : messageToUtf8(result.message)));
  return judged;
}

void addJudgement(TableRow& row, const std::string& failed) {
  // An empty failed text means feasible: "yes" with 1, otherwise "no" with 0.
  row.cells.push_back(figureCell(failed.empty() ? "yes" : "no", failed.empty() ? 1.0 : 0.0));
  row.cells.push_back(plainTextCell(failed));
}

TableRow tableRow(const Variant& variant, const VariantResult& result, TableScope scope,
                  const std::string& failed) {
  TableRow row = unjudgedRow(variant, result, scope);
  if (scope.requirements) addJudgement(row, failed);
  return row;
}

std::vector<double> rowNumbersOf(const TableRow& row, const std::vector<const StudyKey*>& keys,
                                 TableScope scope) {
  // The route figures follow the result columns in the row as in the
  // numeric columns.
  const std::size_t figures =
      resultColumns().size() + routesInTable(scope) * routeFigureColumns().size();
  std::vector<double> numbers;
  numbers.reserve(keys.size() + figures);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    // Cell 0 is the name, so key k sits at cell 1+k; only numeric keys are taken, e.g. with keys
    // (text, real) the first number is cell 2.
    if (isNumeric(*keys[k])) numbers.push_back(row.cells[1 + k].number);
  }
  // Figures start after the name and every key, numeric or not.
  const std::size_t first = 1 + keys.size();
  for (std::size_t c = 0; c < figures; ++c) numbers.push_back(row.cells[first + c].number);
  return numbers;
}

std::vector<std::string> rowTexts(const TableRow& row) {
  std::vector<std::string> texts;
  texts.reserve(row.cells.size());
  for (const TableCell& cell : row.cells) texts.push_back(cell.text);
  return texts;
}

std::vector<std::string> columnNames(const std::vector<TableColumn>& columns) {
  std::vector<std::string> names;
  names.reserve(columns.size());
  for (const TableColumn& column : columns) names.push_back(column.name);
  return names;
}

void CsvRowSink::columns(const std::vector<TableColumn>& columns) {
  writeCsvRecord(out_, columnNames(columns));
}

void CsvRowSink::row(const TableRow& row) {
  std::vector<std::string_view> texts;
  texts.reserve(row.cells.size());
  for (const TableCell& cell : row.cells) texts.emplace_back(cell.text);
  writeCsvRecord(out_, texts);
}

std::optional<std::string> CsvRowSink::failure() {
  // A stream still good reports no failure.
  if (out_.good()) return std::nullopt;
  return streamWriteFailure(out_);
}

void CsvRowSink::finish() { out_.flush(); }

void TeeRowSink::columns(const std::vector<TableColumn>& columns) {
  first_.columns(columns);
  second_.columns(columns);
}

void TeeRowSink::row(const TableRow& row) {
  first_.row(row);
  second_.row(row);
}

std::optional<std::string> TeeRowSink::failure() {
  std::optional<std::string> failed = first_.failure();
  // The first sink's failure wins; the second is asked only when the first has none.
  return failed ? failed : second_.failure();
}

void TeeRowSink::finish() {
  first_.finish();
  second_.finish();
}

}  // namespace hdfe::study
