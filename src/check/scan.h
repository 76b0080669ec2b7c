#pragma once
// The lexical scan of an input file: every line split into the values the
// free-format read would see, each with the column where it is written, so a
// finding can point at the value itself. The scan follows the read's rules
// (blanks, tabs and commas separate values; apostrophes and quotation marks
// quote; a slash ends the read) but converts nothing: the readers' own
// conversions decide what a value reads as.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/freeformat.h"
#include "input/input_files.h"
#include "input/reader_support.h"
#include "input/spec_items.h"

namespace hdfe::check {

struct Token {
  std::int32_t column = 0;  // from 1, where the value starts (its opening mark if quoted)
  std::int32_t width = 0;   // characters as written, marks included
  std::string text;         // the value without its marks
  bool quoted = false;
};

struct ScannedLine {
  std::int32_t number = 0;  // from 1
  std::string text;         // without its line end
  std::vector<Token> tokens;
  bool slash = false;  // a slash ends the read on this line
};

struct ScannedFile {
  std::string name;
  bool opened = false;
  std::string path;          // where it was looked for (input/file_names.h)
  std::string content = {};  // the bytes as the readers see them
  std::vector<ScannedLine> lines = {};
};

// Splits a whole file (already in memory) into scanned lines. A UTF-8 byte
// order mark at its very start is not part of the first line.
std::vector<ScannedLine> scanText(std::string_view content);

// Reads and scans a file (the text held in `files` under its name, if any);
// `opened` is false when it cannot be read. A file beyond the bounds of its
// kind throws the readers' own FatalStop.
ScannedFile scanFile(const std::string& name, const InputFiles& files, InputKind kind,
                     NamedIn namedIn = NamedIn::InputFile);

// Whether a value reads as a real or as an integer, by the readers' own rules.
bool readsAsReal(const Token& token, double* value = nullptr);
bool readsAsInteger(const Token& token, std::int32_t* value = nullptr);

// What the readers' own read of one line makes of it, where the lexical
// scan cannot tell: a comma with nothing before it (a null value), a repeat
// count without a value (3*) or a slash before the last item leave items
// without a value, which keep what they held (0 in a record just made). The
// read is the readers' free-format read of the line alone, as the record
// readers make it.
struct LineRead {
  ReadStatus status = ReadStatus::EndOfFile;
  std::array<double, 3> reals{};  // the real items, in order
  std::int32_t integer = 0;       // the integer item of a one-item or schedule read
  std::array<bool, 3> given{};    // which items got a value
  ReadPlace place;
  bool allGiven(std::size_t count) const;
};

// `count` reals (1 to 3), as the torque curve and fuel map readers read a line.
LineRead readRealsOfLine(std::string_view line, std::size_t count);
// A word and a whole number, as the gear schedule reader reads a line.
LineRead readScheduleLine(std::string_view line);
// One item of the kind, as the one-value reads read the line a value starts on.
using ValueKind = hdfe::ValueKind;
LineRead readOneItem(std::string_view line, ValueKind kind);

// The value as written on its line, marks included.
std::string writtenText(const ScannedLine& line, const Token& token);

// Text from an input file shown in a message: decoded from Shift_JIS, as
// the run reads it, unless it is UTF-8 throughout (then as it is, and the
// check warns where that matters); control characters and bytes that are
// no character as \xNN, so the checker's own output stays UTF-8 whatever the
// file holds.
std::string printable(std::string_view text);

// Control bytes (NUL, BEL, ESC, carriage return, line feed, DEL, ...) as
// \xNN, as printable shows them, every other byte as it is: any tool's
// message stays one line and cannot drive the terminal, while the texts that
// are Shift_JIS stay whole for whoever decodes them.
std::string withoutControlBytes(std::string_view text);

// The same between apostrophes: a value as written. A long value is cut
// after its first kQuotedLength bytes, with its length said, so a message
// stays one readable line whatever the file holds.
inline constexpr std::size_t kQuotedLength = 100;
std::string inQuotes(std::string_view text);

}  // namespace hdfe::check
