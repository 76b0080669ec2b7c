// The values of the specification, engine and transmission files are written
// back so that the readers take them to the very same values.

#include "study/file_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace hdfe::study {
namespace {

FileValues readBack(KeyFile file, const std::string& text) {
  std::istringstream in(text);
  FileValues values;
  EXPECT_TRUE(readFileValues(file, in, values)) << text;
  return values;
}

TEST(FileValues, RenderedFilesReadBackToTheSameValues) {
  const FileValues engine{std::string("fuel map.txt"),
                          std::string("it's/full,load*.txt"),
                          std::string("\"motoring\".txt"),
                          0.1 + 0.2,
                          1e-300,
                          -0.0};
  const FileValues again = readBack(KeyFile::Engine, renderFile(KeyFile::Engine, engine));
  ASSERT_EQ(again.size(), engine.size());
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(again[k], engine[k]) << k;
  for (std::size_t k = 3; k < 6; ++k) {
    const double expected = std::get<double>(engine[k]);
    const double actual = std::get<double>(again[k]);
    EXPECT_EQ(actual, expected) << k;
    EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << k;
  }

  const FileValues transmission{2, std::vector<double>{6.5, 4.2, 1.0 / 3.0}, std::vector<double>{1},
                                1};
  EXPECT_EQ(readBack(KeyFile::Transmission, renderFile(KeyFile::Transmission, transmission)),
            transmission);
}

TEST(FileValues, ReadsAFileAsItsReaderDoes) {
  // Labels after the values, an empty line, a quoted name with blanks.
  const std::string text =
      "2   low gears\n3   main\n5.979\n\n3.434 x\n1.0\n1   sub\n1.0\n0   kind\nextra line\n";
  const FileValues values = readBack(KeyFile::Transmission, text);
  EXPECT_EQ(std::get<std::int32_t>(values[0]), 2);
  EXPECT_EQ(std::get<std::vector<double>>(values[1]), (std::vector<double>{5.979, 3.434, 1.0}));
  EXPECT_EQ(std::get<std::int32_t>(values[3]), 0);

  std::istringstream shortFile("2\n3\n5.979\n");
  FileValues ignored;
  EXPECT_FALSE(readFileValues(KeyFile::Transmission, shortFile, ignored));
}

}  // namespace
}  // namespace hdfe::study
