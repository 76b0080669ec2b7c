#pragma once
// Character encodings of texts that reach the results file, which is written
// in Shift_JIS (code page 932) byte for byte.

#include <cstddef>
#include <string_view>

namespace hdfe::check {

// The length of the well-formed UTF-8 sequence at the start of `text` (1 for
// ASCII), or 0 when it does not start with one.
std::size_t utf8SequenceLength(std::string_view text);

// Text that holds at least one multi-byte UTF-8 character and is well-formed
// UTF-8 throughout: almost certainly typed in UTF-8, not Shift_JIS.
bool looksLikeUtf8(std::string_view text);

// Well-formed code page 932: ASCII, half-width katakana, or a lead byte
// followed by a valid trail byte.
bool isShiftJis(std::string_view text);

}  // namespace hdfe::check
