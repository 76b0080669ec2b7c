// A stop raised below a tool is said as the tool's own lines.

#include "tools/stop_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hdfe::tools {
namespace {

TEST(StopLines, EachLineIsTheToolsOwnDecodedAndReadable) {
  // A reader's message quoting a Shift_JIS file name (エンジン.txt), padded
  // as the results file's messages are, a blank line and a control byte.
  FatalStop stop(Channel::Err, {"  Cannot open engine file [ \x83G\x83\x93\x83W\x83\x93.txt ]  ",
                                "   ", "", "bad \x01 byte"});
  sayAsTool(stop, "hdfe-study");
  ASSERT_EQ(stop.lines.size(), 2u);
  EXPECT_EQ(stop.lines[0], "hdfe-study: Cannot open engine file [ エンジン.txt ]");
  EXPECT_TRUE(stop.lines[1].starts_with("hdfe-study: bad "));
  for (const std::string& line : stop.lines) {
    for (const char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
  }
}

}  // namespace
}  // namespace hdfe::tools
