// The operating-system layer: replacing a file by a complete scratch file,
// where scratch files go, and their removal when the run is interrupted.

#include "run/platform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::ScratchDir;

TEST(ReplaceFile, TakesThePlaceOfAnExistingFileOrCreatesIt) {
  ScratchDir dir;
  for (const bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "existing target" : "new target");
    const std::string target = dir.file(targetExists ? "old" : "new");
    if (targetExists) dir.write("old", "earlier run, longer than the new content\r\n");
    const std::string scratch = dir.write("scratch", "new\r\n");
    EXPECT_EQ(replaceFile(scratch, target), "");
    EXPECT_EQ(readFile(target), "new\r\n");
    EXPECT_FALSE(fs::exists(scratch));
  }
}

TEST(ReplaceFile, AFailureGivesTheReasonAndLeavesTheTarget) {
  ScratchDir dir;
  const std::string target = dir.write("result", "earlier\r\n");
  EXPECT_NE(replaceFile(dir.file("no-such-scratch"), target), "");
  EXPECT_EQ(readFile(target), "earlier\r\n");

  // A folder in the way of the target is not replaced.
  fs::create_directory(dir.path() / "folder");
  const std::string scratch = dir.write("scratch", "new\r\n");
  EXPECT_NE(replaceFile(scratch, dir.file("folder")), "");
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
  EXPECT_EQ(readFile(scratch), "new\r\n");
}

TEST(ScratchName, LiesBesideTheTargetUnderAnotherName) {
  ScratchDir dir;
  for (const std::string& target : {dir.file("result"), dir.file("sub/result.txt"),
                                    std::string("result"), std::string("\x95\x5c\x83\x5c")}) {
    SCOPED_TRACE(target);
    const std::string scratch = scratchNameFor(target);
    EXPECT_NE(scratch, target);
    EXPECT_NE(scratch, scratchNameFor(target + "_info.txt"));
    EXPECT_EQ(fs::path(scratch).parent_path(), fs::path(target).parent_path());
  }
}

// Each case runs in a child process that ends by the signal, as an
// interrupted run would.
TEST(RemoveOnInterrupt, AnInterruptionRemovesThePendingScratchFileOnly) {
  struct Case {
    const char* what;
    int signal;
    bool cleared;  // the name was cleared before the signal came
    bool removed;
  };
  const Case cases[] = {
      {"Ctrl-C while writing", SIGINT, false, true},
      {"termination request while writing", SIGTERM, false, true},
      {"terminal closed while writing", SIGHUP, false, true},
      {"Ctrl-C after the write", SIGINT, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string scratch = dir.write(".result.partial-1", "half");
    const std::string earlier = dir.write("result", "earlier run\r\n");
    EXPECT_EXIT(
        {
          removeOnInterrupt(dir.file("no-longer-pending"));
          removeOnInterrupt(scratch);
          if (c.cleared) removeOnInterrupt({});
          std::raise(c.signal);
        },
        ::testing::KilledBySignal(c.signal), "");
    EXPECT_EQ(fs::exists(scratch), !c.removed);
    EXPECT_EQ(readFile(earlier), "earlier run\r\n");
  }
}

}  // namespace
}  // namespace hdfe
