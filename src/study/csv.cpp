/*
 * Reads a whole CSV stream into records whose fields remember where they start, and writes records
 * with fields quoted only when needed. readCsv loads the full text into a CsvCursor, which counts
 * the line and column as characters are taken. readQuoted and readPlain each read one field and
 * stop before its comma or record end, which readCsv then takes. Malformed input throws FatalStop
 * through malformed. For writing, csvField escapes formula-like text and quotes fields, and
 * writeRecord joins them with commas and ends with CR LF.
 */
#include "study/csv.h"

#include "base/failure.h"

namespace hdfe::study {
namespace {

[[noreturn]] void malformed(const std::string& fileName, std::int32_t line, std::int32_t column,
                            const std::string& what) {
  throw FatalStop(Channel::Err, {fileName + ":" + std::to_string(line) + ":" +
                                 std::to_string(column) + ": " + what});
}

struct CsvCursor {
  std::string text;
  std::size_t pos = 0;
  // Column advances once per byte taken, so a multibyte UTF-8 character moves it more than once.
  std::int32_t line = 1;
  std::int32_t column = 1;

  bool atEnd() const { return pos >= text.size(); }
  // Callers test atEnd first, because neither peek nor take checks bounds.
  char peek() const { return text[pos]; }
  char take() {
    const char c = text[pos++];
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    return c;
  }
  // A record ends with LF or CR LF.
  bool atRecordEnd() const {
    // A lone CR is no record end, and readPlain rejects it: for "a\rb" the error is at column 2.
    return peek() == '\n' || (peek() == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n');
  }
  void takeRecordEnd() {
    if (peek() == '\r') take();
    take();
  }
};

void readQuoted(CsvCursor& cursor, CsvField& field, const std::string& fileName) {
  cursor.take();  // the opening quote
  for (;;) {
    if (cursor.atEnd()) {
      malformed(fileName, field.line, field.column, "a quoted field is not closed");
    }
    const char c = cursor.take();
    if (c != '"') {
      field.text += c;
    } else if (!cursor.atEnd() && cursor.peek() == '"') {
      // A doubled quote inside quotes yields one quote, so "a""b" reads as a"b.
      field.text += cursor.take();
    } else {
      break;
    }
  }
  // After the closing quote, only a comma, a record end or the end of the file may follow.
  if (!cursor.atEnd() && cursor.peek() != ',' && !cursor.atRecordEnd()) {
    malformed(fileName, cursor.line, cursor.column, "text after the closing quote of a field");
  }
}

void readPlain(CsvCursor& cursor, CsvField& field, const std::string& fileName) {
  while (!cursor.atEnd() && cursor.peek() != ',' && !cursor.atRecordEnd()) {
    if (cursor.peek() == '"') {
      malformed(fileName, cursor.line, cursor.column, "a quote inside an unquoted field");
    }
    if (cursor.peek() == '\r') {
      malformed(fileName, cursor.line, cursor.column, "a carriage return without a line feed");
    }
    field.text += cursor.take();
  }
}

}  // namespace

std::vector<CsvRecord> readCsv(std::istream& in, const std::string& fileName) {
  CsvCursor cursor;
  cursor.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) malformed(fileName, 1, 1, "the file cannot be read");
  // Skipping the byte order mark moves pos but not column, so the first field still starts at
  // column 1.
  if (cursor.text.starts_with("\xEF\xBB\xBF")) cursor.pos = 3;
  std::vector<CsvRecord> records;
  while (!cursor.atEnd()) {
    CsvRecord record;
    for (;;) {
      CsvField field;
      field.line = cursor.line;
      field.column = cursor.column;
      // A comma at the end of a record still yields a field: "a," and "a,\n" both give two fields,
      // the second empty.
      if (!cursor.atEnd() && cursor.peek() == '"') {
        readQuoted(cursor, field, fileName);
      } else {
        readPlain(cursor, field, fileName);
      }
      record.push_back(std::move(field));
      // A last record without a line end stops here. An empty last line adds no record because the
      // outer loop stops at the end of the text, so empty input gives no records.
      if (cursor.atEnd()) break;
      if (cursor.atRecordEnd()) {
        cursor.takeRecordEnd();
        break;
      }
      cursor.take();  // the comma
    }
    records.push_back(std::move(record));
  }
  return records;
}

bool isNumberCell(std::string_view text) {
  // For "-0.5": the sign is dropped, the digits before and after the point make mantissa 2, and
  // the empty rest gives true. "-" and "1e" give false.
  if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
  if (text == "inf" || text == "nan") return true;
  const auto digits = [&text] {
    std::size_t count = 0;
    while (count < text.size() && text[count] >= '0' && text[count] <= '9') ++count;
    text.remove_prefix(count);
    return count;
  };
  std::size_t mantissa = digits();
  if (text.starts_with('.')) {
    text.remove_prefix(1);
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (text.starts_with('e') || text.starts_with('E')) {
    text.remove_prefix(1);
    if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
    if (digits() == 0) return false;
  }
  return text.empty();
}

std::string csvField(std::string_view text) {
  // A spreadsheet opening the table takes a cell that starts with = + - @
  // as a formula (and some first strip a tab or carriage return), so a name
  // like "=HYPERLINK(...)" would run. Such a text cell gets the leading
  // apostrophe that spreadsheets read as "this is text" and do not show;
  // numbers, "-0.5" among them, stay numbers.
  std::string cell;
  // "-x" becomes '-x, while "-3" stays as it is. Quoting below applies to the prefixed text.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos &&
      !isNumberCell(text)) {
    cell = "'";
  }
  cell += text;
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (const char c : cell) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

namespace {

template <typename Fields>
void writeRecord(std::ostream& out, const Fields& fields) {
  std::string line;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) line += ',';
    line += csvField(fields[k]);
  }
  // The whole record is built first and then written to the stream with a single insertion.
  line += "\r\n";
  out << line;
}

}  // namespace

void writeCsvRecord(std::ostream& out, const std::vector<std::string>& fields) {
  writeRecord(out, fields);
}

void writeCsvRecord(std::ostream& out, std::span<const std::string_view> fields) {
  writeRecord(out, fields);
}

}  // namespace hdfe::study
