// Where a name written inside an input file is looked for when a tool reads
// a vehicle in its specification file's folder, for POSIX and Windows
// spellings.

#include "input/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace hdfe {
namespace {

struct PathCase {
  PathStyle style;
  const char* spec;    // the specification file's name on the command line
  const char* folder;  // folderOf(spec)
  const char* name;    // a name written inside it
  const char* path;    // where that name is read
};

TEST(FileNames, NamesInsideFilesAreTakenInTheSpecificationFilesFolder) {
  const PathCase cases[] = {
      {PathStyle::Posix, "spec.txt", "", "engine.txt", "engine.txt"},
      {PathStyle::Posix, "../t5/spec.txt", "../t5/", "engine.txt", "../t5/engine.txt"},
      {PathStyle::Posix, "../t5/spec.txt", "../t5/", "../common/map.txt",
       "../t5/../common/map.txt"},
      {PathStyle::Posix, "/data/t5/spec.txt", "/data/t5/", "/maps/fm.txt", "/maps/fm.txt"},
      {PathStyle::Posix, "/spec.txt", "/", "engine.txt", "/engine.txt"},
      {PathStyle::Posix, "t5//spec.txt", "t5//", "engine.txt", "t5//engine.txt"},
      // A backslash is an ordinary character of a POSIX name.
      {PathStyle::Posix, "t5\\spec.txt", "", "engine.txt", "engine.txt"},
      {PathStyle::Posix, "t5/spec.txt", "t5/", "C:\\maps\\fm.txt", "t5/C:\\maps\\fm.txt"},
      {PathStyle::Windows, "..\\t5\\spec.txt", "..\\t5\\", "engine.txt", "..\\t5\\engine.txt"},
      {PathStyle::Windows, "..\\t5/spec.txt", "..\\t5/", "sub\\fm.txt", "..\\t5/sub\\fm.txt"},
      {PathStyle::Windows, "C:\\data\\t5\\spec.txt", "C:\\data\\t5\\", "engine.txt",
       "C:\\data\\t5\\engine.txt"},
      {PathStyle::Windows, "t5\\spec.txt", "t5\\", "C:\\maps\\fm.txt", "C:\\maps\\fm.txt"},
      {PathStyle::Windows, "t5\\spec.txt", "t5\\", "d:fm.txt", "d:fm.txt"},
      {PathStyle::Windows, "t5\\spec.txt", "t5\\", "\\maps\\fm.txt", "\\maps\\fm.txt"},
      {PathStyle::Windows, "t5\\spec.txt", "t5\\", "\\\\server\\maps\\fm.txt",
       "\\\\server\\maps\\fm.txt"},
      {PathStyle::Windows, "t5\\spec.txt", "t5\\", "/maps/fm.txt", "/maps/fm.txt"},
      {PathStyle::Windows, "C:spec.txt", "C:", "engine.txt", "C:engine.txt"},
      // "表" is 0x95 0x5C in Shift_JIS: its second byte is no separator on a
      // Japanese Windows, but is one elsewhere.
      {PathStyle::WindowsShiftJis, "\x95\x5C\\spec.txt", "\x95\x5C\\", "e.txt", "\x95\x5C\\e.txt"},
      {PathStyle::WindowsShiftJis, "\x95\x5Cspec.txt", "", "e.txt", "e.txt"},
      {PathStyle::Windows, "\x95\x5Cspec.txt", "\x95\x5C", "e.txt",
       "\x95\x5C"
       "e.txt"},
  };
  for (const PathCase& c : cases) {
    const std::string folder = folderOf(c.spec, c.style);
    EXPECT_EQ(folder, c.folder) << c.spec;
    EXPECT_EQ(nameInFolder(folder, c.name, c.style), c.path) << c.spec << " + " << c.name;
  }
}

TEST(FileNames, EveryLayerTakesTheFolderItsFilesGive) {
  InputFiles base = filesBeside("vehicles/t5/spec.txt");
  EXPECT_EQ(inputPath("engine.txt", base), "vehicles/t5/engine.txt");
  InputFiles variant;
  variant.common = &base;
  EXPECT_EQ(inputPath("engine.txt", variant), "vehicles/t5/engine.txt");
  EXPECT_EQ(inputPath("engine.txt", InputFiles{}), "engine.txt");
}

// Only names for which the working directory holds another file count (a
// name it does not hold at all is no ambiguity); a vehicle read in the
// working directory itself is never noted.
TEST(FileNames, NamesReadElsewhereAreThoseTheWorkingDirectoryGivesOtherwise) {
  testing::ScratchDir scratch;
  testing::WorkingDirectory inside(scratch.path());
  std::filesystem::create_directories("t5");
  testing::writeFile("t5/engine.txt", "t5's");
  testing::writeFile("engine.txt", "here");
  testing::writeFile("t5/map.txt", "t5's");
  std::filesystem::create_symlink("t5/common.txt", "common.txt");
  testing::writeFile("t5/common.txt", "shared");
  const std::vector<std::string> names = {"engine.txt", "map.txt", "common.txt",
                                          (scratch.path() / "abs.txt").string(), "engine.txt"};
  EXPECT_EQ(namesReadElsewhere(names, filesBeside("t5/spec.txt")),
            (std::vector<std::string>{"engine.txt"}));
  testing::writeFile("map.txt", "here");
  EXPECT_EQ(namesReadElsewhere(names, filesBeside("t5/spec.txt")),
            (std::vector<std::string>{"engine.txt", "map.txt"}));
  EXPECT_TRUE(namesReadElsewhere(names, filesBeside("spec.txt")).empty());
  EXPECT_TRUE(namesReadElsewhere(names, filesBeside("./spec.txt")).empty());
  EXPECT_EQ(folderNote("t5/spec.txt", {"engine.txt", "map.txt"}, filesBeside("t5/spec.txt")),
            "the files named in t5/spec.txt are read in its folder t5/, as hdfe reads them when "
            "run there; hdfe run in this folder would look for engine.txt and map.txt here "
            "instead");
}

}  // namespace
}  // namespace hdfe
