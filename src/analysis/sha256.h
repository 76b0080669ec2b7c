#pragma once
// SHA-256 digests, so a report can name the exact bytes of every input file
// its figures come from.

#include <string>
#include <string_view>

namespace hdfe {
inline namespace analysis {

// The digest of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace analysis
}  // namespace hdfe
