#pragma once
// Ways of writing a value that the free-format read takes without a word but
// that almost always mean something else: a decimal comma (the comma
// separates values, so 1,817 is read as 1 and 817), a separator the read does
// not know (550;300.0 is one value, and not a number) and a name holding a
// slash without quotes (the slash ends the read, so ../t10/map.txt is read as
// ..). Each is recognised on the scanned line alone; the callers decide what
// the read makes of it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/findings.h"
#include "check/scan.h"

namespace hdfe::check {

// A number written with a decimal comma: tokens `first` and `first` + 1 of the
// line, digits, a comma and digits written as one word.
struct DecimalComma {
  std::size_t first = 0;
  std::string written;          // "1,817"
  std::string meant;            // "1.817"
  bool maybeThousands = false;  // "1,500" rpm may also mean 1500
};

// The first decimal comma among the values a read takes (tokens 0..taken-1),
// or nullopt. A word like 12,3 alone on a line whose values are all read is
// two values separated by a comma, not a decimal comma; with blanks between
// the other values, or more values than are read, it is a decimal comma.
std::optional<DecimalComma> findDecimalComma(const ScannedLine& line, std::size_t taken);

// The message of a decimal comma: what the read takes each field as, what it
// ignores, and how to write the number. `fields` names the values the read
// takes from the line ("the fuel rate"), in order.
std::string decimalCommaMessage(const ScannedLine& line, const DecimalComma& comma,
                                const std::vector<std::string>& fields);

// A character between numbers that is not a separator of the read (';', ':',
// '|'): "550;300.0" splits on ';' into numbers. Nullopt for anything else.
std::optional<char> foreignSeparator(const Token& token);

// One finding for every line of a file whose values are separated by a
// character the read does not take as a separator, instead of one error per
// line. Lines are noted as they are read; the finding is added at the end.
class ForeignSeparators {
 public:
  ForeignSeparators(const ScannedFile& file, Findings& findings)
      : file_(file), findings_(findings) {}
  ~ForeignSeparators();
  ForeignSeparators(const ForeignSeparators&) = delete;
  ForeignSeparators& operator=(const ForeignSeparators&) = delete;

  // True (and noted) when the token is values joined by a foreign separator.
  bool note(const ScannedLine& line, const Token& token);
  bool noted() const { return lines_ > 0; }

 private:
  const ScannedFile& file_;
  Findings& findings_;
  std::int32_t lines_ = 0;
  char separator_ = 0;
  std::int32_t firstLine_ = 0;
  std::int32_t firstColumn_ = 0;
  std::string firstWritten_;
  bool decimalCommas_ = false;  // the first line also has commas between digits
};

// A name read without quotes and cut at a slash: the whole word as written
// ("../t10/fm096.txt"); nullopt when the name is quoted or holds no slash.
std::optional<std::string> slashCutName(const ScannedLine& line, const Token* token);

// The finding of a name cut at a slash (code "slash-in-name"), a warning
// until the cut name is found not to open.
Finding slashCutFinding(const std::string& file, const ScannedLine& line, const Token* token,
                        const std::string& written, const std::string& what);

// When a file named at `where` in `referrer` cannot be opened and its name was
// cut at a slash, the slash finding becomes the error, with `reason` (why the
// cut name does not open); returns false when there is no such finding.
bool explainUnopenedBySlash(Findings& findings, const std::string& referrer, std::int32_t line,
                            std::int32_t column, const std::string& reason);

}  // namespace hdfe::check
