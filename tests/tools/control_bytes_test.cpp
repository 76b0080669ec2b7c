// Control bytes (ESC, BEL, NUL, ...) that input files or study tables carry
// never reach the terminal through a tool's messages: each is shown as \xNN,
// and the message stays one line.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::ScratchDir;
using hdfe::testing::writeFile;

// What a tool wrote, standard output then standard error.
struct MergedRun {
  int status = -1;
  std::string output;
};

MergedRun runMerged(const std::string& tool, const fs::path& folder,
                    const std::vector<std::string>& args) {
  const hdfe::testing::RunOutput run = hdfe::testing::runToolIn(tool, folder, args);
  return {run.status, run.out + run.err};
}

bool holdsControlBytes(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n' && c != '\r') || byte == 0x7F) return true;
  }
  return false;
}

TEST(ControlBytes, AreEscapedInEveryToolsMessages) {
  ScratchDir scratch;
  const fs::path t5 = scratch.path() / "t5";
  hdfe::testing::copyExample("t5-truck", t5);
  // An engine file name with a bell and an escape sequence in it.
  std::string spec = readFile(t5 / "spec.txt");
  spec.replace(spec.find("engine.txt"), 10, "'eng\a\x1b[2Jine.txt'");
  writeFile(t5 / "bell.txt", spec);
  constexpr char kEscape[] = "name,final_\x1b[31mratio\x07\n";
  writeFile(t5 / "escape.csv", std::string(kEscape, sizeof kEscape - 1) + "a,4\n");
  constexpr char kNul[] = "name,final_ratio\na\0b,4\n";
  writeFile(t5 / "nul.csv", std::string(kNul, sizeof kNul - 1));

  const struct {
    const char* tool;
    std::vector<std::string> args;
    std::string shown;  // the escaped text in the message
  } cases[] = {
      {"hdfe-check", {"bell.txt"}, "eng\\x07\\x1B[2Jine.txt"},
      {"hdfe-schedule", {"bell.txt", "u.txt", "h.txt"}, "eng\\x07\\x1B[2Jine.txt"},
      {"hdfe-report", {"bell.txt"}, "eng\\x07\\x1B[2Jine.txt"},
      {"hdfe-study", {"bell.txt", "--vary", "kf1=1,2"}, "eng\\x07\\x1B[2Jine.txt"},
      {"hdfe-study", {"spec.txt", "--variants", "escape.csv"}, "final_\\x1B[31mratio\\x07"},
      {"hdfe-study", {"spec.txt", "--variants", "nul.csv"}, "a\\x00b"},
  };
  for (const auto& c : cases) {
    const MergedRun run = runMerged(c.tool, t5, c.args);
    EXPECT_EQ(run.status, 1) << c.tool << "\n" << run.output;
    EXPECT_NE(run.output.find(c.shown), std::string::npos) << c.tool << "\n" << run.output;
    EXPECT_FALSE(holdsControlBytes(run.output)) << c.tool << "\n" << run.output;
  }
}

// The note that a vehicle's files are read in its own folder names that
// folder as typed: control bytes in it are escaped too.
TEST(ControlBytes, AreEscapedInTheFolderNote) {
  ScratchDir scratch;
  const std::string folder = "t5\x1b[31m";
  hdfe::testing::copyExample("t5-truck", scratch.path() / folder);
  // Another engine file here: hdfe run here would read it, which the note says.
  writeFile(scratch.path() / "engine.txt", "another engine\n");
  const std::string spec = folder + "/spec.txt";
  const struct {
    const char* tool;
    std::vector<std::string> args;
  } cases[] = {
      {"hdfe-check", {spec}},
      {"hdfe-schedule", {spec, "u.txt", "h.txt"}},
      {"hdfe-report", {spec, "-o", "r.html"}},
      {"hdfe-study", {spec, "--vary", "kf1=1"}},
  };
  for (const auto& c : cases) {
    const MergedRun run = runMerged(c.tool, scratch.path(), c.args);
    EXPECT_EQ(run.status, 0) << c.tool << "\n" << run.output;
    EXPECT_NE(run.output.find("t5\\x1B[31m"), std::string::npos) << c.tool << "\n" << run.output;
    EXPECT_FALSE(holdsControlBytes(run.output)) << c.tool << "\n" << run.output;
  }
}

}  // namespace
}  // namespace hdfe
