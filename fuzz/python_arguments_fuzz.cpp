// The texts a Python caller hands the study parsers, over arbitrary bytes:
// the first byte chooses the parser, the rest is the text.
//   0: a value of a study key (Vehicle.vary, a variants table's cell); the
//      second byte chooses the key.
//   1: a --vary axis "KEY=values" (study(vary={key: "4.1:4.9:0.2"})).
//   2: a variants table as CSV (study(variants=DataFrame or file)).
//   3: a table a tool wrote, as CSV (read_table(path)): read by the study's
//      CSV reader, whose records Python types column by column.
//
// Checks: no crash, no sanitizer report, a refusal is a reason or a
// FatalStop with its message; an accepted value reads back as itself from
// the text the study writes for it (the table's cell, the rendered file);
// an accepted axis has values, each of its key's kind; an accepted table has
// a value or a blank for every key of every row.

#include <cstdint>
#include <sstream>
#include <string>
#include <variant>

#include "fuzz_support.h"
#include "study/csv.h"
#include "study/keys.h"
#include "study/plan.h"

namespace {

using namespace hdfe::study;

bool ofKind(const StudyKey& key, const Value& value) {
  switch (key.kind) {
    case hdfe::ValueKind::Text:
      return std::holds_alternative<std::string>(value);
    case hdfe::ValueKind::Real:
      return std::holds_alternative<double>(value);
    case hdfe::ValueKind::Integer:
      return std::holds_alternative<std::int32_t>(value);
    case hdfe::ValueKind::RealList:
      return std::holds_alternative<std::vector<double>>(value);
  }
  return false;
}

void keyValue(const StudyKey& key, std::string_view text) {
  Value value;
  if (!parseValue(key, text, value).empty()) return;
  if (!ofKind(key, value)) hdfe::fuzz::finding(std::string(key.name) + ": a value of another kind");
  Value again;
  const std::string shown = displayValue(value);
  if (const std::string problem = parseValue(key, shown, again); !problem.empty()) {
    hdfe::fuzz::finding(std::string(key.name) + ": its own text '" + shown + "' is refused");
  }
  if (again != value)
    hdfe::fuzz::finding(std::string(key.name) + ": '" + shown + "' reads back differently");
}

void varyAxis(std::string_view text) {
  VaryAxis axis;
  if (!hdfe::fuzz::acceptedBy("parseVary", [&] { axis = parseVary(text); })) return;
  if (axis.key == nullptr || axis.values.empty()) hdfe::fuzz::finding("an axis without values");
  for (const Value& value : axis.values) {
    if (!ofKind(*axis.key, value)) hdfe::fuzz::finding("an axis value of another kind");
  }
}

void variantTable(std::string_view text) {
  std::istringstream in{std::string(text)};
  VariantTable table;
  if (!hdfe::fuzz::acceptedBy("readVariantTable",
                              [&] { table = readVariantTable(in, "variants"); })) {
    return;
  }
  for (const auto& row : table.rows) {
    if (row.size() != table.keys.size()) hdfe::fuzz::finding("a row without a cell for each key");
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (row[k] && !ofKind(*table.keys[k], *row[k])) {
        hdfe::fuzz::finding("a table value of another kind");
      }
    }
  }
  if (!table.names.empty() && table.names.size() != table.rows.size()) {
    hdfe::fuzz::finding("names and rows differ in number");
  }
}

void writtenTable(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<CsvRecord> records;
  if (!hdfe::fuzz::acceptedBy("readCsv", [&] { records = readCsv(in, "table"); })) return;
  for (const CsvRecord& record : records) {
    if (record.empty()) hdfe::fuzz::finding("a record without a field");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view text = hdfe::fuzz::bytesOf(data + 2, size - 2);
  switch (data[0] % 4) {
    case 0: {
      const auto keys = studyKeys();
      keyValue(keys[data[1] % keys.size()], text);
      break;
    }
    case 1:
      varyAxis(hdfe::fuzz::bytesOf(data + 1, size - 1));
      break;
    case 2:
      variantTable(hdfe::fuzz::bytesOf(data + 1, size - 1));
      break;
    default:
      writtenTable(hdfe::fuzz::bytesOf(data + 1, size - 1));
      break;
  }
  return 0;
}
