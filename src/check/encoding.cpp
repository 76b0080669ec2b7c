/*
 * Tests text for the two encodings that matter to the Shift_JIS results file; looksLikeUtf8 walks
 * the text with the shared UTF-8 length routine.
 */
#include "check/encoding.h"

#include "base/shift_jis.h"

namespace hdfe::check {
std::size_t utf8SequenceLength(std::string_view text) { return hdfe::utf8SequenceLength(text); }

bool looksLikeUtf8(std::string_view text) {
  bool multiByte = false;
  while (!text.empty()) {
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0) return false;
    multiByte = multiByte || length > 1;
    text.remove_prefix(length);
  }
  // Empty or pure ASCII text is well-formed but still gives false, since nothing in it needs
  // UTF-8.
  return multiByte;
}

bool isShiftJis(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF)) continue;
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    // A lead byte that is the last byte has no trail byte, so the text fails.
    if (!lead || pos + 1 == text.size()) return false;
    const auto trail = static_cast<unsigned char>(text[++pos]);
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return false;
  }
  return true;
}

}  // namespace hdfe::check
