// The list-directed read: separators, null values, slashes, repeat counts,
// quoted text, number forms, line handling and the unguarded failures.

#include "input/freeformat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/failure.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

using Value = std::variant<std::string, std::int32_t, double>;
using Values = std::vector<Value>;

// Every item starts with a recognisable old value, so an item that gets no
// value (null value, slash, end of file) shows it.
const std::string kOldText = "old";
// Negative, non-round old values let a kept item stand apart, since no expected value in the
// tables equals -99 or -99.5.
constexpr std::int32_t kOldInteger = -99;
constexpr double kOldReal = -99.5;

// Item kinds by letter: t = text, i = integer, r = real.
Values oldValues(std::string_view kinds) {
  Values values;
  // Each letter adds at most one item, and any letter other than t, i or r adds none, so the list
  // can be shorter than `kinds`.
  for (const char kind : kinds) {
    if (kind == 't') values.emplace_back(kOldText);
    if (kind == 'i') values.emplace_back(kOldInteger);
    if (kind == 'r') values.emplace_back(kOldReal);
  }
  return values;
}

// std::visit passes the lambda a reference to whichever alternative the variant holds, and the
// lambda returns that alternative's address, so the item's kind follows the variant's. The pointer
// aims into the variant, so the Values vector must not grow or move while a read uses it.
FreeItem itemFor(Value& value) {
  return std::visit([](auto& v) -> FreeItem { return &v; }, value);
}

// The read takes a fixed list of items; this spells out the lists the tables use.
ReadStatus readInto(std::istream& in, Values& values) {
  // Every pointer is taken before the read starts, and `values` is not resized afterwards, so they
  // stay valid for the whole read.
  std::vector<FreeItem> p;
  for (Value& value : values) p.push_back(itemFor(value));
  // readFree takes a braced list whose length is fixed where it is written, so each supported size
  // gets its own call. Six items is the most any table uses.
  switch (p.size()) {
    case 0:
      return readFree(in, {});
    case 1:
      return readFree(in, {p[0]});
    case 2:
      return readFree(in, {p[0], p[1]});
    case 3:
      return readFree(in, {p[0], p[1], p[2]});
    case 4:
      return readFree(in, {p[0], p[1], p[2], p[3]});
    case 5:
      return readFree(in, {p[0], p[1], p[2], p[3], p[4]});
    case 6:
      return readFree(in, {p[0], p[1], p[2], p[3], p[4], p[5]});
  }
  // A list longer than six records a nonfatal failure and returns ReadError, so the case also
  // fails its status check instead of aborting the test.
  ADD_FAILURE() << "no read with " << p.size() << " items";
  return ReadStatus::ReadError;
}

// Doubles compare bit for bit (so -0.0 differs from 0.0).
bool sameValue(const Value& a, const Value& b) {
  // Different alternatives never match, so an integer 5 is not the real 5.0. This is what lets the
  // "3*5" row show that each item got its own conversion.
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<double>(&a)) {
    const double y = std::get<double>(b);
    // 0.0 == -0.0 holds, but their sign bits differ, so the signbit check tells them apart. A NaN
    // never equals itself here.
    return std::signbit(*x) == std::signbit(y) && (*x == y);
  }
  return a == b;
}

std::string show(const Value& value) {
  // Texts are shown in quotes so that an empty or blank text is visible in a failure message.
  if (const auto* text = std::get_if<std::string>(&value)) return "'" + *text + "'";
  if (const auto* integer = std::get_if<std::int32_t>(&value)) return std::to_string(*integer);
  std::ostringstream out;
  // Seventeen significant digits print distinct doubles differently, so two nearly equal reals
  // don't look the same in a failure.
  out.precision(17);
  out << std::get<double>(value);
  return out.str();
}

std::string show(const Values& values) {
  std::string text;
  for (const Value& value : values) text += show(value) + " ";
  return text;
}

std::string show(ReadStatus status) {
  // Statuses are compared through their names so that a failed EXPECT_EQ prints readable words
  // instead of raw enum values.
  switch (status) {
    case ReadStatus::Ok:
      return "Ok";
    case ReadStatus::ReadError:
      return "ReadError";
    case ReadStatus::EndOfFile:
      return "EndOfFile";
  }
  // Reached only for a value outside the three named statuses.
  return "?";
}

// One read over `input` with items of `kinds`; `next` is the line the next
// read sees (nullopt: the end of the input), which shows where the read left
// the stream.
struct ReadCase {
  // Shown through SCOPED_TRACE, so a failing row names itself.
  const char* what;
  std::string input;
  // The count of letters is the count of items in the read.
  std::string kinds;
  ReadStatus status;
  // The item values after the read, with the old value wherever an item received nothing.
  Values expected;
  std::optional<std::string> next;
};

void checkCases(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh stream and fresh old values, so no case sees what an earlier one left
    // behind.
    std::istringstream in(c.input);
    Values values = oldValues(c.kinds);
    const ReadStatus status = readInto(in, values);
    EXPECT_EQ(show(status), show(c.status));
    // Sizes are compared first. The loop then stops at the first mismatch, and because the sizes
    // are equal it never indexes past either list.
    bool same = values.size() == c.expected.size();
    for (std::size_t k = 0; same && k < values.size(); ++k)
      same = sameValue(values[k], c.expected[k]);
    EXPECT_TRUE(same) << "got " << show(values) << " expected " << show(c.expected);
    std::string nextLine;
    // A whole-line read after the free read shows where the free read left the stream. For
    // "2.5,3.0\nnext\n" the free read consumed its whole line, so this returns "next".
    const ReadStatus nextStatus = readWholeLine(in, nextLine);
    if (c.next) {
      EXPECT_EQ(show(nextStatus), show(ReadStatus::Ok));
      EXPECT_EQ(nextLine, *c.next);
    } else {
      // If a line turned up where the input should have ended, the message prints it.
      EXPECT_EQ(show(nextStatus), show(ReadStatus::EndOfFile)) << "next line '" << nextLine << "'";
    }
  }
}

// Short names keep the table rows on one line each.
const std::string kOld = kOldText;
constexpr ReadStatus Ok = ReadStatus::Ok;
constexpr ReadStatus ReadError = ReadStatus::ReadError;
constexpr ReadStatus EndOfFile = ReadStatus::EndOfFile;

TEST(FreeRead, SeparatorsLinesAndTheRestOfALine) {
  // A free read takes values from as many lines as it needs and skips empty and blank lines. It
  // then drops the rest of its last line, so trailing words and extra values never reach the next
  // read. Blanks, tabs, a comma, or blanks and a line end around one comma each count as one
  // separator. Even a read of no items consumes one line.
  checkCases({
      {"a comment after the value is ignored", "2.5 kW rated\nnext\n", "r", Ok, {2.5}, "next"},
      {"a second value on the line is lost", "2.5,3.0\nnext\n", "r", Ok, {2.5}, "next"},
      {"a read continues on the next line", "1000\n850\nnext\n", "rr", Ok, {1000.0, 850.0}, "next"},
      {"blank, tab and comma separators",
       "1 \t2 , 3,4\t,5\n",
       "iiiii",
       Ok,
       {1, 2, 3, 4, 5},
       std::nullopt},
      {"blanks and tabs at the start of a line", " \t  7\n", "i", Ok, {7}, std::nullopt},
      {"empty and blank lines are passed over", "\n   \n\t\n7\nnext\n", "i", Ok, {7}, "next"},
      {"blank lines between the values of one read",
       "1\n\n  \n2\n",
       "ii",
       Ok,
       {1, 2},
       std::nullopt},
      {"CR LF line ends", "1 2\r\n3\r\nnext\r\n", "iii", Ok, {1, 2, 3}, "next"},
      {"a CR before the line feed ends an unquoted text",
       "name.txt\r\n",
       "t",
       Ok,
       {"name.txt"},
       std::nullopt},
      {"a last line without a line end", "1 2", "ii", Ok, {1, 2}, std::nullopt},
      {"a comma at the end of a line before a value is one separator",
       "1,\n2\n",
       "ii",
       Ok,
       {1, 2},
       std::nullopt},
      {"blanks then a comma after a value are one separator",
       "1   ,  2\n",
       "ii",
       Ok,
       {1, 2},
       std::nullopt},
      {"a line end then a comma after a value are one separator",
       "1\n,2\n",
       "ii",
       Ok,
       {1, 2},
       std::nullopt},
      {"an empty read takes one line", "1 2\nnext\n", "", Ok, {}, "next"},
  });
}

TEST(FreeRead, NullValuesAndSlash) {
  // A comma with no value before it leaves its item unchanged, even across line ends and blank
  // lines. A slash ends the read at once, keeps every item not yet filled, and drops the rest of
  // its own line only. In the "/ 5\n6" row the 5 is lost but "6" is the next line.
  checkCases({
      {"a comma before the first value is a null value",
       ",5\n",
       "ii",
       Ok,
       {kOldInteger, 5},
       std::nullopt},
      {"nothing between two commas is a null value",
       "1,,3\n",
       "iii",
       Ok,
       {1, kOldInteger, 3},
       std::nullopt},
      {"blanks between two commas are a null value",
       "1 , , 2\n",
       "iii",
       Ok,
       {1, kOldInteger, 2},
       std::nullopt},
      {"two commas at the end of a line, the value on the next",
       "1,,\n5\nnext\n",
       "iii",
       Ok,
       {1, kOldInteger, 5},
       "next"},
      {"a comma, a line end and a comma are a null value",
       "1,\n,2\nnext\n",
       "iii",
       Ok,
       {1, kOldInteger, 2},
       "next"},
      {"blank lines between the commas of a null value",
       "1,\n\n  \n,\n5\nnext\n",
       "iii",
       Ok,
       {1, kOldInteger, 5},
       "next"},
      {"leading nulls spread over lines",
       ", ,\n5\nnext\n",
       "iii",
       Ok,
       {kOldInteger, kOldInteger, 5},
       "next"},
      {"a null value as the last item ends the read",
       "1,\n,\nnext\n",
       "ii",
       Ok,
       {1, kOldInteger},
       "next"},
      {"a null text keeps the old name", ",\nnext\n", "t", Ok, {kOld}, "next"},
      {"a slash first keeps every value",
       "/ 5\n6\nnext\n",
       "ii",
       Ok,
       {kOldInteger, kOldInteger},
       "6"},
      {"a slash right after a value", "1/ 2\nnext\n", "ii", Ok, {1, kOldInteger}, "next"},
      {"a slash after a comma", "1,/\nnext\n", "ii", Ok, {1, kOldInteger}, "next"},
      {"a slash mid-read keeps the later items",
       "1 2 / 3\nnext\n",
       "iii",
       Ok,
       {1, 2, kOldInteger},
       "next"},
      {"a slash on a later line of the read",
       "1.5\n/\n3\n",
       "rrr",
       Ok,
       {1.5, kOldReal, kOldReal},
       "3"},
      {"a slash ends an unquoted text", "abc/def ghi\nnext\n", "tt", Ok, {"abc", kOld}, "next"},
      {"a slash for a text item keeps the old name", "/\n", "t", Ok, {kOld}, std::nullopt},
  });
}

TEST(FreeRead, RepeatCounts) {
  // A count r followed by an asterisk and a value fills r items; the count and asterisk alone make
  // r null values. The count must be unsigned, nonzero, fit in 32 bits and touch the asterisk, or
  // the read fails. In "2*,,5" the first comma belongs to the repeat and the second is one more
  // null, giving three nulls, then 5. A count past the last item just ends the read.
  checkCases({
      {"three times zero", "3*0\n", "iii", Ok, {0, 0, 0}, std::nullopt},
      {"a repeated real then a single value",
       "3*2.5 7\n",
       "rrrr",
       Ok,
       {2.5, 2.5, 2.5, 7.0},
       std::nullopt},
      {"a count and an asterisk alone are null values",
       "3*\n5\nnext\n",
       "iiii",
       Ok,
       {kOldInteger, kOldInteger, kOldInteger, 5},
       "next"},
      {"null repeat then a blank",
       "3* 5\n",
       "iiii",
       Ok,
       {kOldInteger, kOldInteger, kOldInteger, 5},
       std::nullopt},
      {"null repeat then its separating comma",
       "3*,5\n",
       "iiii",
       Ok,
       {kOldInteger, kOldInteger, kOldInteger, 5},
       std::nullopt},
      {"null repeat then one more null value",
       "2*,,5\n",
       "iiii",
       Ok,
       {kOldInteger, kOldInteger, kOldInteger, 5},
       std::nullopt},
      {"null repeat then a slash",
       "3*/\n5\n",
       "iiii",
       Ok,
       {kOldInteger, kOldInteger, kOldInteger, kOldInteger},
       "5"},
      {"a count beyond the last item ends the read", "5*1 7\nnext\n", "ii", Ok, {1, 1}, "next"},
      {"a repeated quoted text", "2*'a b' x\n", "tt", Ok, {"a b", "a b"}, std::nullopt},
      {"a repeated null text", "2*\n", "tt", Ok, {kOld, kOld}, std::nullopt},
      // Each repetition is converted for its own item.
      {"a repeated value for items of different kinds",
       "3*5\n",
       "irt",
       Ok,
       {5, 5.0, "5"},
       std::nullopt},
      {"an asterisk inside an unquoted text", "ab*c 2\n", "ti", Ok, {"ab*c", 2}, std::nullopt},
      {"an asterisk without a count", "*a 2\n", "tt", Ok, {"*a", "2"}, std::nullopt},
      {"a zero count is unreadable",
       "0*5\nnext\n",
       "ii",
       ReadError,
       {kOldInteger, kOldInteger},
       "next"},
      {"a count beyond 32 bits is unreadable",
       "99999999999*1\n",
       "ii",
       ReadError,
       {kOldInteger, kOldInteger},
       std::nullopt},
      {"a signed count is unreadable",
       "-2*3 4\n",
       "ii",
       ReadError,
       {kOldInteger, kOldInteger},
       std::nullopt},
      {"a blank before the asterisk", "2 *3\n", "ii", ReadError, {2, kOldInteger}, std::nullopt},
  });
}

TEST(FreeRead, TextValues) {
  // Quotes of either kind allow blanks, commas, slashes and the other mark inside the text, and a
  // doubled mark stands for one. The closing mark must be followed by a separator, a slash or the
  // line end. An unclosed mark runs to the line end. Unquoted text ends at a blank, tab, comma or
  // slash; it keeps other marks and backslashes, and a CR that is not followed by a line feed.
  checkCases({
      {"a quoted name with a blank",
       "'file name.txt' 3\n",
       "ti",
       Ok,
       {"file name.txt", 3},
       std::nullopt},
      {"an unquoted name ends at the blank",
       "file name.txt 3\n",
       "ti",
       ReadError,
       {"file", kOldInteger},
       std::nullopt},
      {"doubled marks stand for one",
       "\"say \"\"hi\"\"\" 'it''s'\n",
       "tt",
       Ok,
       {"say \"hi\"", "it's"},
       std::nullopt},
      {"commas, slashes and the other mark inside quotes",
       "'a,b/c d' \"x'y\"\n",
       "tt",
       Ok,
       {"a,b/c d", "x'y"},
       std::nullopt},
      {"a comma right after the closing mark", "'abc',2\n", "ti", Ok, {"abc", 2}, std::nullopt},
      {"a slash right after the closing mark", "'abc'/ x\n", "tt", Ok, {"abc", kOld}, std::nullopt},
      {"an empty quoted text is a value, not a null", "''  x\n", "tt", Ok, {"", "x"}, std::nullopt},
      {"a quoted text of blanks is blank", "'   ' x\n", "tt", Ok, {"", "x"}, std::nullopt},
      {"leading blanks of a quoted text stay", "'  lead  '\n", "t", Ok, {"  lead"}, std::nullopt},
      {"a character after the closing mark is unreadable",
       "'abc'def ghi\n",
       "tt",
       ReadError,
       {kOld, kOld},
       std::nullopt},
      {"an unclosed mark runs to the end of its line",
       "'abc, def\nnext\n",
       "t",
       Ok,
       {"abc, def"},
       "next"},
      {"an unclosed mark stops before the carriage return",
       "'abc \r\nnext\r\n",
       "t",
       Ok,
       {"abc"},
       "next"},
      {"a mark inside an unquoted text", "abc'def\n", "t", Ok, {"abc'def"}, std::nullopt},
      {"an unquoted text ends at a comma", "abc,def\n", "tt", Ok, {"abc", "def"}, std::nullopt},
      {"an unquoted name ends at a slash", "dir/file.txt\n", "t", Ok, {"dir"}, std::nullopt},
      {"a tab ends an unquoted text", "abc\tdef\n", "tt", Ok, {"abc", "def"}, std::nullopt},
      {"Windows names: a drive letter and backslashes need no quotes",
       "C:\\data\\t5\\engine.txt ..\\maps\\fuel.txt\n",
       "tt",
       Ok,
       {"C:\\data\\t5\\engine.txt", "..\\maps\\fuel.txt"},
       std::nullopt},
      {"Shift_JIS bytes pass unchanged, second bytes equal to a backslash included",
       "\x95\x5c\x83\x5c.txt '\x95\x5c \x83\x5c'\n",
       "tt",
       Ok,
       {"\x95\x5c\x83\x5c.txt", "\x95\x5c \x83\x5c"},
       std::nullopt},
      {"a lone carriage return is part of a text", "a\rb c\n", "t", Ok, {"a\rb"}, std::nullopt},
      {"digits for a text item are text",
       "0123 -4.5e6\n",
       "tt",
       Ok,
       {"0123", "-4.5e6"},
       std::nullopt},
      {"a quoted value for an integer is unreadable",
       "'5'\n",
       "i",
       ReadError,
       {kOldInteger},
       std::nullopt},
      {"a quoted value for a real is unreadable",
       "\"2.5\"\n",
       "r",
       ReadError,
       {kOldReal},
       std::nullopt},
  });
}

// A quoted text value followed by `rest`, built by appending (GCC's restrict
// analysis misjudges "'" + a temporary string in optimised builds).
std::string quotedLine(std::string_view text, std::string_view rest) {
  std::string line("'");
  // Only the opening mark is added here; callers put the closing mark in `rest`.
  line.append(text).append(rest);
  return line;
}

TEST(FreeRead, TextIsCutToTheFieldAndLosesTrailingBlanks) {
  // Texts are cut to kTextFieldLength, which the last row shows is 1024. The third row's quoted
  // text is 1020 f's, six blanks and x. The cut keeps the f's and four blanks, and dropping the
  // trailing blanks leaves exactly `fitting`.
  const std::string longName(1100, 'n');
  const std::string fitting(1020, 'f');
  checkCases({
      {"an unquoted value beyond the field is cut",
       longName + " 7\n",
       "ti",
       Ok,
       {longName.substr(0, kTextFieldLength), 7},
       std::nullopt},
      {"a quoted value beyond the field is cut",
       quotedLine(longName, "' 7\n"),
       "ti",
       Ok,
       {longName.substr(0, kTextFieldLength), 7},
       std::nullopt},
      {"blanks at the cut are dropped",
       quotedLine(fitting, "      x'\n"),
       "t",
       Ok,
       {fitting},
       std::nullopt},
      {"exactly a field's length",
       quotedLine(longName.substr(0, 1024), "'\n"),
       "t",
       Ok,
       {longName.substr(0, 1024)},
       std::nullopt},
  });
}

// One value read as a real and as an integer; nullopt: a read error.
struct NumberCase {
  std::string text;
  // nullopt here means a read error when the text is read into a real.
  std::optional<double> real;
  // nullopt here means a read error when the text is read into a 32-bit integer, including values
  // outside its range.
  std::optional<std::int32_t> integer;
};

TEST(FreeRead, NumberForms) {
  // An integer takes only an optional sign and digits. A real also takes a decimal point and an E
  // or D exponent, and at least one digit must appear before the exponent. Magnitudes below the
  // smallest double become zero of their sign. Magnitudes above the largest double fail.
  const std::vector<NumberCase> cases = {
      {"2.5", 2.5, std::nullopt},
      {".5", 0.5, std::nullopt},
      {"5.", 5.0, std::nullopt},
      {"-.5E-3", -0.0005, std::nullopt},
      {"1D2", 100.0, std::nullopt},
      {"1d-2", 0.01, std::nullopt},
      {"1e+3", 1000.0, std::nullopt},
      {"2.5E0", 2.5, std::nullopt},
      {"0.1", 0.1, std::nullopt},
      {"00012.500", 12.5, std::nullopt},
      {"-0.0", -0.0, std::nullopt},
      {"850.00000000000000000001", 850.0, std::nullopt},
      {"1.7976931348623157e308", 1.7976931348623157e308, std::nullopt},
      {"4.9e-324", 4.9e-324, std::nullopt},
      // Too small for a double: zero of its sign, as a Fortran read gives.
      {"1e-400", 0.0, std::nullopt},
      {"-1E-400", -0.0, std::nullopt},
      {"0.0000000001e-320", 0.0, std::nullopt},
      {"0e99999", 0.0, std::nullopt},
      // Integers.
      {"+7", 7.0, 7},
      {"+12", 12.0, 12},
      {"-0", -0.0, 0},
      {"007", 7.0, 7},
      {"2147483647", 2147483647.0, 2147483647},
      {"-2147483648", -2147483648.0, INT32_MIN},
      {"2147483648", 2147483648.0, std::nullopt},
      {"-2147483649", -2147483649.0, std::nullopt},
      {"-0000000000002147483648", -2147483648.0, INT32_MIN},
      {"99999999999", 99999999999.0, std::nullopt},
      // Unreadable as either kind.
      {"1e", std::nullopt, std::nullopt},
      {"1e+", std::nullopt, std::nullopt},
      {"e5", std::nullopt, std::nullopt},
      {"E", std::nullopt, std::nullopt},
      {".", std::nullopt, std::nullopt},
      {".e1", std::nullopt, std::nullopt},
      {"+.e1", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"+-1", std::nullopt, std::nullopt},
      {"1.2.3", std::nullopt, std::nullopt},
      {"1e5.0", std::nullopt, std::nullopt},
      {"1e2e3", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"-Infinity", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"12abc", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      // Forms some Fortran compilers take but this read does not.
      {"1.0+3", std::nullopt, std::nullopt},
      {"1q2", std::nullopt, std::nullopt},
      {"1;2", std::nullopt, std::nullopt},
      // Too large for a double: unreadable rather than infinite.
      {"1e999", std::nullopt, std::nullopt},
      {"-1D400", std::nullopt, std::nullopt},
      {"1.7976931348623159e308", std::nullopt, std::nullopt},
      {"1e99999999999999999999", std::nullopt, std::nullopt},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The " 9" after the value and the following line check that the read stops at the value and
    // drops the rest of its line.
    std::istringstream realInput(c.text + " 9\nnext\n");
    double real = kOldReal;
    EXPECT_EQ(show(readFree(realInput, {&real})), show(c.real ? Ok : ReadError));
    const double expectedReal = c.real.value_or(kOldReal);
    // sameValue is used because EXPECT_EQ would accept -0.0 for 0.0.
    EXPECT_TRUE(sameValue(real, expectedReal)) << show(real) << " expected " << show(expectedReal);
    std::istringstream integerInput(c.text + " 9\nnext\n");
    std::int32_t integer = kOldInteger;
    EXPECT_EQ(show(readFree(integerInput, {&integer})), show(c.integer ? Ok : ReadError));
    EXPECT_EQ(integer, c.integer.value_or(kOldInteger));
    // Either way the next read starts on the next line.
    std::string next;
    // Only the integer stream is followed further; the real stream's position is checked
    // elsewhere.
    EXPECT_EQ(readWholeLine(integerInput, next), Ok);
    EXPECT_EQ(next, "next");
  }
}

TEST(FreeRead, EndOfFileAndReadErrors) {
  // Running out of input before every item is filled gives EndOfFile, but values read so far stay.
  // A bad value also keeps the earlier items and the later ones' old values, and the rest of the
  // line where it failed is dropped.
  checkCases({
      {"an empty input", "", "i", EndOfFile, {kOldInteger}, std::nullopt},
      {"only blank lines", "\n  \n\t\r\n", "r", EndOfFile, {kOldReal}, std::nullopt},
      {"values already read are kept",
       "1\n\n",
       "iii",
       EndOfFile,
       {1, kOldInteger, kOldInteger},
       std::nullopt},
      {"a trailing comma before the end of the input",
       "1,",
       "ii",
       EndOfFile,
       {1, kOldInteger},
       std::nullopt},
      {"a null repeat short of the end of the input",
       "2*\n",
       "iii",
       EndOfFile,
       {kOldInteger, kOldInteger, kOldInteger},
       std::nullopt},
      {"an empty read at the end of the input", "", "", EndOfFile, {}, std::nullopt},
      {"an error keeps the earlier values and leaves its line",
       "1 x 3\nnext\n",
       "iii",
       ReadError,
       {1, kOldInteger, kOldInteger},
       "next"},
      {"an error on a later line leaves that line",
       "1\n2 x\nnext\n",
       "iii",
       ReadError,
       {1, 2, kOldInteger},
       "next"},
  });
}

TEST(FreeRead, ReadsFollowOneAnother) {
  // A small specification-like file: each read starts on the next line and
  // ignores the descriptions behind its values.
  std::istringstream in(
      "T5 category\r\n"
      "'engine 1.txt' engine file\r\n"
      "\r\n"
      "0.45 , 6.5 tire radius and final ratio\r\n"
      "1, 2*, 3\r\n");
  std::string category = kOldText;
  std::string engine = kOldText;
  double radius = kOldReal;
  double ratio = kOldReal;
  // b and c start with values of their own so the test shows that the "2*" null repeat keeps them,
  // while a and d take 1 and 3.
  std::int32_t a = kOldInteger, b = 5, c = 6, d = kOldInteger;
  // Takes "T5" and drops "category" with the rest of the line.
  EXPECT_EQ(readFree(in, {&category}), Ok);
  EXPECT_EQ(readFree(in, {&engine}), Ok);
  // Passes over the empty CR LF line, then takes 0.45 and 6.5 and drops the description.
  EXPECT_EQ(readFree(in, {&radius, &ratio}), Ok);
  EXPECT_EQ(readFree(in, {&a, &b, &c, &d}), Ok);
  // Past the last line every read reports EndOfFile, a second time too, leaving `a` unchanged.
  EXPECT_EQ(readFree(in, {&a}), EndOfFile);
  EXPECT_EQ(readFree(in, {&a}), EndOfFile);
  EXPECT_EQ(category, "T5");
  EXPECT_EQ(engine, "engine 1.txt");
  EXPECT_EQ(radius, 0.45);
  EXPECT_EQ(ratio, 6.5);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 5);
  EXPECT_EQ(c, 6);
  EXPECT_EQ(d, 3);
}

TEST(WholeLineRead, TakesExactlyOneLine) {
  const std::string longLine(1100, 'h');
  struct Case {
    const char* what;
    std::string input;
    ReadStatus status;
    std::string line;
    std::optional<std::string> next;
  };
  // A whole-line read takes the next line as it stands, even an empty one. It drops the line end
  // and trailing blanks but keeps a trailing tab, and cuts the line to 1024 characters. At the end
  // of the input it leaves the string as it was.
  const std::vector<Case> cases = {
      {"an empty line", "\nnext\n", Ok, "", "next"},
      {"an empty line with CR LF", "\r\nnext\r\n", Ok, "", "next"},
      {"a blank line", "    \nnext\n", Ok, "", "next"},
      {"leading blanks stay, trailing blanks go", "  Speed  Torque  \r\n", Ok, "  Speed  Torque",
       std::nullopt},
      {"slashes, commas and quotes are plain text", "a/b, 'c'  \n", Ok, "a/b, 'c'", std::nullopt},
      {"a trailing tab is not a blank", "rpm\t\n", Ok, "rpm\t", std::nullopt},
      {"a last line without a line end", "last", Ok, "last", std::nullopt},
      {"a long line is cut to the field", longLine + "\n", Ok, longLine.substr(0, 1024),
       std::nullopt},
      {"the end of the input", "", EndOfFile, kOldText, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.input);
    // The string starts as the old text so the end-of-input row can show it unchanged.
    std::string line = kOldText;
    EXPECT_EQ(show(readWholeLine(in, line)), show(c.status));
    EXPECT_EQ(line, c.line);
    std::string next;
    EXPECT_EQ(show(readWholeLine(in, next)), show(c.next ? Ok : EndOfFile));
    if (c.next) {
      EXPECT_EQ(next, *c.next);
    }
  }
}

TEST(WholeLineRead, AnEmptyHeaderLineShiftsAFreeReadButNotAWholeLineRead) {
  const std::string input = "\nheader\n1.5\n";
  std::istringstream byFreeRead(input);
  std::string header = kOldText;
  double value = kOldReal;
  // The free read passes over the empty first line, so "header" is found. Reading the same file by
  // whole lines returns the empty line first, shifting everything after it by one line.
  EXPECT_EQ(readFree(byFreeRead, {&header}), Ok);
  EXPECT_EQ(header, "header");
  EXPECT_EQ(readFree(byFreeRead, {&value}), Ok);
  EXPECT_EQ(value, 1.5);

  std::istringstream byWholeLine(input);
  EXPECT_EQ(readWholeLine(byWholeLine, header), Ok);
  EXPECT_EQ(header, "");
  EXPECT_EQ(readWholeLine(byWholeLine, header), Ok);
  EXPECT_EQ(header, "header");
}

TEST(Rewind, ASecondPassReadsTheFileAgain) {
  // Two passes over a data file opened in binary mode: count the lines up to
  // the end of the file, return to the start, read the values.
  const testing::ScratchDir dir;
  const std::string path = dir.write("curve.txt", "Speed Torque\r\n600 400\r\n800 900\r\n");
  // In binary mode the CR of each CR LF reaches the reads, and the header must still come back
  // without it.
  std::ifstream in(path, std::ios::binary);
  std::string header;
  ASSERT_EQ(readWholeLine(in, header), Ok);
  int count = 0;
  double speed = 0.0, torque = 0.0;
  while (readFree(in, {&speed, &torque}) == Ok) ++count;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(readFree(in, {&speed}), EndOfFile);

  // The rewind must let reading start over although the previous reads went past the end of the
  // input.
  rewindInput(in);
  ASSERT_EQ(readWholeLine(in, header), Ok);
  EXPECT_EQ(header, "Speed Torque");
  EXPECT_EQ(readFree(in, {&speed, &torque}), Ok);
  EXPECT_EQ(speed, 600.0);
  EXPECT_EQ(torque, 400.0);

  // Rewinding after a read error also starts over.
  rewindInput(in);
  // "Speed" is unreadable as a real, so this read fails; the following rewind still starts from
  // the first line.
  EXPECT_EQ(readFree(in, {&speed}), ReadError);
  rewindInput(in);
  EXPECT_EQ(readWholeLine(in, header), Ok);
  EXPECT_EQ(header, "Speed Torque");
}

// A stream whose device fails: the read must not report success or a plain
// end of file.
struct FailingBuffer : std::streambuf {
  // Every attempt to fetch a character throws, so no character is ever delivered.
  int_type underflow() override { throw std::ios_base::failure("device error"); }
};

TEST(FreeRead, AFailingStreamIsAReadError) {
  FailingBuffer buffer;
  std::istream in(&buffer);
  double value = kOldReal;
  // The read must report ReadError, not EndOfFile, and leave the item at its old value.
  EXPECT_EQ(show(readFree(in, {&value})), show(ReadError));
  EXPECT_EQ(value, kOldReal);
  std::string line;
  // A second stream over the same buffer gives the whole-line read a stream whose state the first
  // read did not touch.
  std::istream again(&buffer);
  EXPECT_EQ(show(readWholeLine(again, line)), show(ReadError));
}

// The message line of an unguarded read that failed, or "" when it did not.
template <typename Read>
std::string stopLine(Read read) {
  // An unguarded read stops the run by throwing FatalStop; anything else it throws escapes this
  // helper.
  try {
    read();
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.channel, Channel::Err);
    EXPECT_EQ(stop.lines.size(), 1u);
    // An empty list returns "?" so the caller's comparison fails instead of reading past the list.
    return stop.lines.empty() ? "?" : stop.lines.front();
  }
  // No FatalStop means the read succeeded, shown as an empty string.
  return "";
}

TEST(UnguardedRead, FailuresStopTheRunNamingTheFile) {
  double value = kOldReal;
  std::string line = kOldText;
  {
    std::istringstream in("");
    // The message names the file with its trailing blanks dropped, as the "shift_urban.txt   "
    // case shows. End of input and an unreadable value give different wording.
    EXPECT_EQ(stopLine([&] { readFreeUnguarded(in, "spec.txt", {&value}); }),
              " End of file while reading [ spec.txt ]");
  }
  {
    std::istringstream in("abc\n");
    EXPECT_EQ(stopLine([&] { readFreeUnguarded(in, "shift_urban.txt   ", {&value}); }),
              " Unreadable value while reading [ shift_urban.txt ]");
  }
  {
    std::istringstream in("");
    EXPECT_EQ(stopLine([&] { readWholeLineUnguarded(in, "console input", line); }),
              " End of file while reading [ console input ]");
  }
  {
    // A successful read leaves the stream at the line after its value, so the whole-line read then
    // gets the empty second line.
    std::istringstream in("2.5\n\n");
    EXPECT_EQ(stopLine([&] { readFreeUnguarded(in, "torque.txt", {&value}); }), "");
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(stopLine([&] { readWholeLineUnguarded(in, "torque.txt", line); }), "");
    EXPECT_EQ(line, "");
  }
  // unguardedFailure builds the same messages directly from a status.
  EXPECT_EQ(stopLine([] { unguardedFailure("fmap.txt", ReadStatus::EndOfFile); }),
            " End of file while reading [ fmap.txt ]");
  EXPECT_EQ(stopLine([] { unguardedFailure("fmap.txt", ReadStatus::ReadError); }),
            " Unreadable value while reading [ fmap.txt ]");
}

TEST(TrimTrailingBlanks, DropsOnlyTrailingBlanks) {
  // Only trailing spaces go; a tab before them stays, and leading or inner blanks are kept.
  EXPECT_EQ(trimTrailingBlanks("run1   "), "run1");
  EXPECT_EQ(trimTrailingBlanks("  a b  "), "  a b");
  EXPECT_EQ(trimTrailingBlanks("    "), "");
  EXPECT_EQ(trimTrailingBlanks(""), "");
  EXPECT_EQ(trimTrailingBlanks("tab\t "), "tab\t");
}

}  // namespace
}  // namespace hdfe
