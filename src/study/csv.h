#pragma once
// Comma-separated values (RFC 4180): fields separated by commas, a field in
// double quotes when it holds a comma, a quote or a line break, a quote inside
// doubled; records end with CR LF (LF alone is read too).

#include <cstdint>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hdfe::study {

struct CsvField {
  std::string text;
  std::int32_t line = 0;    // where the field starts, from 1
  std::int32_t column = 0;  // character column of its start, from 1
};

using CsvRecord = std::vector<CsvField>;

// Reads every record; a UTF-8 byte order mark at the start is skipped and an
// empty last line ends the file. A malformed file throws FatalStop naming
// `fileName`, the line and the column.
std::vector<CsvRecord> readCsv(std::istream& in, const std::string& fileName);

// A decimal number as the study writes numbers: an optional sign, digits
// with an optional fraction and exponent, or inf or nan.
bool isNumberCell(std::string_view text);

// A field as written: quoted only when it must be; a text that a spreadsheet
// would take as a formula (it starts with =, +, -, @, a tab or a carriage
// return and is not a number) with a leading apostrophe.
std::string csvField(std::string_view text);

// Writes one record and its CR LF.
void writeCsvRecord(std::ostream& out, const std::vector<std::string>& fields);
void writeCsvRecord(std::ostream& out, std::span<const std::string_view> fields);

}  // namespace hdfe::study
