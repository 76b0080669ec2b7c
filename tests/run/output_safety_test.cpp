// Output files are never destroyed: a run refuses an output that is one of its
// inputs or not a regular file, writes its two files whole or not at all, and
// leaves no scratch file behind, also when a signal or a file-size limit ends
// it. Each case runs after a complete run of the T5 example truck.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "run/driver.h"
#include "services/output_files.h"
#include "services/safe_output.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::RunOutput;
using hdfe::testing::ScratchDir;

// Every entry of a folder by name: the content of a regular file, the kind of
// anything else, where a symlink points.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      entries[name] = readFile(entry.path());
    } else {
      entries[name] = "not a regular file";
    }
  }
  return entries;
}

bool holdsScratchFile(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".hdfe-")) return true;
  }
  return false;
}

// A folder with the T5 truck and the files of a complete run named "result".
class EarlierRun : public ::testing::Test {
 protected:
  void SetUp() override {
    hdfe::testing::copyExample("t5-truck", folder());
    const RunOutput first = run({"spec.txt", "result"});
    ASSERT_EQ(first.status, 0) << first.err;
  }
  const fs::path& folder() const { return scratch_.path(); }
  RunOutput run(const std::vector<std::string>& args) const {
    return hdfe::testing::runHdfeIn(folder(), args);
  }

 private:
  ScratchDir scratch_;
};

struct Refusal {
  const char* name;
  void (*prepare)(const fs::path& folder);
  std::string output;  // the output name on the command line
  std::string expectedErr;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

void nothing(const fs::path&) {}

const std::string kLongName(1025, 'n');

const Refusal kRefusals[] = {
    {"SpecificationFile", nothing, "spec.txt",
     " Cannot write output file [ spec.txt ]: it is the specification file spec.txt\r\n"},
    {"DotSlashSpelling", nothing, "./engine.txt",
     " Cannot write output file [ ./engine.txt ]: it is the engine file engine.txt\r\n"},
    {"SymlinkToAnInput", [](const fs::path& f) { fs::create_symlink("fuelmap.txt", f / "link"); },
     "link", " Cannot write output file [ link ]: it is the fuel map file fuelmap.txt\r\n"},
    {"InfoFileIsAnInput",
     [](const fs::path& f) { fs::create_symlink("urban_shift.txt", f / "run2_info.txt"); }, "run2",
     " Cannot write output file [ run2_info.txt ]: it is the URBAN gear schedule file "
     "urban_shift.txt\r\n"},
    {"ResultsFileIsTheInfoFile",
     [](const fs::path& f) { fs::create_symlink("run3", f / "run3_info.txt"); }, "run3",
     " Cannot write output file [ run3 ]: it is the same file as run3_info.txt\r\n"},
    {"Directory", [](const fs::path& f) { fs::create_directory(f / "dir"); }, "dir",
     " Cannot write output file [ dir ]: not a regular file\r\n"},
    {"InfoNameIsADirectory", [](const fs::path& f) { fs::create_directory(f / "run4_info.txt"); },
     "run4", " Cannot write output file [ run4_info.txt ]: not a regular file\r\n"},
    {"Fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo((f / "pipe").c_str(), 0600), 0); }, "pipe",
     " Cannot write output file [ pipe ]: not a regular file\r\n"},
    {"NameLongerThanTheField", nothing, kLongName,
     " Name longer than 1024 characters (1025): " + kLongName + "\r\n"},
};

class RefusedOutput : public EarlierRun, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedOutput, WritesNothingAndLeavesEveryFile) {
  const Refusal& c = GetParam();
  c.prepare(folder());
  const auto before = snapshot(folder());
  const RunOutput refused = run({"spec.txt", c.output});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, c.expectedErr);
  EXPECT_TRUE(snapshot(folder()) == before) << "a file changed";
  EXPECT_FALSE(holdsScratchFile(folder()));
}

INSTANTIATE_TEST_SUITE_P(OutputNames, RefusedOutput, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EarlierRun, ReadOnlyResultsAreRefusedNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  fs::permissions(folder() / "result", fs::perms::owner_read);
  const auto before = snapshot(folder());
  const RunOutput refused = run({"spec.txt", "result"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, " Cannot write output file [ result ]: not writable\r\n");
  EXPECT_TRUE(snapshot(folder()) == before);
}

TEST_F(EarlierRun, ASymlinkedOutputReplacesItsTargetAndStays) {
  const std::string expected = readFile(folder() / "result");
  fs::create_directory(folder() / "store");
  fs::create_symlink("store/kept", folder() / "linked");  // a target not there yet
  fs::create_symlink("store/kept_info", folder() / "linked_info.txt");
  hdfe::testing::writeFile(folder() / "store/kept_info", "old");
  const RunOutput result = run({"spec.txt", "linked"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_symlink(folder() / "linked"));
  EXPECT_TRUE(fs::is_symlink(folder() / "linked_info.txt"));
  EXPECT_TRUE(readFile(folder() / "store/kept") == expected);
  EXPECT_EQ(readFile(folder() / "store/kept_info").substr(0, 18), " Version 20221014\r");
  EXPECT_FALSE(holdsScratchFile(folder()) || holdsScratchFile(folder() / "store"));
}

TEST_F(EarlierRun, A240CharacterOutputNameWorksAndKeepsThePermissions) {
  const std::string name(240, 'r');
  const RunOutput result = run({"spec.txt", name});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readFile(folder() / name) == readFile(folder() / "result"));
  // A replaced file keeps its permissions; a new one gets those of any new file.
  fs::permissions(folder() / "result", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(run({"spec.txt", "result"}).status, 0);
  EXPECT_EQ(fs::status(folder() / "result").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(folder() / name).permissions(),
            fs::status(folder() / (name + "_info.txt")).permissions());
}

// Runs the real program in a child process inside `folder`, its console in
// `consoleFolder`, under a file-size limit of `sizeLimit` bytes. Returns the
// wait status.
int runLimited(const fs::path& folder, const fs::path& consoleFolder, rlim_t sizeLimit) {
  const std::string program = std::string(HDFE_BINARY_DIR) + "/hdfe";
  const std::string out = (consoleFolder / "out").string();
  const std::string err = (consoleFolder / "err").string();
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limit{sizeLimit, sizeLimit};
    if (::chdir(folder.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(127);
    ::execl(program.c_str(), program.c_str(), "spec.txt", "result", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST_F(EarlierRun, AFileSizeLimitIsAnOrdinaryWriteFailure) {
  ScratchDir console;
  const auto before = snapshot(folder());
  // The info file fits; the results file (traces included) does not.
  const int status = runLimited(folder(), console.path(), 100 * 1024);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(readFile(console.path() / "err"),
            " Cannot write output file [ result ]: File too large\r\n");
  EXPECT_TRUE(snapshot(folder()) == before) << "a file changed";
  EXPECT_FALSE(holdsScratchFile(folder()));
}

// A process ended by a signal while it holds a scratch file leaves none
// behind, and still ends by that signal. The child uses the program's own
// set-up and scratch files, and signals itself once they exist.
TEST(ScratchFiles, AreRemovedWhenASignalEndsTheProcess) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    ScratchDir scratch;
    const std::string target = scratch.file("result");
    const pid_t child = ::fork();
    if (child == 0) {
      installOutputSignalHandling();
      if (!createScratchFile(target) || !createScratchFile(target + "_info.txt")) ::_exit(127);
      ::kill(::getpid(), signal);
      ::_exit(0);  // not reached when the signal ends the process
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(fs::is_empty(scratch.path()));
  }
}

// When the second file cannot be written, the first is not replaced either.
TEST(AllOrNothing, ALateFailureLeavesEveryTarget) {
  struct Case {
    const char* what;
    std::string secondName;
    void (*write)(std::ostream&);
  };
  const std::vector<Case> cases = {
      {"folder missing", "no-such-folder/second", [](std::ostream& out) { out << "new"; }},
      {"writer throws", "second", [](std::ostream&) { throw std::bad_alloc(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    const std::string first = scratch.write("first", "old");
    const std::vector<OutputFile> outputs = {{first, [](std::ostream& out) { out << "new"; }},
                                             {scratch.file(c.secondName), c.write}};
    EXPECT_ANY_THROW(writeAllOrNothing(outputs, "output file"));
    EXPECT_EQ(readFile(first), "old");
    EXPECT_EQ(snapshot(scratch.path()).size(), 1u) << "a file was left";
  }
}

// The gear schedule tool: both files or neither, never over one of its inputs.
int runScheduleTool(const fs::path& folder, const std::string& arguments) {
  const std::string command = "cd '" + folder.string() + "' && " + HDFE_BINARY_DIR +
                              "/hdfe-schedule " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScheduleToolOutputs, RefusalsAndFailuresLeaveBothFiles) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  hdfe::testing::writeFile(scratch.path() / "u.txt", "earlier");
  fs::create_directory(scratch.path() / "dir");
  const auto before = snapshot(scratch.path());
  for (const char* arguments : {"spec.txt spec.txt h.txt", "spec.txt u.txt ./engine.txt",
                                "spec.txt u.txt ./u.txt", "spec.txt u.txt dir"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(runScheduleTool(scratch.path(), arguments), 1);
    EXPECT_TRUE(snapshot(scratch.path()) == before) << "a file changed";
  }
  // The schedules the spec names are outputs, not inputs, of this tool.
  EXPECT_EQ(runScheduleTool(scratch.path(), "spec.txt urban_shift.txt highway_shift.txt"), 0);
  EXPECT_FALSE(holdsScratchFile(scratch.path()));
}

}  // namespace
}  // namespace hdfe
