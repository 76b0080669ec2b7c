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

#include "study/csv.h"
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

// Study outputs that would land on each other are refused before anything
// runs, and results that cannot be written make the study fail.
TEST(StudyResults, CollidingNamesAreRefusedAndWriteFailuresFail) {
  struct Case {
    std::string variants;  // the variants file, "" for none
    std::string arguments;
    std::string limits;
    std::string message;
    bool refused;  // before anything runs: no table, no results
  };
  const std::vector<Case> cases = {
      {"name,kf1\na,1\na_info.txt,1.1\n", "--results R", "",
       "hdfe-study: the results of variant a_info.txt would be written to R/a_info.txt, over the "
       "results of variant a",
       true},
      {"name,kf1\nRun,1\nrun,1.1\n", "--results R", "",
       "the results of variant run would be written to R/run, over the results of variant Run "
       "(Windows does not tell Run and run apart)",
       true},
      {"name,kf1\nb,1\nb.,1.1\n", "--results R", "",
       "the results of variant b. would be written to R/b., over the results of variant b ", true},
      {"", "--vary kf1=1,1.1 --results R -o R/v1_info.txt", "",
       "the results of variant v1 would be written to R/v1_info.txt, over the study table "
       "R/v1_info.txt",
       true},
      {"name,kf1\nSPEC.TXT,1\n", "--results .", "",
       "the results of variant SPEC.TXT would be written to ./SPEC.TXT, over the specification "
       "file spec.txt",
       true},
      // A full results folder: every row stopped, and the study fails.
      {"", "--vary kf1=1,1.1 --results R", "ulimit -f 20;",
       "hdfe-study: the results files of 2 variants could not be written; the rows marked "
       "stopped say why",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments + " " + c.variants);
    ScratchDir scratch;
    hdfe::testing::copyExample("t5-truck", scratch.path());
    fs::create_directory(scratch.path() / "R");
    std::string command = "hdfe-study spec.txt " + c.arguments;
    if (c.arguments.find(" -o ") == std::string::npos) command += " -o t.csv";
    if (!c.variants.empty()) {
      hdfe::testing::writeFile(scratch.path() / "variants.csv", c.variants);
      command += " --variants variants.csv";
    }
    const auto before = std::distance(fs::directory_iterator(scratch.path()), {});
    const ToolRun run = runShell(scratch.path(), c.limits, command, "/dev/null");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.refused) {
      EXPECT_TRUE(fs::is_empty(scratch.path() / "R"));
      EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), {}), before);
    } else {
      const std::string table = readFile(scratch.path() / "t.csv");
      EXPECT_NE(table.find("\r\nv1,1,,,,,,,,,,,,,,,,,,,stopped,Cannot write output file [ R/v1 ]: "
                           "File too large"),
                std::string::npos)
          << table;
    }
  }
}

// A text cell a spreadsheet would run as a formula gets a leading
// apostrophe; numbers, negative ones too, and plain texts stay as they are.
TEST(CsvCells, FormulaLikeTextsAreWrittenAsText) {
  struct Case {
    std::string cell;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"=1+2", "'=1+2"},
      {"+cmd", "'+cmd"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"-", "'-"},
      {"-e5", "'-e5"},
      {"-0.5", "-0.5"},
      {"-3", "-3"},
      {"+4.875", "+4.875"},
      {"-1.5e-07", "-1.5e-07"},
      {"-inf", "-inf"},
      {"-nan", "-nan"},
      {"7.423834021925547", "7.423834021925547"},
      {"v01", "v01"},
      {"a=b", "a=b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(study::csvField(c.cell), c.written) << c.cell;
}

// The probe's case: variant names and vehicle names that are formulas reach
// the study table as texts, the figures and negative values as numbers.
TEST(CsvCells, TheStudyTableHoldsNoFormula) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  hdfe::testing::writeFile(scratch.path() / "variants.csv",
                           "name,kf1,vehicle_name\n=1+2,1,=A1\n+cmd,-0.5,@x\n"
                           "-2+3,1.1,\n@SUM(A1),1e-1,-3\n");
  ASSERT_EQ(runShell(scratch.path(), "", "hdfe-study spec.txt --variants variants.csv -o t.csv",
                     "/dev/null")
                .status,
            0);
  const std::string table = readFile(scratch.path() / "t.csv");
  for (const char* row : {"\r\n'=1+2,1,'=A1,7.42", "\r\n'+cmd,-0.5,'@x,,", "\r\n'-2+3,1.1,,7.42",
                          "\r\n'@SUM(A1),0.1,-3,7.42"}) {
    EXPECT_NE(table.find(row), std::string::npos) << row << " in\n" << table;
  }
}

// A system out of threads: the study says so and how to go on, instead of
// only "Resource temporarily unavailable". As root the per-user process
// limit does not apply, so thread stacks larger than the address space
// stand in for it.
TEST(ThreadStart, AFailureSaysSoAndSuggestsJobs) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  const ToolRun none = runShell(scratch.path(), "ulimit -s 100000000000;",
                                "hdfe-study spec.txt --vary kf1=1,1.1 --jobs 2", "table.csv");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("hdfe-study: cannot start an evaluation thread: Resource temporarily "
                          "unavailable (the system's limit of processes and threads per user, "
                          "ulimit -u"),
            std::string::npos)
      << none.err;
  EXPECT_NE(none.err.find("--jobs 1"), std::string::npos);
  EXPECT_EQ(readFile(scratch.path() / "table.csv"), "") << "no table at all";
#if !defined(__SANITIZE_ADDRESS__)
  // Room for one thread's stack but not for three: the study goes on with
  // one and says so.
  const ToolRun one = runShell(scratch.path(), "ulimit -s 1000000; ulimit -v 1700000;",
                               "hdfe-study spec.txt --vary kf1=1,1.1 --jobs 3 -o t.csv", "out.txt");
  EXPECT_EQ(one.status, 0) << one.err;
  const std::string console = readFile(scratch.path() / "out.txt");
  EXPECT_NE(console.find("Note: only 1 of 3 evaluation threads could be started"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("2 of 2 variants evaluated: 2 complete"), std::string::npos);
#endif
}

}  // namespace
}  // namespace hdfe
