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
  std::int32_t line = 1;
  std::int32_t column = 1;

  bool atEnd() const { return pos >= text.size(); }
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
      field.text += cursor.take();
    } else {
      break;
    }
  }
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
  if (cursor.text.starts_with("\xEF\xBB\xBF")) cursor.pos = 3;
  std::vector<CsvRecord> records;
  while (!cursor.atEnd()) {
    CsvRecord record;
    for (;;) {
      CsvField field;
      field.line = cursor.line;
      field.column = cursor.column;
      if (!cursor.atEnd() && cursor.peek() == '"') {
        readQuoted(cursor, field, fileName);
      } else {
        readPlain(cursor, field, fileName);
      }
      record.push_back(std::move(field));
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

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

void writeCsvRecord(std::ostream& out, const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) line += ',';
    line += csvField(fields[k]);
  }
  line += "\r\n";
  out << line;
}

}  // namespace hdfe::study
