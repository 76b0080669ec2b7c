// The check judges values by the readers' own reads. Its quick ways to them
// (one value read from its text alone, the usual gear schedule line read
// without the general machinery) must give what the readers' stream read
// gives, on a table of awkward values and lines and on random lines.

#include "check/scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "input/freeformat.h"

namespace hdfe::check {
namespace {

// What the readers make of a value were it a file of its own.
template <typename T>
bool streamReads(const std::string& text, T& value) {
  std::istringstream in(text);
  return readFree(in, {&value}) == ReadStatus::Ok;
}

TEST(Scan, AValueReadsAsTheReadersReadIt) {
  for (const std::string text :
       {"12", "-1.5", "1e999", "1e308", "9999999999", "+7",   "3*5",  "2*",
        "1*", "0*3",  "x",     "1.5x",  "12\r",       "\r",   "1\r2", "1d2",
        ".5", "5.",   "-",     "NaN",   "Inf",        "0x10", "1,5",  "1/"}) {
    const Token token{1, static_cast<std::int32_t>(text.size()), text, false};
    double real = 0.0;
    double streamReal = 0.0;
    const bool streamReadsReal = streamReads(text, streamReal);
    EXPECT_EQ(readsAsReal(token, &real), streamReadsReal) << text;
    if (streamReadsReal) {
      EXPECT_EQ(real, streamReal) << text;
    }
    std::int32_t integer = 0;
    std::int32_t streamInteger = 0;
    const bool streamReadsInteger = streamReads(text, streamInteger);
    EXPECT_EQ(readsAsInteger(token, &integer), streamReadsInteger) << text;
    if (streamReadsInteger) {
      EXPECT_EQ(integer, streamInteger) << text;
    }
  }
}

// The check's read of a schedule line against the readers' general read of
// the line as a time word and a gear: status, gear, and where each stands.
void expectScheduleLineRead(const std::string& line) {
  const LineRead read = readScheduleLine(line);
  std::string time;
  std::int32_t gear = 0;
  ReadPlace place;
  const ReadStatus status = readGeneralLine(line, {&time, &gear}, &place);
  ASSERT_EQ(read.status, status) << line;
  if (status != ReadStatus::Ok) return;
  EXPECT_EQ(read.integer, gear) << line;
  EXPECT_EQ(read.place.linesTaken, place.linesTaken) << line;
  ASSERT_EQ(read.place.values.size(), place.values.size()) << line;
  for (std::size_t k = 0; k < place.values.size(); ++k) {
    EXPECT_EQ(read.given[k], place.values[k].line != 0) << line;
    EXPECT_EQ(read.place.values[k].line, place.values[k].line) << line;
    EXPECT_EQ(read.place.values[k].column, place.values[k].column) << line;
    EXPECT_EQ(read.place.values[k].text, place.values[k].text) << line;
  }
}

TEST(Scan, AScheduleLineReadsAsTheReadersReadIt) {
  for (const std::string line : {"1 0",
                                 "  1830 , 12 trailing",
                                 "\t7\t3",
                                 "t,3/",
                                 "1 000000007",
                                 "1 1234567890",
                                 "1 +3",
                                 "1 3*2",
                                 "2*1 3",
                                 "1,,3",
                                 ",1 3",
                                 "'1' 3",
                                 "1/ 3",
                                 "1 3.",
                                 "1",
                                 "1 ",
                                 "",
                                 "1 3,4",
                                 "x y",
                                 "1 3\r"}) {
    expectScheduleLineRead(line);
  }
  std::mt19937 random(20221016);
  const std::string_view alphabet = "0123456789  ,,\t/*'\"x-+.";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 12);
  for (int k = 0; k < 20000; ++k) {
    std::string line;
    for (int n = length(random); n > 0; --n) line += alphabet[pick(random)];
    expectScheduleLineRead(line);
  }
}

}  // namespace
}  // namespace hdfe::check
