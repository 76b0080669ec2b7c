#pragma once
// The small readings every expression of the study tools' options shares
// (--vary, --require, --sample, --free, --choose): a part without the blanks
// around it, and a number as a file would hold it.

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "base/numbers.h"

namespace hdfe::study {

// `text` without the blanks and tabs before and after it.
inline std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A decimal number as a file would hold it, the whole of `text`, read to the
// nearest double (the readers round the same way; no platform's own number
// reading). Infinity and NaN are not numbers of a file.
inline bool parseReal(std::string_view text, double& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  const auto [end, error] = readDouble(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace hdfe::study
