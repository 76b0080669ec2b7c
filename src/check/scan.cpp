/*
 * Splits input text into numbered lines of values, each with its 1-based column, so findings can
 * point at a value, and hands single lines to the readers' own free-format read to learn what the
 * values read as. scanFile reads a file whole and scanText cuts it at line feeds, and scanLine
 * splits each line into tokens. The read helpers fill a LineRead whose given flags come from the
 * places the read recorded. The last functions turn file text into one-line message text.
 */
#include "check/scan.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <sstream>

#include "base/shift_jis.h"
#include "check/encoding.h"
#include "input/file_names.h"
#include "input/freeformat.h"
#include "input/reader_support.h"
#include "input/schedule_line.h"

namespace hdfe::check {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool endsUnquoted(char c) { return isBlank(c) || c == ',' || c == '/'; }

// A quoted value, read as the readers read it.
Token quotedToken(const std::string& line, std::size_t& pos) {
  // The column is 1-based at the opening mark; quotedText moves pos on, and the width is how far
  // it moved, marks included.
  Token token{static_cast<std::int32_t>(pos + 1), 0, {}, true};
  token.text = quotedText(line, pos);
  token.width = static_cast<std::int32_t>(pos + 1) - token.column;
  return token;
}

// No record takes more than three values; past these many on one line the
// rest is no longer split, so a line of thousands of values costs no more
// than its text.
constexpr std::size_t kTokensPerLine = 64;

// Separators are skipped without making a token, so ",," gives no empty value here; null values
// show only in the reads below. Scanning ends at a slash or after kTokensPerLine tokens, leaving
// the rest unsplit.
ScannedLine scanLine(std::int32_t number, std::string text) {
  ScannedLine line{number, std::move(text), {}, false};
  const std::string& s = line.text;
  // Record lines hold up to three values: room for them at once.
  if (s.find_first_not_of(" \t,") != std::string::npos) line.tokens.reserve(3);
  std::size_t pos = 0;
  while (pos < s.size() && line.tokens.size() < kTokensPerLine) {
    if (isBlank(s[pos]) || s[pos] == ',') {
      ++pos;
    } else if (s[pos] == '/') {
      line.slash = true;
      break;
    } else if (s[pos] == '\'' || s[pos] == '"') {
      line.tokens.push_back(quotedToken(s, pos));
    } else {
      const std::size_t start = pos;
      while (pos < s.size() && !endsUnquoted(s[pos])) ++pos;
      line.tokens.push_back(Token{static_cast<std::int32_t>(start + 1),
                                  static_cast<std::int32_t>(pos - start),
                                  s.substr(start, pos - start), false});
    }
  }
  return line;
}

}  // namespace

std::vector<ScannedLine> scanText(std::string_view content) {
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  std::vector<ScannedLine> lines;
  lines.reserve(static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1);
  std::int32_t number = 0;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    std::string text(content.substr(0, end));
    // A last line without a line feed is taken whole; text ending in a line feed gives no extra
    // empty line. "a\nb\n" gives 2 lines, "a\n\nb" gives 3.
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    // One carriage return before the line feed is the line end, not text.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back(scanLine(++number, std::move(text)));
  }
  return lines;
}

ScannedFile scanFile(const std::string& name, const InputFiles& files, InputKind kind,
                     NamedIn namedIn) {
  ScannedFile file{.name = name,
                   .path = namedIn == NamedIn::CommandLine ? name : inputPath(name, files)};
  const std::unique_ptr<std::istream> in = openInput(name, files, kind, namedIn);
  if (!in) return file;
  std::ostringstream content;
  // Inserting a stream buffer that yields no characters sets failbit on the output stream, so an
  // empty file is not copied; it still opens, with no lines.
  if (in->rdbuf()->sgetc() != std::char_traits<char>::eof()) content << in->rdbuf();
  if (in->bad()) return file;
  file.opened = true;
  file.content = content.str();
  file.lines = scanText(file.content);
  return file;
}

namespace {

// A value's text as the readers would read it were it a file of its own: one
// line, whose carriage return at the end is the line end's.
std::string_view asOwnLine(const Token& token) {
  // Only one carriage return is dropped per line, so a value can still end in one; read alone it
  // would be a line end, and it is dropped here as such.
  std::string_view text = token.text;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

}  // namespace

bool readsAsReal(const Token& token, double* value) {
  // A quoted value never reads as a number; the out value is written only on success and may be
  // null.
  if (token.quoted) return false;
  double result = 0.0;
  if (readFreeLine(asOwnLine(token), {&result}) != ReadStatus::Ok) return false;
  if (value != nullptr) *value = result;
  return true;
}

bool readsAsInteger(const Token& token, std::int32_t* value) {
  if (token.quoted) return false;
  std::int32_t result = 0;
  if (readFreeLine(asOwnLine(token), {&result}) != ReadStatus::Ok) return false;
  if (value != nullptr) *value = result;
  return true;
}

// The count must be at most 3, the size of given.
bool LineRead::allGiven(std::size_t count) const {
  for (std::size_t k = 0; k < count; ++k) {
    if (!given[k]) return false;
  }
  return true;
}

namespace {

void noteGiven(LineRead& read) {
  for (std::size_t k = 0; k < read.place.values.size() && k < read.given.size(); ++k) {
    read.given[k] = read.place.values[k].line != 0;
  }
}

}  // namespace

LineRead readRealsOfLine(std::string_view line, std::size_t count) {
  LineRead read;
  double* r = read.reals.data();
  // Any count other than 1 or 2 reads three reals.
  if (count == 1) {
    read.status = readFreeLine(line, {&r[0]}, &read.place);
  } else if (count == 2) {
    read.status = readFreeLine(line, {&r[0], &r[1]}, &read.place);
  } else {
    read.status = readFreeLine(line, {&r[0], &r[1], &r[2]}, &read.place);
  }
  noteGiven(read);
  return read;
}

LineRead readScheduleLine(std::string_view line) {
  LineRead read;
  // The usual line takes the readers' own quick read, which gives what the
  // general read gives, from the same two words.
  UsualScheduleWords words;
  if (readUsualScheduleLine(line, read.integer, &words)) {
    read.status = ReadStatus::Ok;
    read.place.linesTaken = 1;
    read.place.values.resize(2);
    const std::string_view word[2] = {words.time, words.gear};
    for (std::size_t k = 0; k < 2; ++k) {
      ValuePlace& at = read.place.values[k];
      at.line = 1;
      // The words view into line, so their columns are pointer offsets plus 1: a time starting
      // after two blanks is at column 3.
      at.column = static_cast<std::int32_t>(word[k].data() - line.data() + 1);
      at.text.assign(word[k]);
    }
    noteGiven(read);
    return read;
  }
  std::string time;
  // The general read's word is discarded; only the whole number and the places are kept.
  read.status = readFreeLine(line, {&time, &read.integer}, &read.place);
  noteGiven(read);
  return read;
}

LineRead readOneItem(std::string_view line, ValueKind kind) {
  LineRead read;
  std::string text;
  if (kind == ValueKind::Text) {
    read.status = readFreeLine(line, {&text}, &read.place);
  } else if (kind == ValueKind::Integer) {
    read.status = readFreeLine(line, {&read.integer}, &read.place);
  } else {
    read.status = readFreeLine(line, {&read.reals[0]}, &read.place);
  }
  noteGiven(read);
  return read;
}

std::string writtenText(const ScannedLine& line, const Token& token) {
  // Takes width characters from column - 1, so quote marks are included.
  return line.text.substr(static_cast<std::size_t>(token.column - 1),
                          static_cast<std::size_t>(token.width));
}

namespace {

void appendEscaped(std::string& result, unsigned char byte) {
  char escaped[8];
  // The escape is four characters plus the terminator, which fits the 8-byte buffer.
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  result += escaped;
}

// Bytes from 0x80 up pass unchanged, so multi-byte text stays whole.
bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

std::string printable(std::string_view text) { return messageToUtf8(text); }

std::string withoutControlBytes(std::string_view text) {
  std::string result;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isControl(byte)) {
      appendEscaped(result, byte);
    } else {
      result += c;
    }
  }
  return result;
}

std::string inQuotes(std::string_view text) {
  std::string quoted = "'";
  if (text.size() <= kQuotedLength) return quoted.append(printable(text)).append("'");
  // Cut before a byte that continues a UTF-8 character, not inside one.
  std::size_t cut = kQuotedLength;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return quoted.append(printable(text.substr(0, cut)))
      .append("\u2026' (")
      .append(std::to_string(text.size()))
      .append(" characters)");
}

}  // namespace hdfe::check
