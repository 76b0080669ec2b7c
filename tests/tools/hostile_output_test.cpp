// Every tool against hostile surroundings on its output side: a standard
// output that cannot be written, a file-size limit, study outputs that would
// collide, signals and concurrent runs while a set of files is replaced, and
// threads that cannot be started. Each case runs the real executables.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "services/output_files.h"
#include "services/safe_output.h"
#include "study/csv.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::ScratchDir;

using hdfe::testing::RunOutput;
using hdfe::testing::shellQuoted;

// Runs `command` (a tool of the build and its arguments, as a shell would
// take them) inside `folder`, after `limits` (ulimit settings) and with
// standard output sent to `out`; standard error is kept.
RunOutput runShell(const fs::path& folder, const std::string& limits, const std::string& command,
                   const std::string& out) {
  return hdfe::testing::runShellIn(
      folder, limits + " exec " + std::string(HDFE_BINARY_DIR) + "/" + command + " >" + out);
}

// Whether a scratch file or a lock file was left in the folder.
int scratchOrLockCount(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".hdfe-")) ++count;
  }
  return count;
}

bool holdsScratchOrLock(const fs::path& folder) { return scratchOrLockCount(folder) > 0; }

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
    const RunOutput run = runShell(scratch.path(), c.limits, c.command, c.out);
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
    const RunOutput run = runShell(scratch.path(), c.limits, command, "/dev/null");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.refused) {
      EXPECT_TRUE(fs::is_empty(scratch.path() / "R"));
      EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), {}), before);
    } else {
      // No figures (the drivetrain limits, known once the vehicle loads, stay).
      const std::string table = readFile(scratch.path() / "t.csv");
      const std::size_t row = table.find("\r\nv1,1,,,,,,,,,,,,,,,");
      ASSERT_NE(row, std::string::npos) << table;
      const std::string line = table.substr(row + 2, table.find("\r\n", row + 2) - row - 2);
      EXPECT_TRUE(
          line.ends_with(",stopped,Cannot write output file [ R/v1 ]: File too large,no,stopped"))
          << table;
    }
  }
}

// The tools' own lock and scratch names are no output names: a file of
// that name would be removed with the lock, or replaced as a scratch file,
// behind the run's back. Every tool refuses it before writing anything,
// however the name is reached (another letter case, a symlink).
TEST(ReservedNames, AreRefusedAsOutputsByEveryTool) {
  struct Case {
    std::string command;
    std::string message;
  };
  const std::string lock = "the name .hdfe-lock is kept for the lock file the tools take";
  const std::string scratchForm = "names of the form .hdfe-XXXXXX are kept for the tools' scratch";
  const std::vector<Case> cases = {
      {"hdfe spec.txt .hdfe-lock", " Cannot write output file [ .hdfe-lock ]: " + lock},
      {"hdfe spec.txt .HDFE-LOCK", " Cannot write output file [ .HDFE-LOCK ]: " + lock},
      {"hdfe spec.txt link", " Cannot write output file [ link ]: " + lock},
      {"hdfe spec.txt .hdfe-a1B2c3", " Cannot write output file [ .hdfe-a1B2c3 ]: " + scratchForm},
      {"hdfe-schedule spec.txt .hdfe-lock hw.txt", "[ .hdfe-lock ]: " + lock},
      {"hdfe-schedule spec.txt u.txt sub/.hdfe-lock", "[ sub/.hdfe-lock ]: " + lock},
      {"hdfe-report spec.txt -o .hdfe-lock", "[ .hdfe-lock ]: " + lock},
      {"hdfe-report spec.txt -o r.html --json .hdfe-zzzzzz", "[ .hdfe-zzzzzz ]: " + scratchForm},
      {"hdfe-study spec.txt --vary kf1=1 -o .hdfe-lock", "[ .hdfe-lock ]: " + lock},
      {"hdfe-study spec.txt --vary kf1=1 -o t.csv --report .hdfe-lock", "[ .hdfe-lock ]: " + lock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ScratchDir scratch;
    hdfe::testing::copyExample("t5-truck", scratch.path());
    fs::create_directory(scratch.path() / "sub");
    fs::create_symlink(".hdfe-lock", scratch.path() / "link");
    const auto before = std::distance(fs::recursive_directory_iterator(scratch.path()), {});
    const RunOutput run = runShell(scratch.path(), "", c.command, "/dev/null");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(scratch.path()), {}), before);
    EXPECT_FALSE(fs::exists(scratch.path() / ".hdfe-lock"));
  }
}

// The study's table and report are one set: a report that cannot be
// written leaves the earlier table too, and the message gives the system's
// reason, not "Success".
TEST(StudyOutputs, TableAndReportAreReplacedTogetherOrNotAtAll) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  hdfe::testing::writeFile(scratch.path() / "T", "old table");
  hdfe::testing::writeFile(scratch.path() / "R", "old report");
  // 10 kB: room for the table of two variants, not for the report's page.
  const RunOutput run =
      runShell(scratch.path(), "ulimit -f 20;",
               "hdfe-study spec.txt --vary kf1=1,1.1 -o T --report R", "/dev/null");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("hdfe-study: cannot write the study report R: File too large"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(readFile(scratch.path() / "T"), "old table");
  EXPECT_EQ(readFile(scratch.path() / "R"), "old report");
  EXPECT_FALSE(holdsScratchOrLock(scratch.path()));
}

// The same on a file system that is really full (a small tmpfs, which only
// root may mount: skipped elsewhere): "No space left on device".
TEST(StudyOutputs, AFullDiskSaysNoSpaceLeft) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  const fs::path small = scratch.path() / "small";
  fs::create_directory(small);
  if (::geteuid() != 0 || std::system(("mount -t tmpfs -o size=64k tmpfs " +
                                       shellQuoted(small.string()) + " 2>/dev/null")
                                          .c_str()) != 0) {
    GTEST_SKIP() << "a small tmpfs cannot be mounted here";
  }
  struct Unmount {
    fs::path folder;
    ~Unmount() { (void)std::system(("umount " + shellQuoted(folder.string())).c_str()); }
  } unmount{small};
  hdfe::testing::writeFile(small / "T", "old table");
  hdfe::testing::writeFile(small / "R", "old report");
  hdfe::testing::writeFile(small / "fill", std::string(40 * 1024, 'x'));
  const RunOutput run =
      runShell(scratch.path(), "",
               "hdfe-study spec.txt --vary kf1=1,1.1 -o small/T --report small/R", "/dev/null");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.err.find("hdfe-study: cannot write the study report small/R: No space left on device"),
      std::string::npos)
      << run.err;
  EXPECT_EQ(readFile(small / "T"), "old table");
  EXPECT_EQ(readFile(small / "R"), "old report");
  EXPECT_FALSE(holdsScratchOrLock(small));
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
// the study table as texts, the figures and negative values as numbers (a
// row that keeps the base's vehicle name shows it).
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
  for (const char* row : {"\r\n'=1+2,1,'=A1,7.42", "\r\n'+cmd,-0.5,'@x,,",
                          "\r\n'-2+3,1.1,\"T5 light-medium truck, 6-speed manual\",7.42",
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
  const RunOutput none = runShell(scratch.path(), "ulimit -s 100000000000;",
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
  const RunOutput one =
      runShell(scratch.path(), "ulimit -s 1000000; ulimit -v 1700000;",
               "hdfe-study spec.txt --vary kf1=1,1.1 --jobs 3 -o t.csv", "out.txt");
  EXPECT_EQ(one.status, 0) << one.err;
  const std::string console = readFile(scratch.path() / "out.txt");
  EXPECT_NE(console.find("Note: only 1 of 3 evaluation threads could be started"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("2 of 2 variants evaluated: 2 complete"), std::string::npos);
#endif
}

// Texts of the input files are Shift_JIS: every UTF-8 output shows them
// decoded, a byte that is no character escaped, and none stops a tool.
TEST(ShiftJisTexts, AreDecodedInEveryUtf8Output) {
  const std::string truck = "\x83g\x83\x89\x83\x62\x83N\x8E\x8E\x8C\xB1\x8E\xD4";  // トラック試験車
  const std::string engine = "\x83G\x83\x93\x83W\x83\x93.txt";  // エンジン.txt
  struct Case {
    std::string firstLines;  // the specification file's first three lines
    std::string command;
    std::string file;  // where to look: an output file, or "" for standard error
    std::string shown;
  };
  const std::string named = "'" + truck + "'\r\nT5\r\nengine.txt\r\n";
  const std::string badName = "'T5\x83'\r\nT5\r\nengine.txt\r\n";
  const std::string missingEngine = "'" + truck + "'\r\nT5\r\n" + engine + "\r\n";
  const std::vector<Case> cases = {
      // The probe's case: --json stopped on "invalid UTF-8 byte at index 0: 0x83".
      {named, "hdfe-report spec.txt -o r.html --json r.json", "r.json",
       "\"VehicleName\": \"トラック試験車\""},
      {named, "hdfe-report spec.txt -o r.html --json r.json", "r.html", "<h1>トラック試験車</h1>"},
      {named, "hdfe-report spec.txt -o r.html", "out.txt", "spec.txt — トラック試験車 (T5)"},
      {badName, "hdfe-report spec.txt -o r.html --json r.json", "r.json",
       "\"VehicleName\": \"T5\\\\x83\""},
      // hdfe-report runs the input check first: its finding names the file.
      {missingEngine, "hdfe-report spec.txt -o r.html", "", "the engine file 'エンジン.txt'"},
      {missingEngine, "hdfe-schedule spec.txt u.txt h.txt", "", "[ エンジン.txt ]"},
      {missingEngine, "hdfe-study spec.txt --vary kf1=1", "",
       "hdfe-study: the base vehicle spec.txt does not load: Cannot open engine file [ "
       "エンジン.txt ]"},
      {missingEngine, "hdfe-check spec.txt", "out.txt", "エンジン.txt"},
      {missingEngine, "hdfe-check spec.txt --json", "out.txt", "エンジン.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.shown);
    ScratchDir scratch;
    hdfe::testing::copyExample("t5-truck", scratch.path());
    const fs::path spec = scratch.path() / "spec.txt";
    std::string text = readFile(spec);
    std::size_t third = 0;
    for (int line = 0; line < 3; ++line) third = text.find('\n', third) + 1;
    hdfe::testing::writeFile(spec, c.firstLines + text.substr(third));
    const RunOutput run = runShell(scratch.path(), "", c.command, "out.txt");
    const std::string shown = c.file.empty() ? run.err : readFile(scratch.path() / c.file);
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown.substr(0, 2000);
  }
}

// Output sets: a signal or a concurrent run while a set is renamed into
// place never leaves one file of the set new and another old. A child
// process writes the set {first, second} with a hook that pauses between the
// two renames (a test-only hook: no tool sets it).

// The hooks pause until the parent has done its part (sent a signal, started
// a second run) and says so: a handshake, not a guess at how long the parent
// takes on a loaded machine.
int hookPipe = -1;    // where the hook tells the parent that it has paused
int resumePipe = -1;  // where the parent tells the hook to go on

void pauseUntilResumed(char what) {
  if (::write(hookPipe, &what, 1) != 1) ::_exit(126);
  char go = 0;
  if (::read(resumePipe, &go, 1) != 1) ::_exit(126);
}

void pauseBetweenRenames() { pauseUntilResumed('p'); }

// The parent's ends of a child's pipes.
struct ChildPipes {
  int paused = -1;  // read: the child has paused
  int resume = -1;  // write: let it go on

  void resumeChild() const {
    const char go = 'g';
    if (::write(resume, &go, 1) != 1) ADD_FAILURE() << "the child did not wait to be resumed";
    ::close(resume);
  }
};

// Forks a child that writes `content` into both files of `folder`, pausing
// between the renames when `pause`; with `idleThread` it has a second
// thread, which (not replacing anything) takes a signal sent to the process.
// With `awaitSignal` the child, once the set is written, waits to be ended
// by the signal it was sent, rather than race it to a normal exit.
pid_t writeSetInChild(const fs::path& folder, const std::string& content, bool pause,
                      bool idleThread, bool awaitSignal, ChildPipes& pipes) {
  int paused[2];
  int resume[2];
  if (::pipe(paused) != 0 || ::pipe(resume) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(paused[0]);
    ::close(resume[1]);
    hookPipe = paused[1];
    resumePipe = resume[0];
    installOutputSignalHandling();
    if (pause) setBetweenRenamesHook(pauseBetweenRenames);
    if (idleThread) {
      std::thread([] { std::this_thread::sleep_for(std::chrono::seconds(30)); }).detach();
    }
    const auto write = [content](std::ostream& out) { out << content; };
    try {
      writeAllOrNothing(
          {{(folder / "first").string(), write}, {(folder / "second").string(), write}},
          "output file");
    } catch (...) {
      ::_exit(3);
    }
    if (awaitSignal) {
      for (;;) ::pause();
    }
    ::_exit(0);
  }
  ::close(paused[1]);
  ::close(resume[0]);
  pipes = {paused[0], resume[1]};
  return child;
}

bool waitForPause(int pausedPipe) {
  char paused = 0;
  const bool ok = ::read(pausedPipe, &paused, 1) == 1;
  ::close(pausedPipe);
  return ok;
}

TEST(OutputSets, ASignalBetweenTheRenamesTakesEffectAfterTheLast) {
  for (const bool idleThread : {false, true}) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
      SCOPED_TRACE(std::to_string(signal) + (idleThread ? " with a second thread" : ""));
      ScratchDir scratch;
      hdfe::testing::writeFile(scratch.path() / "first", "old");
      hdfe::testing::writeFile(scratch.path() / "second", "old");
      ChildPipes pipes;
      const pid_t child = writeSetInChild(scratch.path(), "new", true, idleThread, true, pipes);
      ASSERT_GT(child, 0);
      ASSERT_TRUE(waitForPause(pipes.paused));
      ::kill(child, signal);
      pipes.resumeChild();
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_EQ(readFile(scratch.path() / "first"), "new");
      EXPECT_EQ(readFile(scratch.path() / "second"), "new");
      EXPECT_FALSE(holdsScratchOrLock(scratch.path()));
    }
  }
}

// The moments that raced: a scratch file or a lock file just made, not yet
// registered, when a signal arrives and another thread takes it. The child
// writes a set on a second thread, with a hook that pauses at that moment
// (a test-only hook: no tool sets it), while its main thread idles.
const char* pauseAt = "";

void pauseOnceMade(const char* kind) {
  static bool paused = false;
  if (paused || std::string_view(kind) != pauseAt) return;
  paused = true;
  pauseUntilResumed('m');
}

TEST(OutputSets, ASignalWhileAFileIsMadeWaitsForItsRegistration) {
  for (const char* kind : {"scratch", "lock"}) {
    SCOPED_TRACE(kind);
    ScratchDir scratch;
    int paused[2];
    int resume[2];
    ASSERT_EQ(::pipe(paused), 0);
    ASSERT_EQ(::pipe(resume), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(paused[0]);
      ::close(resume[1]);
      hookPipe = paused[1];
      resumePipe = resume[0];
      pauseAt = kind;
      installOutputSignalHandling();
      setFileMadeHook(pauseOnceMade);
      const fs::path folder = scratch.path();
      std::thread([folder] {
        const auto write = [](std::ostream& out) { out << "new"; };
        try {
          writeAllOrNothing({{(folder / "a").string(), write}, {(folder / "b").string(), write}},
                            "output file");
        } catch (...) {
          ::_exit(3);
        }
        for (;;) ::pause();  // the signal, held off until the file is registered, ends it
      }).detach();
      for (;;) ::pause();
    }
    ::close(paused[1]);
    ::close(resume[0]);
    ASSERT_TRUE(waitForPause(paused[0]));
    ::kill(child, SIGTERM);
    ChildPipes{-1, resume[1]}.resumeChild();
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(holdsScratchOrLock(scratch.path()));
  }
}

// A signal at any moment, taken by a thread other than the one writing (the
// study writes results from its evaluation threads), leaves no scratch or
// lock file: the handler and the making of those files exclude each other.
// Each child writes sets of three files over and over on a second thread
// while its main thread idles and takes the signal, sent after a delay
// that moves through the writing's steps.
TEST(OutputSets, ASignalAtAnyMomentLeavesNoScratchOrLockFile) {
  ScratchDir scratch;
  for (int attempt = 0; attempt < 100; ++attempt) {
    SCOPED_TRACE(attempt);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      installOutputSignalHandling();
      const fs::path folder = scratch.path();
      std::thread([folder] {
        const auto write = [](std::ostream& out) { out << std::string(4096, 'x'); };
        for (;;) {
          try {
            writeAllOrNothing({{(folder / "a").string(), write},
                               {(folder / "b").string(), write},
                               {(folder / "c").string(), write}},
                              "output file");
          } catch (...) {
            ::_exit(3);
          }
        }
      }).detach();
      for (;;) ::pause();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + 37 * attempt));
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    ASSERT_FALSE(holdsScratchOrLock(scratch.path()));
  }
}

// The probe's case: SIGTERM while hdfe-study writes each variant's results
// files from its evaluation threads leaves no scratch or lock file, in the
// results folder or beside the table, whenever it comes.
TEST(OutputSets, SigtermDuringAStudysResultsLeavesNoScratchOrLockFile) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  fs::create_directory(scratch.path() / "R");
  for (int attempt = 0; attempt < 12; ++attempt) {
    SCOPED_TRACE(attempt);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::chdir(scratch.path().c_str()) != 0) ::_exit(125);
      const std::string tool = std::string(HDFE_BINARY_DIR) + "/hdfe-study";
      ::execl(tool.c_str(), tool.c_str(), "spec.txt", "--vary", "kf1=1:2:0.001", "--results", "R",
              "-o", "t.csv", "--jobs", "2", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 23 * attempt));
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(holdsScratchOrLock(scratch.path() / "R"));
    EXPECT_FALSE(holdsScratchOrLock(scratch.path()));
  }
}

// A second run that reaches its renames while the first pauses between its
// own waits for the lock and then replaces the whole set: both files are
// the second run's. Without the lock it would rename both during the pause
// and the first run's second file would follow it.
TEST(OutputSets, ConcurrentRunsReplaceWholeSetsInTurn) {
  ScratchDir scratch;
  ChildPipes firstPipes;
  ChildPipes secondPipes;
  const pid_t first = writeSetInChild(scratch.path(), "A", true, false, false, firstPipes);
  ASSERT_GT(first, 0);
  ASSERT_TRUE(waitForPause(firstPipes.paused));
  const pid_t second = writeSetInChild(scratch.path(), "B", false, false, false, secondPipes);
  ASSERT_GT(second, 0);
  ::close(secondPipes.paused);
  ::close(secondPipes.resume);
  // The second run has written its two scratch files (beside the first's
  // lock and its second scratch file) and goes for the lock. Were it slower
  // than the bound, the test would only lose its edge, not fail.
  for (int wait = 0; wait < 2000 && scratchOrLockCount(scratch.path()) < 4; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  firstPipes.resumeChild();
  for (const pid_t child : {first, second}) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(readFile(scratch.path() / "first"), "B");
  EXPECT_EQ(readFile(scratch.path() / "second"), "B");
  EXPECT_FALSE(holdsScratchOrLock(scratch.path()));
}

// The probe's case: pairs of hdfe-schedule runs for two vehicles into the
// same two schedule files; every pair leaves both schedules of one vehicle.
TEST(OutputSets, ConcurrentScheduleRunsNeverMixTwoVehicles) {
  ScratchDir scratch;
  const fs::path examples = fs::path(HDFE_SOURCE_DIR) / "examples";
  const fs::path urban = scratch.path() / "urban.txt";
  const fs::path highway = scratch.path() / "highway.txt";
  const std::string command = "(cd " + shellQuoted((examples / "VEHICLE").string()) + " && " +
                              HDFE_BINARY_DIR + "/hdfe-schedule spec.txt " +
                              shellQuoted(urban.string()) + " " + shellQuoted(highway.string()) +
                              ")";
  const auto forVehicle = [&](const std::string& vehicle) {
    std::string text = command;
    text.replace(text.find("VEHICLE"), 7, vehicle);
    return text;
  };
  const std::string pair = forVehicle("t5-truck") + " & " + forVehicle("tt2-tractor") + " & wait";
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(std::system(("bash -c " + shellQuoted(pair)).c_str()), 0);
    const std::string urbanText = readFile(urban);
    const bool t5 = urbanText == readFile(examples / "t5-truck/urban_shift.txt");
    const std::string vehicle = t5 ? "t5-truck" : "tt2-tractor";
    EXPECT_EQ(urbanText, readFile(examples / vehicle / "urban_shift.txt"));
    EXPECT_EQ(readFile(highway), readFile(examples / vehicle / "highway_shift.txt"));
  }
  EXPECT_FALSE(holdsScratchOrLock(scratch.path()));
}

}  // namespace
}  // namespace hdfe
