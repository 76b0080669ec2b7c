#include "report/fields.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

namespace hdfe {

namespace {

__extension__ typedef unsigned __int128 Wide;

void appendOverflow(std::string& line, int width) {
  line.append(static_cast<std::size_t>(width), '*');
}

// Appends `text` right-aligned in `width` characters, blanks on the left.
void appendRightAligned(std::string& line, std::string_view text, int width) {
  const auto wanted = static_cast<std::size_t>(width);
  if (text.size() < wanted) line.append(wanted - text.size(), ' ');
  line.append(text);
}

// Infinities and undefined values: they never fit a fixed-width field; the
// minimal-width field names them.
void appendNonFinite(std::string& line, double value, int width) {
  if (width > 0) {
    appendOverflow(line, width);
  } else if (std::isnan(value)) {
    line += "NaN";
  } else {
    line += std::signbit(value) ? "-Infinity" : "Infinity";
  }
}

// Enough for the widest finite double (309 integer digits), its point and
// the decimals the system uses; more decimals than this are not written.
constexpr int kMaxDecimals = 100;
constexpr std::size_t kDigitsCapacity =
    static_cast<std::size_t>(std::numeric_limits<double>::max_exponent10) + 3 + kMaxDecimals;

// The quick rounding covers the magnitudes and decimals of every report
// (speeds, torques, fuel rates): the rounded value times 10^decimals stays
// below 10^18 and fits 64 bits.
constexpr int kQuickDecimals = 9;
constexpr double kQuickLimit = 1e9;
constexpr std::uint64_t kPowersOfTen[kQuickDecimals + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// magnitude * 10^decimals rounded to the nearest integer, a tie to the even
// one, computed from the exact binary value: the mantissa times the power of
// ten is exact in 128 bits, and the binary exponent is a shift whose
// remainder decides the rounding.
std::uint64_t scaledRound(double magnitude, int decimals) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>(bits >> 52);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;  // subnormal (or zero)
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  // Below 10^9 every normal double has a negative exponent here.
  const Wide product = Wide{mantissa} * kPowersOfTen[decimals];
  const int shift = -exponent;
  if (shift >= 128) return 0;  // below 2^-44: far under one half
  const Wide quotient = product >> shift;
  const Wide remainder = product - (quotient << shift);
  const Wide half = Wide{1} << (shift - 1);
  const bool up = remainder > half || (remainder == half && (quotient & 1) != 0);
  return static_cast<std::uint64_t>(quotient) + (up ? 1 : 0);
}

// The digits of a magnitude rounded to `decimals`, as "integer.fraction"
// (no point without decimals), the integer part at least the digit 0.
// Returns the end of the text.
char* roundedDigits(char* first, char* last, double magnitude, int decimals) {
  if (decimals > kQuickDecimals || !(magnitude < kQuickLimit)) {
    // std::to_chars rounds the exact binary value correctly (a true halfway
    // case, such as 0.125 to two places, goes to the even digit) and never
    // looks at the locale.
    return std::to_chars(first, last, magnitude, std::chars_format::fixed, decimals).ptr;
  }
  const std::uint64_t scaled = scaledRound(magnitude, decimals);
  const std::uint64_t unit = kPowersOfTen[decimals];
  char* end = std::to_chars(first, last, scaled / unit).ptr;
  if (decimals == 0) return end;
  *end++ = '.';
  std::uint64_t fraction = scaled % unit;
  for (int k = decimals - 1; k >= 0; --k) {
    end[k] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return end + decimals;
}

}  // namespace

void appendI(std::string& line, std::int32_t value, int width) {
  // -2147483648 has 11 characters.
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  const std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
  if (width <= 0) {
    line.append(text);  // I0: minimal width
  } else if (text.size() > static_cast<std::size_t>(width)) {
    appendOverflow(line, width);
  } else {
    appendRightAligned(line, text, width);
  }
}

void appendF(std::string& line, double value, int width, int decimals) {
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  if (!std::isfinite(value)) {
    appendNonFinite(line, value, width);
    return;
  }
  char digits[kDigitsCapacity];
  const char* end = roundedDigits(digits, digits + sizeof digits, std::fabs(value), decimals);
  const std::string_view rounded(digits, static_cast<std::size_t>(end - digits));
  const std::size_t point = rounded.find('.');  // none when there are no decimals
  const std::string_view integerPart = rounded.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : rounded.substr(point + 1);

  // A negative value keeps its sign even when its digits round to zero
  // (-0.001 in two decimals reads -.00); a negative zero is no negative value
  // and reads .00.
  const bool negative = value < 0.0;
  const bool belowOne = integerPart == "0";
  // Below 1 the 0 before the point is optional, unless it would be the only
  // digit of the field (no decimals): a field always shows at least one digit.
  const bool zeroRequired = belowOne && decimals == 0;
  const bool showInteger = !belowOne || zeroRequired;
  const std::size_t length =
      (negative ? 1 : 0) + (showInteger ? integerPart.size() : 0) + 1 + fraction.size();

  if (width > 0 && length > static_cast<std::size_t>(width)) {
    appendOverflow(line, width);
    return;
  }
  // In a fixed-width field with room to spare, the optional 0 is written.
  const bool optionalZero =
      width > 0 && belowOne && !zeroRequired && length < static_cast<std::size_t>(width);
  const std::size_t shown = length + (optionalZero ? 1 : 0);
  if (width > 0) line.append(static_cast<std::size_t>(width) - shown, ' ');
  if (negative) line += '-';
  if (showInteger || optionalZero) line.append(integerPart);
  line += '.';
  line.append(fraction);
}

std::string formatI(std::int32_t value, int width) {
  std::string text;
  appendI(text, value, width);
  return text;
}

std::string formatF(double value, int width, int decimals) {
  std::string text;
  appendF(text, value, width, decimals);
  return text;
}

std::string formatShortest(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace hdfe
