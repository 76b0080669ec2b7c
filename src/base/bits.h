#pragma once
// The bits of a double, to tell doubles apart exactly (a negative zero from
// zero, one NaN from another) where == would not. The compiler's built-in
// is the same operation as std::bit_cast, which not every C++ library the
// evaluation is built with provides.

#include <cstdint>

namespace hdfe {
inline namespace base {

inline std::uint64_t doubleBits(double x) { return __builtin_bit_cast(std::uint64_t, x); }

}  // namespace base
}  // namespace hdfe
