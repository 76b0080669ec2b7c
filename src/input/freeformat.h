#pragma once
// The free-format (list-directed) read and the whole-line read.
//
// Each read starts at the beginning of the next line not yet touched and, once
// its last item has a value, discards the rest of that line. The stream's read
// position is the only state; a file is opened in binary mode and a carriage
// return before the line feed is not part of a line.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hdfe {
inline namespace input {

inline constexpr std::size_t kTextFieldLength = 1024;

enum class ReadStatus { Ok, ReadError, EndOfFile };

// One item of a read: the variable that receives the value. A text item stores
// at most 1024 characters and never keeps trailing blanks (a blank-padded
// field). An item that gets no value (null value, slash) keeps its old value.
// WholeText: a text item kept whole, for a caller that refuses a value longer
// than its field rather than cutting it (a cut name would name another file).
struct WholeText {
  std::string* text;
};
using FreeItem = std::variant<std::string*, std::int32_t*, double*, WholeText>;

// Where the values of one read stood, for messages that point at them.
// Lines count from 1 at the first line the read took.
struct ValuePlace {
  std::int32_t line = 0;    // 0: the item got no value
  std::int32_t column = 0;  // of the value's first character, from 1
  std::string text;         // the value as written
};

struct ReadPlace {
  std::int32_t linesTaken = 0;
  std::vector<ValuePlace> values;  // one per item
  ValuePlace failed;               // the value a read error could not take
  // What follows the last value read on its line, which the read passes
  // over: a comment, or what a comma cut off ("4,875" reads 4, leaving
  // ",875").
  std::string rest;
};

ReadStatus readFree(std::istream& in, std::initializer_list<FreeItem> items,
                    ReadPlace* place = nullptr);

// The same read of the items from one line alone (given without its line
// end): a line that ends before every item has a value gives EndOfFile. A
// plain line is read by readPlainLine, any other by readGeneralLine.
ReadStatus readFreeLine(std::string_view line, std::initializer_list<FreeItem> items,
                        ReadPlace* place = nullptr);

// The two halves of readFreeLine. readPlainLine reads a line of plain values
// (no null value, slash, quote or repeat count among the values it takes) and
// returns false, leaving the rest to readGeneralLine, on anything else;
// readGeneralLine applies every rule. Both give the same values and places.
bool readPlainLine(std::string_view line, std::initializer_list<FreeItem> items,
                   ReadPlace* place = nullptr);
ReadStatus readGeneralLine(std::string_view line, std::initializer_list<FreeItem> items,
                           ReadPlace* place = nullptr);

// The text of the quoted value whose opening mark (' or ") is at `pos`: up to
// the matching closing mark, two marks in a row standing for one, or to the
// end of the line when the mark is left unclosed. `pos` moves past the value.
std::string quotedText(std::string_view line, std::size_t& pos);

// Reads one whole line (at most 1024 characters kept, trailing blanks
// dropped), even an empty one.
ReadStatus readWholeLine(std::istream& in, std::string& line);

// Returns to the start of the file, for the two-pass readers.
void rewindInput(std::istream& in);

// Unguarded reads: any failure ends the run with a diagnostic on standard
// error naming the file (or the console) and the condition.
void readFreeUnguarded(std::istream& in, std::string_view name,
                       std::initializer_list<FreeItem> items);
void readWholeLineUnguarded(std::istream& in, std::string_view name, std::string& line);

// The diagnostic of an unguarded read that failed with `status`; `line`, when
// known, is where in the file it failed.
[[noreturn]] void unguardedFailure(std::string_view name, ReadStatus status, std::int32_t line = 0,
                                   std::int32_t column = 0, std::string text = {});

// Trailing blanks are not part of a name.
std::string trimTrailingBlanks(std::string_view text);

}  // namespace input
}  // namespace hdfe
