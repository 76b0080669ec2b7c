#pragma once
// The cells of the pages' tables: numbers right-aligned, as page.css sets
// every cell, and text left-aligned where `left` says so. The text is HTML,
// escaped by the caller.

#include <string>

namespace hdfe {
inline namespace page {

inline std::string cell(const std::string& text, bool left = false) {
  return std::string(left ? "<td class=\"l\">" : "<td>") + text + "</td>";
}

inline std::string head(const std::string& text, bool left = false) {
  return std::string(left ? "<th class=\"l\">" : "<th>") + text + "</th>";
}

}  // namespace page
}  // namespace hdfe
