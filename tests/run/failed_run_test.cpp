// A run that stops leaves the files of an earlier run with the same output
// name exactly as they were: one failure from each stage of the run (input
// files, simulation, fuel map gridding, trace checks), each after a complete
// run of the T5 example truck.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/texts.h"
#include "run/driver.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::writeFile;

using hdfe::testing::RunOutput;

RunOutput runIn(const fs::path& folder, const std::string& consoleInput = "") {
  return hdfe::testing::runHdfeIn(folder, {"spec.txt", "result"}, consoleInput);
}

// Replaces the one line of `file` that starts with `start` by `replacement`.
void replaceLine(const fs::path& file, const std::string& start, const std::string& replacement) {
  std::string text = readFile(file);
  const std::size_t at = text.find("\n" + start) + 1;
  ASSERT_NE(at, 0u) << start << " not in " << file;
  const std::size_t end = text.find('\n', at);
  text.replace(at, end - at, replacement);
  writeFile(file, text);
}

struct Failure {
  const char* name;
  const char* stage;
  const char* consoleInput;
  void (*spoil)(const fs::path& folder);
  const char* expectedOut;  // the end of the console output
  const char* expectedErr;
};

// Test listings show the case by its name.
void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

const Failure kFailures[] = {
    {"MissingEngineFile", "input: a missing engine file", "",
     [](const fs::path& folder) { fs::remove(folder / "engine.txt"); }, nullptr,
     " Cannot open engine file [ engine.txt ]\r\n"},
    {"GearOutsideTheGearTable", "simulation: a gear the gearbox does not have, at speed", "",
     // Second 30 of URBAN is driven; the T5 truck has six gears.
     [](const fs::path& folder) { replaceLine(folder / "urban_shift.txt", "30\t", "30\t7\r"); },
     " error : gear 7 is not in the gear table (1..6), URBAN time=           30\r\n", ""},
    {"NoGearAtSpeed", "simulation: no gear at speed, acknowledged on the console", "1\n",
     [](const fs::path& folder) { replaceLine(folder / "urban_shift.txt", "30\t", "30\t0\r"); },
     nullptr, ""},
    {"MapOfOneSpeedLine", "fuel: a map measured at one speed only", "",
     [](const fs::path& folder) {
       writeFile(folder / "fuelmap.txt",
                 "FUELMAP\r\nhead\r\n650 0 0.568\r\n1000 50 2.0\r\n1000 150 4.0\r\n"
                 "1000 300 7.0\r\n");
     },
     nullptr, "Error : DPCHIM ( called from FCGRID, 2nd )"},
    {"TorqueAboveFullLoad", "reports: an engine torque above full load", "",
     // A notch in the full-load curve at 2251 to 2256 rpm, which URBAN reaches
     // only while slowing down with the engine still pulling (seconds 1614 and
     // 1615): the decelerating step makes no torque check, the trace check does.
     [](const fs::path& folder) {
       std::string curve = readFile(folder / "fullload.txt");
       const std::string at = "2300\t403.2\r\n";
       ASSERT_NE(curve.find(at), std::string::npos);
       curve.replace(curve.find(at), 0,
                     "2250\t406.0\r\n2251\t100.0\r\n2256\t100.0\r\n2257\t405.608\r\n");
       writeFile(folder / "fullload.txt", curve);
     },
     " ----------------------------------------------------------\r\n error: te > 100% \r\n", ""},
};

class FailedRun : public ::testing::TestWithParam<Failure> {};

TEST_P(FailedRun, LeavesTheEarlierRunsFilesByteForByte) {
  const Failure& failure = GetParam();
  hdfe::testing::ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  const RunOutput first = runIn(scratch.path());
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string info = readFile(scratch.path() / "result_info.txt");
  const std::string results = readFile(scratch.path() / "result");

  failure.spoil(scratch.path());
  const RunOutput failed = runIn(scratch.path(), failure.consoleInput);

  EXPECT_EQ(failed.status, 1) << failure.stage;
  if (failure.expectedErr[0] == '\0') {
    EXPECT_EQ(failed.err, "") << failure.stage;
  } else {
    EXPECT_EQ(failed.err.find(failure.expectedErr), 0u) << failure.stage << ": " << failed.err;
  }
  if (failure.expectedOut != nullptr) {
    const std::string tail = failure.expectedOut;
    ASSERT_GE(failed.out.size(), tail.size()) << failure.stage;
    EXPECT_EQ(failed.out.substr(failed.out.size() - tail.size()), tail) << failure.stage;
  }
  EXPECT_EQ(failed.out.find(" OUTPUT FILE : "), std::string::npos) << failure.stage;
  EXPECT_TRUE(readFile(scratch.path() / "result_info.txt") == info) << failure.stage;
  EXPECT_TRUE(readFile(scratch.path() / "result") == results) << failure.stage;
  // No half-written file beside them either.
  for (const auto& entry : fs::directory_iterator(scratch.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".hdfe-"), std::string::npos) << failure.stage;
  }
}

INSTANTIATE_TEST_SUITE_P(OneFailurePerStage, FailedRun, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure>& info) {
                           return std::string(info.param.name);
                         });

TEST(FailedRunConsole, NoGearAtSpeedShowsTheSecondBeforeItWaits) {
  hdfe::testing::ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  replaceLine(scratch.path() / "urban_shift.txt", "30\t", "30\t0\r");
  const RunOutput failed = runIn(scratch.path(), "1\n");
  const std::string message =
      " " + std::string(texts::kShiftZeroWithSpeed.cp932) + "          30\r\n";
  ASSERT_GE(failed.out.size(), message.size());
  EXPECT_EQ(failed.out.substr(failed.out.size() - message.size()), message);
}

}  // namespace
}  // namespace hdfe
