/*
 * Turns input text into UTF-8 for output. messageToUtf8 first checks the whole text with
 * utf8SequenceLength; valid UTF-8 only has its control bytes escaped. Anything else goes to
 * shiftJisToUtf8, which maps ASCII as is, single-byte katakana by an offset from U+FF61, and
 * lead/trail pairs through the double-byte table, and writes every other byte as \xNN. The helpers
 * share no state, and each call builds a new string.
 */
#include "base/shift_jis.h"

#include <cstdint>

namespace hdfe {
inline namespace base {
namespace {

// By lead byte 0x81-0x9F then 0xE0-0xFC, by trail byte 0x40-0x7E then
// 0x80-0xFC: the code point, 0 where the pair is no character.
constexpr std::uint16_t kDoubleByte[60][188] = {
#include "base/shift_jis_table.inc"
};

// 0x81-0x9F give rows 0-30, and 0xE0-0xFC continue from row 31 (0x1F): 0xE0 gives 31 and 0xFC
// gives 59, the last of the table's 60 rows.
int leadIndex(unsigned char byte) {
  if (byte >= 0x81 && byte <= 0x9F) return byte - 0x81;
  if (byte >= 0xE0 && byte <= 0xFC) return byte - 0xE0 + 0x1F;
  return -1;
}

// 0x7F is left out: 0x40-0x7E give columns 0-62 and 0x80-0xFC continue from 63, so 0xFC gives 187,
// the last of 188 columns.
int trailIndex(unsigned char byte) {
  if (byte >= 0x40 && byte <= 0x7E) return byte - 0x40;
  if (byte >= 0x80 && byte <= 0xFC) return byte - 0x80 + 0x3F;
  return -1;
}

void appendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// Three bytes at most, enough for the table's 16-bit code points: 0xFF61 becomes EF BD A1.
void appendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// An empty text counts as UTF-8; one ill-formed sequence anywhere sends the whole text down the
// Shift_JIS path.
bool isUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace

std::size_t utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 could only start overlong forms, so they fall to the rejecting else with stray
  // continuation bytes and 0xF5-0xFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would
    // encode a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // After 0xF0 a second byte below 0x90 is overlong; after 0xF4 one above 0x8F passes U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is ill-formed.
  if (text.size() < length) return 0;
  const auto second = static_cast<unsigned char>(text[1]);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

std::string shiftJisToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (isControl(byte)) {
        appendEscaped(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
    } else if (byte >= 0xA1 && byte <= 0xDF) {
      appendUtf8(out, 0xFF61 + (byte - 0xA1));  // half-width katakana
    } else if (const int lead = leadIndex(byte); lead >= 0 && pos + 1 < text.size()) {
      const auto trailByte = static_cast<unsigned char>(text[pos + 1]);
      const int trail = trailIndex(trailByte);
      const std::uint16_t code = trail >= 0 ? kDoubleByte[lead][trail] : 0;
      if (code != 0) {
        appendUtf8(out, code);
        ++pos;
      } else {
        // Only the lead byte is shown escaped: the next byte may start a
        // character of its own (an ASCII letter, another lead byte).
        appendEscaped(out, byte);
      }
    } else {
      appendEscaped(out, byte);
    }
  }
  return out;
}

std::string messageToUtf8(std::string_view text) {
  if (!isUtf8(text)) return shiftJisToUtf8(text);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isControl(byte)) {
      appendEscaped(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace base
}  // namespace hdfe
