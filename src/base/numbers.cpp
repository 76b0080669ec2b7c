#include "base/numbers.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

// The formatting library is compiled into this file alone: nothing links its
// shared library, so every build (the Windows one, the browser's) takes the
// same code.
#define FMT_HEADER_ONLY
#include <fast_float/fast_float.h>
#include <fmt/format.h>

namespace hdfe {
inline namespace base {
namespace {

char* putText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// A parsed zero is an underflow when the digits before the exponent are not
// all zero.
bool hasNonzeroDigit(const char* first, const char* last) {
  for (; first != last && *first != 'e' && *first != 'E'; ++first) {
    if (*first >= '1' && *first <= '9') return true;
  }
  return false;
}

bool startsWithDigitOrPoint(const char* first, const char* last) {
  if (first != last && *first == '-') ++first;
  return first != last && ((*first >= '0' && *first <= '9') || *first == '.');
}

char* putNonFinite(char* out, double value) {
  if (std::signbit(value)) *out++ = '-';
  return putText(out, std::isnan(value) ? "nan" : "inf");
}

// d.ddde+XX: at least two exponent digits.
char* putScientific(char* out, const char* digits, int count, int exponent10) {
  *out++ = digits[0];
  if (count > 1) {
    *out++ = '.';
    out = putText(out, {digits + 1, static_cast<std::size_t>(count - 1)});
  }
  *out++ = 'e';
  *out++ = exponent10 < 0 ? '-' : '+';
  const int magnitude = exponent10 < 0 ? -exponent10 : exponent10;
  char exponent[8];
  const auto written = fmt::format_to_n(exponent, sizeof exponent, "{:02}", magnitude);
  return putText(out, {exponent, written.size});
}

// The digits times 10^exponent in plain notation.
char* putPlain(char* out, const char* digits, int count, int exponent) {
  if (exponent >= 0) {
    out = putText(out, {digits, static_cast<std::size_t>(count)});
    std::memset(out, '0', static_cast<std::size_t>(exponent));
    return out + exponent;
  }
  const int integerDigits = count + exponent;
  if (integerDigits > 0) {
    out = putText(out, {digits, static_cast<std::size_t>(integerDigits)});
    *out++ = '.';
    return putText(out, {digits + integerDigits, static_cast<std::size_t>(-exponent)});
  }
  *out++ = '0';
  *out++ = '.';
  std::memset(out, '0', static_cast<std::size_t>(-integerDigits));
  out += -integerDigits;
  return putText(out, {digits, static_cast<std::size_t>(count)});
}

}  // namespace

NumberRead readDouble(const char* first, const char* last, double& value) {
  double parsed = 0.0;
  const auto result = fast_float::from_chars(first, last, parsed);
  if (result.ec != std::errc()) return {result.ptr, result.ec};
  // The library gives an infinity for a number too large and a zero for a
  // nonzero one too small; both are out of range.
  if ((std::isinf(parsed) && startsWithDigitOrPoint(first, result.ptr)) ||
      (parsed == 0.0 && hasNonzeroDigit(first, result.ptr))) {
    return {result.ptr, std::errc::result_out_of_range};
  }
  value = parsed;
  return {result.ptr, std::errc()};
}

char* writeShortest(char* out, double value) {
  if (!std::isfinite(value)) return putNonFinite(out, value);
  if (std::signbit(value)) *out++ = '-';
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0) {
    *out++ = '0';
    return out;
  }
  // The shortest digits that read back as the value, nearest to it.
  const auto decimal = fmt::detail::dragonbox::to_decimal(magnitude);
  char digits[24];
  const auto written = fmt::format_to_n(digits, sizeof digits, "{}", decimal.significand);
  const int count = static_cast<int>(written.size);
  const int exponent = decimal.exponent;  // value = digits * 10^exponent
  const int exponent10 = exponent + count - 1;
  const int scientificSize =
      count + (count > 1 ? 1 : 0) + 2 + (exponent10 <= -100 || exponent10 >= 100 ? 3 : 2);
  const int plainSize = exponent >= 0          ? count + exponent
                        : count + exponent > 0 ? count + 1
                                               : 2 - exponent;
  if (plainSize > scientificSize) return putScientific(out, digits, count, exponent10);
  // A whole number beyond 2^53 in plain notation is written with the digits
  // of its exact value (as many as the shortest digits padded with zeros).
  if (exponent > 0 && magnitude >= 0x1p53) {
    const auto exact = fmt::format_to_n(out, kShortestRoom, "{:.0f}", magnitude);
    return exact.out;
  }
  return putPlain(out, digits, count, exponent);
}

char* writeFixed(char* out, char* end, double value, int decimals) {
  if (!std::isfinite(value)) {
    if (end - out < 4) return nullptr;
    return putNonFinite(out, value);
  }
  const auto written =
      fmt::format_to_n(out, static_cast<std::size_t>(end - out), "{:.{}f}", value, decimals);
  return written.size > static_cast<std::size_t>(end - out) ? nullptr : written.out;
}

char* writeGeneral(char* out, char* end, double value, int precision) {
  if (!std::isfinite(value)) {
    if (end - out < 4) return nullptr;
    return putNonFinite(out, value);
  }
  const auto written = fmt::format_to_n(out, static_cast<std::size_t>(end - out), "{:.{}g}", value,
                                        precision == 0 ? 1 : precision);
  return written.size > static_cast<std::size_t>(end - out) ? nullptr : written.out;
}

}  // namespace base
}  // namespace hdfe
