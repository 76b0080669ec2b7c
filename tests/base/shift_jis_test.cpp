// The Shift_JIS decoder every UTF-8 output uses: a table of byte strings as
// input files hold them and the UTF-8 text the tools show.

#include "base/shift_jis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hdfe {
namespace {

// One row of the table: the input bytes, the text expected back, and a label that is printed
// beside any failed comparison.
struct Case {
  const char* what;
  std::string bytes;
  std::string shown;
};

// Bytes that start no character, a lead byte without a valid trail, a pair that maps to nothing,
// and control characters each come out as a backslash, x and two uppercase hex digits. After a
// refused lead byte, the next byte is read again on its own. Printable ASCII passes unchanged,
// backslash and tilde included.
TEST(ShiftJis, DecodesCharactersAndEscapesWhatIsNone) {
  // The control-character row gives its length, 9, explicitly so that the embedded NUL byte stays
  // in the string; built from the literal alone, the string would end at that byte.
  const std::vector<Case> cases = {
      {"ASCII", "T5 light-medium truck, 6-speed", "T5 light-medium truck, 6-speed"},
      {"half-width katakana", "\xB6\xC0\xB0\xDF", "ｶﾀｰﾟ"},
      {"kanji and kana", "\x83\x67\x83\x89\x83\x62\x83\x4E\x8E\x8E\x8C\xB1\x8E\xD4",
       "トラック試験車"},
      {"ideographic space and full-width letters", "\x81\x40\x82\x60\x82\x81", "\u3000Ａａ"},
      {"NEC special character", "\x87\x40", "①"},
      {"0x5C stays a backslash, the folder separator", "C:\\data\\t5.txt", "C:\\data\\t5.txt"},
      {"0x7E stays a tilde", "a~b", "a~b"},
      {"0x5C as a trail byte is part of its character", "\x95\x5C.txt", "表.txt"},
      {"lone bytes that start nothing", "a\x80 b\xA0 c\xFD\xFE\xFF",
       "a\\x80 b\\xA0 c\\xFD\\xFE\\xFF"},
      {"lead byte before a byte that cannot trail", "\x83 x\x83\x7F", "\\x83 x\\x83\\x7F"},
      {"unassigned pair: the next byte is read on its own", "\x85\x40Z", "\\x85@Z"},
      {"pair cut at the end", "AB\x83", "AB\\x83"},
      {"control characters", std::string("a\x1B[31m\x07\x00z", 9), "a\\x1B[31m\\x07\\x00z"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shiftJisToUtf8(c.bytes), c.shown) << c.what;
}

// Text that is already valid UTF-8 passes through unchanged, Shift_JIS bytes are decoded, and
// control characters are escaped in both.
TEST(ShiftJis, MessagesAlreadyInUtf8StayAsTheyAre) {
  const std::vector<Case> cases = {
      {"ASCII", "Cannot open engine file [ engine.txt ]", "Cannot open engine file [ engine.txt ]"},
      {"UTF-8 name typed on the command line", "spec-ü-データ.txt", "spec-ü-データ.txt"},
      {"Shift_JIS name from a file",
       "Cannot open engine file [ \x83\x47\x83\x93\x83\x57\x83\x93.txt ]",
       "Cannot open engine file [ エンジン.txt ]"},
      {"control characters in either", "a\x1B]0;x\x07 \xC3\xBC", "a\\x1B]0;x\\x07 ü"},
  };
  for (const Case& c : cases) EXPECT_EQ(messageToUtf8(c.bytes), c.shown) << c.what;
}

}  // namespace
}  // namespace hdfe
