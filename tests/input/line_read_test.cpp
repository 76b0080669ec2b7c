// The read of one record line: the quick read of plain lines and the general
// read must give what the free-format read of a stream holding that line
// gives, value for value and place for place, on every line the fuzzers have
// collected and on random lines.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "input/freeformat.h"
#include "input/schedule_line.h"

namespace hdfe {
namespace {

// The item lists the readers use, by letter: t = text, w = whole text,
// i = integer, r = real.
const std::vector<std::string_view> kShapes = {"ti", "ii",  "i",  "r",  "t",      "w",
                                               "rr", "rrr", "tr", "ir", "rrrrrr", "wi"};

// The variables of one read, each starting from a recognisable old value so
// that an item left without a value shows.
struct Targets {
  explicit Targets(std::string_view shape) {
    for (const char kind : shape) {
      if (kind == 't' || kind == 'w') texts.push_back("old");
      if (kind == 'i') integers.push_back(-99);
      if (kind == 'r') reals.push_back(-99.5);
    }
    std::size_t t = 0;
    std::size_t i = 0;
    std::size_t r = 0;
    for (const char kind : shape) {
      if (kind == 't') items.emplace_back(&texts[t++]);
      if (kind == 'w') items.emplace_back(WholeText{&texts[t++]});
      if (kind == 'i') items.emplace_back(&integers[i++]);
      if (kind == 'r') items.emplace_back(&reals[r++]);
    }
  }
  std::vector<std::string> texts;
  std::vector<std::int32_t> integers;
  std::vector<double> reals;
  std::vector<FreeItem> items;
};

// Runs one of the reads with the item list spelled out (the reads take a
// braced list, fixed at compile time).
template <typename Read>
auto withItems(const std::vector<FreeItem>& p, Read read) {
  switch (p.size()) {
    case 1:
      return read({p[0]});
    case 2:
      return read({p[0], p[1]});
    case 3:
      return read({p[0], p[1], p[2]});
    default:
      return read({p[0], p[1], p[2], p[3], p[4], p[5]});
  }
}

struct Outcome {
  ReadStatus status = ReadStatus::Ok;
  Targets targets;
  ReadPlace place;
};

void expectSamePlace(const ValuePlace& a, const ValuePlace& b, std::string_view line) {
  EXPECT_EQ(a.line, b.line) << line;
  EXPECT_EQ(a.column, b.column) << line;
  EXPECT_EQ(a.text, b.text) << line;
}

// Same status, same values (reals bit for bit) and same places.
void expectSame(const Outcome& a, const Outcome& b, std::string_view line) {
  ASSERT_EQ(a.status, b.status) << "line: " << line;
  EXPECT_EQ(a.targets.texts, b.targets.texts) << line;
  EXPECT_EQ(a.targets.integers, b.targets.integers) << line;
  for (std::size_t k = 0; k < a.targets.reals.size(); ++k) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.targets.reals[k]),
              std::bit_cast<std::uint64_t>(b.targets.reals[k]))
        << line;
  }
  EXPECT_EQ(a.place.linesTaken, b.place.linesTaken) << line;
  ASSERT_EQ(a.place.values.size(), b.place.values.size()) << line;
  for (std::size_t k = 0; k < a.place.values.size(); ++k) {
    expectSamePlace(a.place.values[k], b.place.values[k], line);
  }
  expectSamePlace(a.place.failed, b.place.failed, line);
}

// The stream read of the line as a file holds it: with a carriage return
// and line feed after it, so a carriage return ending the line itself stays.
Outcome streamRead(std::string_view line, std::string_view shape) {
  Outcome o{ReadStatus::Ok, Targets(shape), {}};
  std::istringstream in(std::string(line) + "\r\n");
  o.status = withItems(o.targets.items, [&](std::initializer_list<FreeItem> items) {
    return readFree(in, items, &o.place);
  });
  return o;
}

Outcome generalRead(std::string_view line, std::string_view shape) {
  Outcome o{ReadStatus::Ok, Targets(shape), {}};
  o.status = withItems(o.targets.items, [&](std::initializer_list<FreeItem> items) {
    return readGeneralLine(line, items, &o.place);
  });
  return o;
}

// The quick read, when it takes the line.
bool plainRead(std::string_view line, Outcome& o) {
  return withItems(o.targets.items, [&](std::initializer_list<FreeItem> items) {
    return readPlainLine(line, items, &o.place);
  });
}

// Where the quick read of a schedule line gives a gear, the general read of
// the line as a time word and an integer gives the same gear, from the same
// two words.
bool checkScheduleLine(std::string_view line) {
  std::int32_t gear = -99;
  UsualScheduleWords words;
  if (!readUsualScheduleLine(line, gear, &words)) return false;
  const Outcome general = generalRead(line, "ti");
  EXPECT_EQ(general.status, ReadStatus::Ok) << line;
  EXPECT_EQ(general.targets.integers.front(), gear) << line;
  EXPECT_EQ(general.place.values.size(), 2u) << line;
  if (general.place.values.size() != 2) return true;
  for (const auto& [word, place] : {std::pair{words.time, general.place.values[0]},
                                    std::pair{words.gear, general.place.values[1]}}) {
    EXPECT_EQ(word.data() - line.data() + 1, place.column) << line;
    EXPECT_EQ(word, place.text) << line;
  }
  return true;
}

// Compares the three reads of one line for every item list, and the quick
// read of a schedule line with the general one; returns how many times the
// quick reads took the line.
int checkLine(std::string_view line) {
  int plain = checkScheduleLine(line) ? 1 : 0;
  for (const std::string_view shape : kShapes) {
    const Outcome general = generalRead(line, shape);
    // A line of the file is the whole input of the stream read, so where it
    // runs out of values both see the end of the input.
    expectSame(streamRead(line, shape), general, line);
    Outcome quick{ReadStatus::Ok, Targets(shape), {}};
    if (plainRead(line, quick)) {
      ++plain;
      expectSame(quick, general, line);
    }
  }
  return plain;
}

std::vector<std::string> corpusLines() {
  std::vector<std::string> lines;
  const std::filesystem::path corpora = std::filesystem::path(HDFE_SOURCE_DIR) / "fuzz" / "corpus";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpora)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  return lines;
}

// The corpus lines are shared out over this many test cases, which the test
// run takes side by side.
constexpr std::size_t kCorpusShares = 4;

class CorpusLineRead : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CorpusLineRead, AgreesWithTheStreamReadOnEveryCorpusLine) {
  const std::vector<std::string> lines = corpusLines();
  ASSERT_GT(lines.size(), 1000u);
  int plain = 0;
  int taken = 0;
  for (std::size_t k = GetParam(); k < lines.size(); k += kCorpusShares) {
    plain += checkLine(lines[k]);
    ++taken;
  }
  // The corpora are mostly plain data lines: the quick read must take them.
  EXPECT_GT(plain, taken);
}

INSTANTIATE_TEST_SUITE_P(Shares, CorpusLineRead, ::testing::Range<std::size_t>(0, kCorpusShares));

TEST(LineRead, AgreesWithTheStreamReadOnRandomLines) {
  // Characters that matter to the read, weighted towards numbers.
  const std::string alphabet = "0123456789012345678901234567890123456789+-.eEdD  \t,,/'\"*x\r";
  std::mt19937 random(20221014);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 24);
  for (int n = 0; n < 40000; ++n) {
    std::string line;
    for (int k = length(random); k > 0; --k) line += alphabet[pick(random)];
    checkLine(line);
    if (HasFatalFailure()) return;
  }
}

TEST(LineRead, ScheduleLinesAgreeWithTheGeneralRead) {
  // Mostly lines of a schedule's shape, with every character that can make
  // the general read differ; some times are longer than a text field.
  const std::string alphabet = "0123456789012  \t\t,,/'\"*+-.x\r";
  std::mt19937 random(20221015);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 6);
  std::uniform_int_distribution<int> longTime(0, 99);
  int quick = 0;
  for (int n = 0; n < 200000; ++n) {
    std::string line;
    if (longTime(random) == 0) line.assign(1020 + length(random), '7');
    for (int k = length(random); k > 0; --k) line += alphabet[pick(random)];
    line += ' ';
    for (int k = length(random); k > 0; --k) line += alphabet[pick(random)];
    quick += checkScheduleLine(line) ? 1 : 0;
    if (HasFailure()) return;
  }
  EXPECT_GT(quick, 10000);

  const struct {
    std::string_view line;
    std::int32_t gear;  // -1: left to the general read
  } cases[] = {
      {"1\t0", 0},
      {"  1830 , 12 trailing words", 12},
      {"t,3/", 3},
      {"1 000000007", 7},
      {"1 123456789", 123456789},
      {"1 1234567890", -1},  // ten digits: the general read checks the range
      {"1 +3", -1},
      {"1 -3", -1},
      {"1 3*2", -1},  // a repeat count
      {"2*1 3", -1},
      {"1,,3", -1},  // a null value
      {"'1' 3", -1},
      {"1/ 3", -1},
      {"1 3.", -1},
      {"1", -1},
      {"1 ", -1},
  };
  for (const auto& c : cases) {
    std::int32_t gear = -1;
    EXPECT_EQ(readUsualScheduleLine(c.line, gear), c.gear >= 0) << c.line;
    EXPECT_EQ(gear, c.gear) << c.line;
  }
}

TEST(LineRead, PlainLinesTakeTheQuickReadAndOthersTheGeneralOne) {
  const struct {
    std::string_view line;
    std::string_view shape;
    bool plain;
  } cases[] = {
      {"12  3", "ti", true},
      {"\t-4,+5 rest of the line", "ii", true},
      {"1.5 -0.25 3.", "rrr", true},
      {"1 , 2", "ii", true},
      {"7 1.0D3", "ir", true},  // every number form: the conversion is shared
      {",2", "ii", false},      // null value
      {"1,,2", "iii", false},
      {"2*5", "ii", false},      // repeat count
      {"'a b' 3", "ti", false},  // quoted text
      {"1 /", "ii", false},      // slash
      {"1", "ii", false},        // short line
      {"x 1", "ii", false},      // unreadable integer
  };
  for (const auto& c : cases) {
    Outcome quick{ReadStatus::Ok, Targets(c.shape), {}};
    const bool took = plainRead(c.line, quick);
    EXPECT_EQ(took, c.plain) << c.line;
  }
}

}  // namespace
}  // namespace hdfe
