#pragma once
// The fixed-format and free-format writes on the console and in files.
// Every line ends with CR LF; the fields themselves are in base/fields.h.

#include <cstdint>
#include <initializer_list>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "base/fields.h"

namespace hdfe {
inline namespace base {

// The console: prompts, summary, solver and check messages go to `out`;
// the readers' and the interpolation messages to `err`.
struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

inline constexpr std::string_view kLineEnd = "\r\n";

// A fixed-format write: the already formatted fields back to back, then CR LF.
void writeFixed(std::ostream& out, std::string_view line);
// The same without the line end (console prompts).
void writeNoAdvance(std::ostream& out, std::string_view text);

// A free-format write: one blank, then the items back to back (integers as
// I12), then CR LF. Without items: an empty line.
using FreeOut = std::variant<std::string_view, std::int32_t>;
void writeFree(std::ostream& out, std::initializer_list<FreeOut> items);
std::string formatFree(std::initializer_list<FreeOut> items);  // without CR LF

}  // namespace base
}  // namespace hdfe
