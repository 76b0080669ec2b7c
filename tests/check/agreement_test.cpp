// hdfe-check and hdfe agree on every input: whatever the run refuses is an
// error of the check, and whatever the run completes is at most a warning.
// A seeded generator makes a few thousand mutants of the example vehicles'
// files (lines deleted, duplicated, swapped or emptied; characters changed;
// commas, slashes, repeat counts, quotes, semicolons, huge and negative
// numbers put in; files cut short), and each is both checked and run in
// memory. The generator is the fixture: the same seed gives the same mutants
// on every machine.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "check/check.h"
#include "run/driver.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;

// Under the sanitizers every run is many times slower: fewer mutants there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kMutants = 300;
#else
constexpr int kMutants = 3000;
#endif
// The mutants are shared out over this many test cases, which the test run
// takes side by side; every case still draws each mutant from the one
// generator, so the mutants are those of the seed however they are shared.
constexpr int kShares = 4;

struct Example {
  std::string folder;
  InputFiles files;  // every file of the folder, by the name the vehicle uses
};

std::vector<Example> examples() {
  std::vector<Example> list;
  for (const char* name : {"t5-truck", "tt2-tractor", "br4-city-bus"}) {
    Example example{name, {}};
    for (const auto& entry :
         fs::directory_iterator(fs::path(HDFE_SOURCE_DIR) / "examples" / name)) {
      if (!entry.is_regular_file()) continue;
      example.files.texts[entry.path().filename().string()] = hdfe::testing::readFile(entry.path());
    }
    list.push_back(std::move(example));
  }
  return list;
}

// The lines of a text, each with its line end.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, stop - start));
    start = stop;
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// Pieces a hand or a tool puts where they do not belong.
const char* const kInserts[] = {",",     ", ",    "/",     "*",          "3*",  "2*", "'",
                                "\"",    "''",    ";",     "-",          "-1",  "-2", "0",
                                "1e308", "1e999", "-1e99", "9999999999", "1.5", " ",  "\t",
                                "x",     ",,",    "1,5",   "NaN",        "\r",  "/x", "1*"};

class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : random_(seed) {}

  std::size_t below(std::size_t n) { return n == 0 ? 0 : random_() % n; }

  // One mutation of `text`; `what` says which.
  std::string mutate(const std::string& text, std::string& what) {
    std::vector<std::string> lines = linesOf(text);
    if (lines.empty()) lines.push_back("\n");
    const std::size_t line = below(lines.size());
    const std::string at = " at line " + std::to_string(line + 1);
    switch (below(9)) {
      case 0:
        what = "line deleted" + at;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
        return joined(lines);
      case 1:
        what = "line duplicated" + at;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(line), lines[line]);
        return joined(lines);
      case 2: {
        const std::size_t other =
            below(2) == 0 ? std::min(line + 1, lines.size() - 1) : below(lines.size());
        what = "lines swapped" + at + " and " + std::to_string(other + 1);
        std::swap(lines[line], lines[other]);
        return joined(lines);
      }
      case 3:
        what = "line emptied" + at;
        lines[line] = "\n";
        return joined(lines);
      case 4: {
        std::string& target = lines[line];
        const std::size_t pos = below(target.size());
        const char replacement =
            static_cast<char>(below(2) == 0 ? '0' + below(10) : 32 + below(95));
        what = "character changed" + at + " column " + std::to_string(pos + 1) + " to '" +
               std::string(1, replacement) + "'";
        if (!target.empty()) target[pos] = replacement;
        return joined(lines);
      }
      case 5:
      case 6: {
        std::string& target = lines[line];
        const std::size_t pos = below(target.size() + 1);
        const std::string insert = kInserts[below(std::size(kInserts))];
        what = "'" + insert + "' inserted" + at + " column " + std::to_string(pos + 1);
        target.insert(std::min(pos, target.size()), insert);
        return joined(lines);
      }
      case 7: {
        // The first value of the line replaced by a negative or huge number.
        std::string& target = lines[line];
        const std::size_t start = target.find_first_not_of(" \t");
        const std::size_t end = target.find_first_of(" \t\r\n", start);
        const char* const numbers[] = {"-1", "-0.5", "-1000", "1e300", "123456789", "0"};
        const std::string number = numbers[below(std::size(numbers))];
        what = "first value" + at + " replaced by " + number;
        if (start != std::string::npos) {
          target.replace(start, (end == std::string::npos ? target.size() : end) - start, number);
        }
        return joined(lines);
      }
      default: {
        const std::size_t cut = below(text.size() + 1);
        what = "cut after byte " + std::to_string(cut);
        return text.substr(0, cut);
      }
    }
  }

 private:
  std::mt19937 random_;
};

struct Outcome {
  bool completes = false;
  std::string stop;
};

Outcome runOf(const InputFiles& files) {
  LoadedVehicle run;
  run.settings.InputName = "spec.txt";
  std::istringstream noInput;
  std::ostringstream out;
  Console console{noInput, out, out};
  try {
    evaluateVehicle(run, console, files);
    return {true, {}};
  } catch (const FatalStop& stop) {
    std::string text;
    for (const std::string& line : stop.lines) text += line + " ";
    return {false, text};
  }
}

std::string findingsText(const check::Findings& findings) {
  std::string text;
  for (const check::Finding& finding : findings) text += check::formatFinding(finding) + "\n";
  return text;
}

class CheckAgreesWithTheRun : public ::testing::TestWithParam<int> {};

TEST_P(CheckAgreesWithTheRun, OnMutantsOfTheExamples) {
  const int share = GetParam();
  hdfe::testing::ScratchDir scratch;
  // Names the mutants make up are looked for in an empty folder.
  hdfe::testing::WorkingDirectory inside(scratch.path());
  const std::vector<Example> sources = examples();
  Mutator mutator(20221014);
  int disagreements = 0;
  int refused = 0;
  int tried = 0;
  for (int k = 0; k < kMutants && disagreements < 10; ++k) {
    const Example& example = sources[mutator.below(sources.size())];
    InputFiles files = example.files;
    auto file = files.texts.begin();
    std::advance(file, static_cast<std::ptrdiff_t>(mutator.below(files.texts.size())));
    std::string what;
    file->second = mutator.mutate(file->second, what);
    // Twice as often, a second mutation in the same file.
    if (mutator.below(3) == 0) {
      std::string second;
      file->second = mutator.mutate(file->second, second);
      what += "; " + second;
    }
    if (k % kShares != share) continue;
    ++tried;

    const Outcome run = runOf(files);
    const check::Findings findings = check::checkVehicle("spec.txt", files);
    const bool checkErrs = check::exitStatus(findings) != 0;
    if (!run.completes) ++refused;
    if (run.completes == !checkErrs) continue;
    ++disagreements;
    ADD_FAILURE() << "mutant " << k << " of " << example.folder << "/" << file->first << " ("
                  << what << "): the run " << (run.completes ? "completes" : "stops: " + run.stop)
                  << "; the check finds\n"
                  << findingsText(findings);
  }
  // The mutants reach both outcomes in good number.
  EXPECT_GT(refused, tried / 10);
  EXPECT_LT(refused, tried - tried / 10);
}

INSTANTIATE_TEST_SUITE_P(Shares, CheckAgreesWithTheRun, ::testing::Range(0, kShares));

}  // namespace
}  // namespace hdfe
