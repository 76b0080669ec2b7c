#pragma once
// The fields of the fixed-format write: integers (Iw, I0) and reals (Fw.d,
// F0.d), formatted locale-independently and correctly rounded, and the
// shortest text of a double for the system's own messages.

#include <cstddef>
#include <cstdint>
#include <string>

namespace hdfe {
inline namespace base {

// Iw: right-aligned in w characters, w asterisks when it does not fit.
// I0 (w == 0): minimal width.
std::string formatI(std::int32_t value, int width);

// Fw.d: rounded to d decimals, right-aligned in w characters, a 0 before the
// point below 1 only when the field has room, w asterisks on overflow.
// F0.d (w == 0): minimal width, no 0 before the point below 1, sign kept.
std::string formatF(double value, int width, int decimals);

// The same fields appended to a line under construction, without a
// temporary string per field (the trace blocks write thousands of lines).
void appendI(std::string& line, std::int32_t value, int width);
void appendF(std::string& line, double value, int width, int decimals);

// The same fields written into a character buffer, for writers that lay out
// many lines in one buffer: each returns the end of what it wrote. The
// buffer must have room for fieldRoom(width) characters.
char* putI(char* out, std::int32_t value, int width);
char* putF(char* out, double value, int width, int decimals);

// The most characters a field of `width` takes: the width itself, or for a
// minimal-width field the widest real (a sign, 309 integer digits, the point
// and 100 decimals, the most written).
inline constexpr std::size_t kMinimalFieldRoom = 1 + 309 + 1 + 100;
constexpr std::size_t fieldRoom(int width) {
  return width > 0 && static_cast<std::size_t>(width) > kMinimalFieldRoom
             ? static_cast<std::size_t>(width)
             : kMinimalFieldRoom;
}

// A number as it reads in a message of the system's own (not a field of the
// official layout): the shortest text that reads back as the same double.
std::string formatShortest(double value);

// A number in a message with a fixed count of decimals (up to 100), or with
// `precision` significant digits (up to 17), as C's "%.*f" and "%.*g" write
// it in the C locale. The
// C runtime's printf differs between platforms (and on Windows between
// runtimes); these are the C++ library's own conversions of the exact binary
// value, so a message reads the same on every platform.
std::string formatFixed(double value, int decimals);
// The same with its sign always written, as C's "%+.*f": "+0.125", "-3.000".
std::string formatSignedFixed(double value, int decimals);
std::string formatGeneral(double value, int precision);

}  // namespace base
}  // namespace hdfe
