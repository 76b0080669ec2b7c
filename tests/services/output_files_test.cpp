// The system layer of writing outputs: where a name puts its file, scratch
// files beside their target, and replacing a target that may exist.

#include "services/output_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::ScratchDir;

// Places compare equal for different spellings of one file even before that file exists, and a
// missing folder gives no place at all.
TEST(OutputPlace, NamesOfOneFileShareItsPlaceBeforeItExists) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "sub");
  const std::optional<OutputPlace> place = outputPlace(dir.file("result"));
  ASSERT_TRUE(place);
  EXPECT_EQ(place->lastPart, "result");
  // These spellings pass through "." and ".." inside the existing sub folder, so each resolves to
  // the same last part in the same folder.
  for (const std::string& sameFile :
       {dir.file("./result"), dir.file("sub/../result"), dir.file("sub/./../result")}) {
    EXPECT_EQ(outputPlace(sameFile), place) << sameFile;
  }
  // A longer name with the same start, and the same name in another folder, are different places.
  for (const std::string& otherFile : {dir.file("result_info.txt"), dir.file("sub/result")}) {
    EXPECT_NE(outputPlace(otherFile), place) << otherFile;
  }
  EXPECT_FALSE(outputPlace(dir.file("no-such-folder/result")));
}

TEST(ScratchFiles, LieBesideTheirTargetUnderAFreshShortName) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "sub");
  for (const std::string& target : {dir.file("result"), dir.file("sub/result.txt")}) {
    SCOPED_TRACE(target);
    const std::optional<std::string> first = createScratchFile(target);
    const std::optional<std::string> second = createScratchFile(target);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const std::string& scratch : {*first, *second}) {
      EXPECT_EQ(fs::path(scratch).parent_path(), fs::path(target).parent_path());
      // The scratch name always has the twelve characters of the pattern, however long the
      // target's own name is.
      EXPECT_EQ(fs::path(scratch).filename().string().size(), std::string(".hdfe-XXXXXX").size());
      removeScratchFile(scratch);
      EXPECT_FALSE(fs::exists(scratch));
    }
  }
  // errno is cleared first, so the check sees only what the failing call set: ENOENT for the
  // missing folder.
  errno = 0;
  EXPECT_FALSE(createScratchFile(dir.file("no-such-folder/result")));
  EXPECT_EQ(errno, ENOENT);
}

TEST(ReplaceByScratch, TakesThePlaceOfAnExistingFileOrCreatesIt) {
  ScratchDir dir;
  for (const bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "existing target" : "new target");
    const std::string target = dir.file(targetExists ? "old" : "new");
    // The old content is longer than the new, so any leftover tail of it would show up when the
    // target is read back.
    if (targetExists) dir.write("old", "earlier run, longer than the new content\r\n");
    const std::optional<std::string> scratch = createScratchFile(target);
    ASSERT_TRUE(scratch);
    hdfe::testing::writeFile(*scratch, "new\r\n");
    EXPECT_TRUE(replaceByScratch(*scratch, target));
    EXPECT_EQ(readFile(target), "new\r\n");
    EXPECT_FALSE(fs::exists(*scratch));
  }
}

TEST(ReplaceByScratch, AFolderInTheWayStaysAndTheScratchFileGoes) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "folder");
  const std::string target = dir.file("folder");
  const std::optional<std::string> scratch = createScratchFile(target);
  ASSERT_TRUE(scratch);
  // Cleared so the check proves the failed replacement set errno itself.
  errno = 0;
  EXPECT_FALSE(replaceByScratch(*scratch, target));
  EXPECT_NE(errno, 0);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_FALSE(fs::exists(*scratch));
}

}  // namespace
}  // namespace hdfe
