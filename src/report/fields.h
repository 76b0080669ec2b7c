#pragma once
// The fields of the fixed-format write: integers (Iw, I0) and reals (Fw.d,
// F0.d), formatted locale-independently and correctly rounded, and the
// shortest text of a double for the system's own messages.

#include <cstdint>
#include <string>

namespace hdfe {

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

// A number as it reads in a message of the system's own (not a field of the
// official layout): the shortest text that reads back as the same double.
std::string formatShortest(double value);

}  // namespace hdfe
