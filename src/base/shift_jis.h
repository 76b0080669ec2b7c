#pragma once
// Texts read from the input files are in Shift_JIS (code page 932, as a
// Japanese Windows writes them): vehicle names, file names, and the messages
// that quote them. Every output the tools write in UTF-8 (HTML, JSON, CSV,
// their console messages) shows them decoded, never as raw bytes.
//
// Bytes 0x00-0x7F are ASCII, 0x5C the backslash and 0x7E the tilde, as
// Windows reads them: a Japanese font draws 0x5C as the yen sign, but in
// these files it separates the folders of a path (C:\data\engine.txt) and
// must stay a backslash to name the same file.

#include <cstddef>
#include <string>
#include <string_view>

namespace hdfe {
inline namespace base {

// `text` as UTF-8: ASCII as it is, half-width katakana (0xA1-0xDF) and the
// double-byte characters of code page 932 as their Unicode characters. A
// byte that is not part of a character (a lone or truncated lead byte, a
// trail byte out of range, 0x80, 0xA0, 0xFD-0xFF) and the control
// characters (0x00-0x1F, 0x7F) are written as \xNN, so nothing invisible or
// invalid reaches a terminal, a page or a JSON document, and nothing stops.
std::string shiftJisToUtf8(std::string_view text);

// A message that may quote input texts, for a UTF-8 console or file: kept
// as it is when it is already UTF-8 throughout (a name typed on the command
// line), else decoded from Shift_JIS; control characters escaped either way.
std::string messageToUtf8(std::string_view text);

// The length of the well-formed UTF-8 sequence at the start of `text` (no
// overlong forms, surrogates or values past U+10FFFF), or 0.
std::size_t utf8SequenceLength(std::string_view text);

}  // namespace base
}  // namespace hdfe
