#pragma once
// The conversions between doubles and decimal texts, one implementation for
// every platform the evaluation is built for (native, Windows, the browser):
// the texts and doubles follow from the value alone, never from a C runtime
// or a C++ library's version. Each behaves as the C++ library's
// std::to_chars / std::from_chars of the same form.

#include <cstddef>
#include <system_error>

namespace hdfe {
inline namespace base {

struct NumberRead {
  const char* ptr;  // past the last character read
  std::errc ec;     // invalid_argument: no number; result_out_of_range: too
                    // large, or a nonzero value that rounds to zero
};

// A decimal number in the general form (no leading plus), correctly rounded;
// also "inf", "infinity", "nan" in any case. `value` is set only on success.
NumberRead readDouble(const char* first, const char* last, double& value);

// The shortest text that reads back as the same double, in fixed or
// scientific notation, whichever is shorter (fixed on a tie): "0.1",
// "1e+05", "1.5e-07", "-0", "inf", "nan". Writes at most 32 characters.
inline constexpr std::size_t kShortestRoom = 32;
char* writeShortest(char* out, double value);

// With `decimals` decimals (C's "%.*f"), correctly rounded from the exact
// binary value; and with `precision` significant digits (C's "%.*g"). Return
// the end, or nullptr when the text would not fit before `end`.
char* writeFixed(char* out, char* end, double value, int decimals);
char* writeGeneral(char* out, char* end, double value, int precision);

}  // namespace base
}  // namespace hdfe
