// Every tool reads with bounded memory, whatever it is given: a file far
// larger than any input of its kind, a line longer than any input line, a
// device or a FIFO, a --vary list of millions of values. Each is refused at
// once with the file, the line and the bound, and the tools run here under a
// limit on their address space, far below what reading such input whole
// once took (2 to 19 GB).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::RunOutput;
using hdfe::testing::ScratchDir;
using hdfe::testing::writeFile;

// The sanitizers reserve terabytes of address space, so a limit on it is
// only set in a plain build; the refusals are checked in both.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimit = false;
#else
constexpr bool kAddressLimit = true;
#endif
constexpr long kAddressLimitKiB = 400 * 1024;

RunOutput runLimited(const std::string& tool, const fs::path& folder,
                     const std::vector<std::string>& args) {
  std::string script;
  if (kAddressLimit) script += "ulimit -v " + std::to_string(kAddressLimitKiB) + " && ";
  script += "timeout 60 " + hdfe::testing::quotedTool(tool);
  for (const std::string& arg : args) script += " " + hdfe::testing::shellQuoted(arg);
  return hdfe::testing::runShellIn(folder, script);
}

// `lines` more lines of "1 1" after the file's own.
void appendLines(const fs::path& file, std::size_t lines) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  std::string block;
  for (int k = 0; k < 100'000; ++k) block += "1 1\n";
  for (std::size_t k = 0; k < lines / 100'000; ++k) out << block;
}

// A file holding `head`, then zero bytes up to `size` without taking the
// disk space (a sparse file): one line of about `size` bytes.
void makeHugeLine(const fs::path& file, const std::string& head, std::uintmax_t size) {
  writeFile(file, head);
  fs::resize_file(file, size);
}

struct Case {
  const char* what;
  std::string tool;
  std::vector<std::string> args;
  std::string message;  // in the tool's output (either stream)
};

TEST(BoundedInput, HugeInputsAreRefusedEarlyWithTheirBound) {
  ScratchDir scratch;
  const fs::path t5 = scratch.path() / "t5";
  hdfe::testing::copyExample("t5-truck", t5);
  const fs::path longSchedule = scratch.path() / "long-schedule";
  hdfe::testing::copyExample("t5-truck", longSchedule);
  appendLines(longSchedule / "urban_shift.txt", 10'000'000);  // 40 MB
  const fs::path longLine = scratch.path() / "long-line";
  hdfe::testing::copyExample("t5-truck", longLine);
  makeHugeLine(longLine / "engine.txt", "fuelmap.txt\n", std::uintmax_t{1} << 30);  // 1 GB
  writeFile(t5 / "names.csv", "name\n" + std::string(2'000'000, '\n'));
  ASSERT_EQ(::mkfifo((t5 / "fifo.csv").c_str(), 0600), 0);

  std::string twentyRanges = "kf1=";
  for (int k = 0; k < 20; ++k) twentyRanges += (k > 0 ? "," : "") + std::string("0.1:1:0.000001");
  std::string twoThousandRanges = "kf1=0.1:1:0.001";
  for (int k = 1; k < 2000; ++k) twoThousandRanges += ",0.1:1:0.001";

  const std::string scheduleBound =
      "Input file too large [ urban_shift.txt ]: more than 50000 lines, far more than any gear "
      "schedule file holds";
  const std::string lineBound =
      "Input line too long [ engine.txt ]: line 2 is longer than 65536 characters";
  const Case cases[] = {
      {"check, 10 million extra schedule lines", "hdfe-check", {"spec.txt"}, scheduleBound},
      {"hdfe, 10 million extra schedule lines", "hdfe", {"spec.txt", "out"}, scheduleBound},
      {"check, a 1 GB line", "hdfe-check", {"spec.txt"}, lineBound},
      {"hdfe, a 1 GB line", "hdfe", {"spec.txt", "out"}, lineBound},
      {"study, a 1 GB line", "hdfe-study", {"spec.txt", "--vary", "kf1=1,2"}, lineBound},
      {"study, variants from /dev/zero",
       "hdfe-study",
       {"spec.txt", "--variants", "/dev/zero"},
       "cannot open the variants file /dev/zero"},
      {"study, variants from a FIFO",
       "hdfe-study",
       {"spec.txt", "--variants", "fifo.csv"},
       "cannot open the variants file fifo.csv"},
      {"study, two million variant lines",
       "hdfe-study",
       {"spec.txt", "--variants", "names.csv"},
       "Input file too large [ names.csv ]: more than 1000000 lines"},
      {"study, 20 ranges of a million values",
       "hdfe-study",
       {"spec.txt", "--vary", twentyRanges},
       ": more than 1000000 values"},
      {"study, 2000 ranges",
       "hdfe-study",
       {"spec.txt", "--vary", twoThousandRanges},
       ": more than 1000000 values"},
      {"study, a million values in two options",
       "hdfe-study",
       {"spec.txt", "--vary", "kf1=0.1:1:0.000001", "--vary", "kf2=0.1:1:0.000002"},
       ": more than 1000000 values with the earlier --vary options"},
  };
  for (const Case& c : cases) {
    // Every tool reads names in the working directory.
    const std::string what = c.what;
    const fs::path folder = what.find("schedule lines") != std::string::npos ? longSchedule
                            : what.find("1 GB") != std::string::npos         ? longLine
                                                                             : t5;
    const RunOutput run = runLimited(c.tool, folder, c.args);
    EXPECT_EQ(run.status, 1) << what << "\n" << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.message), std::string::npos) << what << "\n"
                                                                      << run.out << run.err;
    EXPECT_LT(run.out.size() + run.err.size(), 2000u) << what;
  }

  // The check reports the bound where the file crosses it.
  const RunOutput schedule = runLimited("hdfe-check", longSchedule, {"spec.txt"});
  EXPECT_NE(schedule.out.find("urban_shift.txt:50001: error: " + scheduleBound), std::string::npos)
      << schedule.out;
  const RunOutput line = runLimited("hdfe-check", longLine, {"spec.txt"});
  EXPECT_NE(line.out.find("engine.txt:2: error: " + lineBound), std::string::npos) << line.out;
  EXPECT_FALSE(fs::exists(longSchedule / "out"));
  EXPECT_FALSE(fs::exists(longLine / "out"));
}

}  // namespace
}  // namespace hdfe
