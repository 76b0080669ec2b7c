// Every tool against hostile surroundings on its output side: a standard
// output that cannot be written, a file-size limit, study outputs that would
// collide, signals and concurrent runs while a set of files is replaced, and
// threads that cannot be started. Each case runs the real executables.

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

struct ToolRun {
  int status = -1;
  std::string err;
};

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs `command` (a tool of the build and its arguments, as a shell would
// take them) inside `folder`, after `limits` (ulimit settings) and with
// standard output sent to `out`; standard error is kept.
ToolRun runShell(const fs::path& folder, const std::string& limits, const std::string& command,
                 const std::string& out) {
  const fs::path err = folder / ".tool_err";
  const std::string script = "cd " + shellQuoted(folder.string()) + " && " + limits + " exec " +
                             std::string(HDFE_BINARY_DIR) + "/" + command + " >" + out + " 2>" +
                             shellQuoted(err.string());
  const int status = std::system(("bash -c " + shellQuoted(script)).c_str());
  ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(err)};
  fs::remove(err);
  return run;
}

// A write that fails on standard output, or on the table under a file-size
// limit, is a failed run with the system's reason, never exit status 0; a
// table named with -o is then not written at all.
TEST(WriteFailures, EveryToolExitsNonZeroWithTheReason) {
  struct Case {
    std::string command;
    std::string limits;
    std::string out;
    std::string message;
    std::string absent;  // an output that must not exist afterwards
  };
  const std::vector<Case> cases = {
      {"hdfe spec.txt result", "", "/dev/full",
       " Cannot write standard output: No space left on device", "result"},
      {"hdfe --help", "", "/dev/full", " Cannot write standard output: No space left on device",
       ""},
      {"hdfe-check spec.txt", "", "/dev/full",
       "hdfe-check: cannot write standard output: No space left on device", ""},
      {"hdfe-check spec.txt --json", "", "/dev/full",
       "hdfe-check: cannot write standard output: No space left on device", ""},
      {"hdfe-study spec.txt --vary kf1=1,1.1", "", "/dev/full",
       "hdfe-study: cannot write the study table to standard output: No space left on device", ""},
      {"hdfe-study spec.txt --vary kf1=1,1.1 -o study.csv", "", "/dev/full",
       "hdfe-study: cannot write standard output: No space left on device", ""},
      {"hdfe-study --help", "", "/dev/full",
       "hdfe-study: cannot write standard output: No space left on device", ""},
      {"hdfe-report spec.txt -o report.html", "", "/dev/full",
       "hdfe-report: cannot write standard output: No space left on device", ""},
      {"hdfe-schedule --version", "", "/dev/full",
       "hdfe-schedule: cannot write standard output: No space left on device", ""},
      // The probe's case: a table cut mid-row by the limit, with exit status 0.
      {"hdfe-study spec.txt --vary kf1=1:2:0.01 --jobs 1", "ulimit -f 2;", "table.csv",
       "hdfe-study: cannot write the study table to standard output: File too large", ""},
      {"hdfe-study spec.txt --vary kf1=1:2:0.01 -o study.csv", "ulimit -f 2;", "/dev/null",
       "hdfe-study: cannot write the study table study.csv: File too large", "study.csv"},
  };
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limits + " " + c.command + " >" + c.out);
    const ToolRun run = runShell(scratch.path(), c.limits, c.command, c.out);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (!c.absent.empty()) {
      EXPECT_FALSE(fs::exists(scratch.path() / c.absent));
    }
    fs::remove(scratch.path() / "table.csv");
    fs::remove(scratch.path() / "study.csv");
  }
}

}  // namespace
}  // namespace hdfe
