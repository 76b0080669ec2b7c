// Which texts the checker takes for UTF-8, which are valid Shift_JIS, and how
// it shows input bytes in its own UTF-8 messages.

#include "check/encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "check/scan.h"

namespace hdfe::check {
namespace {

struct Text {
  const char* name;
  std::string bytes;
  bool utf8;      // looks like UTF-8 text
  bool shiftJis;  // valid code page 932
  const char* shown;
};

void PrintTo(const Text& c, std::ostream* os) { *os << c.name; }

class Encoding : public ::testing::TestWithParam<Text> {};

TEST_P(Encoding, IsRecognisedAndShown) {
  const Text& c = GetParam();
  EXPECT_EQ(looksLikeUtf8(c.bytes), c.utf8);
  EXPECT_EQ(isShiftJis(c.bytes), c.shiftJis);
  EXPECT_EQ(printable(c.bytes), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Check, Encoding,
                         ::testing::Values(
                             // Plain ASCII is both and neither: no warning either way.
                             Text{"Ascii", "T5 truck", false, true, "T5 truck"},
                             // "トラック" in UTF-8; its bytes also pass as Shift_JIS pairs.
                             Text{"KatakanaInUtf8",
                                  "\xE3\x83\x88\xE3\x83\xA9\xE3\x83\x83\xE3\x82\xAF", true, true,
                                  "\xE3\x83\x88\xE3\x83\xA9\xE3\x83\x83\xE3\x82\xAF"},
                             // "トラック" in Shift_JIS: not UTF-8, shown decoded.
                             Text{"KatakanaInShiftJis",
                                  "\x83g\x83\x89\x83"
                                  "b\x83N",
                                  false, true, "トラック"},
                             Text{"HalfWidthKatakana", "\xB1\xB2", false, true, "ｱｲ"},
                             Text{"LeadByteAtTheEnd", "T5\x83", false, false, "T5\\x83"},
                             Text{"InvalidByte", "T5\xFF", false, false, "T5\\xFF"},
                             // Overlong and surrogate forms are not UTF-8: shown as Shift_JIS
                             // (two half-width katakana; a kanji, then a byte that is none).
                             Text{"OverlongSlash", "\xC0\xAF", false, true, "ﾀｯ"},
                             Text{"Surrogate", "\xED\xA0\x80", false, false, "恝\\x80"},
                             Text{"ControlCharacter", "a\tb", false, true, "a\\x09b"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hdfe::check
