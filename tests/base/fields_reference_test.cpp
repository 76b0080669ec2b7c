// Real fields against their reference: the rounding of the exact binary value
// left to the standard library's fixed-precision conversion for every value.
// Random magnitudes, decimals and widths, and the values where formatting
// goes wrong (ties in binary, decimal near-ties, carries into a new digit,
// the edges of the quick range, negative zero, subnormals, non-finite
// values) must give the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/fields.h"

namespace hdfe {
namespace {

std::string referenceF(double value, int width, int decimals) {
  std::string line;
  decimals = std::clamp(decimals, 0, 100);
  if (!std::isfinite(value)) {
    if (width > 0) return std::string(static_cast<std::size_t>(width), '*');
    if (std::isnan(value)) return "NaN";
    return std::signbit(value) ? "-Infinity" : "Infinity";
  }
  char digits[420];
  const auto result = std::to_chars(digits, digits + sizeof digits, std::fabs(value),
                                    std::chars_format::fixed, decimals);
  const std::string_view rounded(digits, static_cast<std::size_t>(result.ptr - digits));
  const std::size_t point = rounded.find('.');
  const std::string_view integerPart = rounded.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : rounded.substr(point + 1);
  const bool negative = value < 0.0;
  const bool belowOne = integerPart == "0";
  const bool zeroRequired = belowOne && decimals == 0;
  const bool showInteger = !belowOne || zeroRequired;
  const std::size_t length =
      (negative ? 1 : 0) + (showInteger ? integerPart.size() : 0) + 1 + fraction.size();
  if (width > 0 && length > static_cast<std::size_t>(width)) {
    return std::string(static_cast<std::size_t>(width), '*');
  }
  const bool optionalZero =
      width > 0 && belowOne && !zeroRequired && length < static_cast<std::size_t>(width);
  const std::size_t shown = length + (optionalZero ? 1 : 0);
  if (width > 0) line.append(static_cast<std::size_t>(width) - shown, ' ');
  if (negative) line += '-';
  if (showInteger || optionalZero) line.append(integerPart);
  line += '.';
  line.append(fraction);
  return line;
}

// Values chosen where a fault would show, for `decimals` places.
double awkwardValue(std::mt19937_64& random, int decimals) {
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<>(lo, hi)(random);
  };
  const double scale = std::pow(10.0, decimals);
  switch (std::uniform_int_distribution<>(0, 9)(random)) {
    case 0:  // a true tie in binary: an odd multiple of 2^-k
      return std::ldexp(static_cast<double>(2 * (random() % 100000) + 1),
                        -static_cast<int>(1 + random() % 20));
    case 1:  // a decimal tie, just below or above in binary
      return (std::floor(uniform(0, 1e6)) + 0.5) / scale;
    case 2:  // one ulp either side of a decimal tie
      return std::nextafter((std::floor(uniform(0, 1e6)) + 0.5) / scale,
                            random() % 2 ? INFINITY : 0.0);
    case 3:  // rounding that carries into a new digit
      return std::pow(10.0, static_cast<double>(random() % 12)) - uniform(0, 2) / scale;
    case 4:  // around the end of the quick range
      return std::nextafter(1e9, 1e9 + (random() % 3) - 1.0) * (random() % 2 ? 1 : -1);
    case 5: {  // any bit pattern at all
      const double any = std::bit_cast<double>(random());
      return any;
    }
    case 6:  // tiny and subnormal values
      return std::ldexp(uniform(-1, 1), -static_cast<int>(random() % 1080));
    case 7: {
      const double special[] = {0.0,
                                -0.0,
                                INFINITY,
                                -INFINITY,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::max(),
                                0.5,
                                1.0,
                                999999999.5};
      return special[random() % std::size(special)];
    }
    default:  // the plain magnitudes of a report, either sign
      return uniform(-1.0, 1.0) * std::pow(10.0, uniform(-4, 10));
  }
}

TEST(RealFieldsReference, SameBytesAsTheStandardConversion) {
  std::mt19937_64 random(20261212);
  std::string line;
  for (int n = 0; n < 1'000'000; ++n) {
    const int decimals = static_cast<int>(random() % 13);
    const int width =
        random() % 3 == 0 ? 0 : static_cast<int>(random() % 26 + (random() % 8 == 0 ? 50 : 0));
    const double value = awkwardValue(random, decimals);
    line.assign("\t");  // appending keeps what the line holds
    appendF(line, value, width, decimals);
    const std::string expected = "\t" + referenceF(value, width, decimals);
    if (line != expected) {
      FAIL() << "F" << width << "." << decimals << " of " << std::bit_cast<std::uint64_t>(value)
             << " (" << formatShortest(value) << "): " << line << " instead of " << expected;
    }
  }
}

// The numbers of messages: the same text as the C library's printf on this
// platform, whose conversions are exact; the replacements are used because
// other platforms' printf need not be.
TEST(MessageNumbersReference, SameTextAsPrintf) {
  std::mt19937_64 random(20261213);
  char expected[512];
  for (int n = 0; n < 300'000; ++n) {
    const int decimals = static_cast<int>(random() % 13);
    const double value = awkwardValue(random, decimals);
    std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
    if (formatFixed(value, decimals) != expected) {
      FAIL() << "%." << decimals << "f of " << std::bit_cast<std::uint64_t>(value) << ": "
             << formatFixed(value, decimals) << " instead of " << expected;
    }
    std::snprintf(expected, sizeof expected, "%+.*f", decimals, value);
    if (formatSignedFixed(value, decimals) != expected) {
      FAIL() << "%+." << decimals << "f of " << std::bit_cast<std::uint64_t>(value) << ": "
             << formatSignedFixed(value, decimals) << " instead of " << expected;
    }
    const int precision = static_cast<int>(random() % 18);
    std::snprintf(expected, sizeof expected, "%.*g", precision, value);
    if (formatGeneral(value, precision) != expected) {
      FAIL() << "%." << precision << "g of " << std::bit_cast<std::uint64_t>(value) << ": "
             << formatGeneral(value, precision) << " instead of " << expected;
    }
  }
}

// The signed form at the values where a sign is a question: zero of either
// sign, a negative value that rounds to zero, infinities and NaNs.
TEST(MessageNumbersReference, SignedSameTextAsPrintf) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  char expected[64];
  for (const double value : {0.0, -0.0, -0.0001, 0.0001, 2.5, -2.5, inf, -inf, nan, -nan}) {
    for (const int decimals : {0, 2, 3}) {
      std::snprintf(expected, sizeof expected, "%+.*f", decimals, value);
      EXPECT_EQ(formatSignedFixed(value, decimals), expected) << value << " at " << decimals;
    }
  }
}

}  // namespace
}  // namespace hdfe
