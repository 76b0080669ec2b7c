#include "base/output.h"

#include <string>

namespace hdfe {
inline namespace base {

void writeFixed(std::ostream& out, std::string_view line) {
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  out.write(kLineEnd.data(), static_cast<std::streamsize>(kLineEnd.size()));
}

void writeNoAdvance(std::ostream& out, std::string_view text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // The user types the answer right after the prompt, so it must be visible.
  out.flush();
}

std::string formatFree(std::initializer_list<FreeOut> items) {
  // A free-format write without items is an empty line: not even the blank.
  if (items.size() == 0) return {};
  std::string line(" ");
  for (const FreeOut& item : items) {
    if (const auto* text = std::get_if<std::string_view>(&item)) {
      line.append(*text);
    } else {
      // List-directed integers take an I12 field.
      appendI(line, std::get<std::int32_t>(item), 12);
    }
  }
  return line;
}

void writeFree(std::ostream& out, std::initializer_list<FreeOut> items) {
  writeFixed(out, formatFree(items));
}

}  // namespace base
}  // namespace hdfe
