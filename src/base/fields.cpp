#include "base/fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>

#include "base/bits.h"
#include "base/numbers.h"

namespace hdfe {
inline namespace base {

namespace {

__extension__ typedef unsigned __int128 Wide;

char* putRepeated(char* out, char c, std::size_t count) {
  std::memset(out, c, count);
  return out + count;
}

char* putText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Infinities and undefined values: they never fit a fixed-width field; the
// minimal-width field names them.
char* putNonFinite(char* out, double value, int width) {
  if (width > 0) return putRepeated(out, '*', static_cast<std::size_t>(width));
  if (std::isnan(value)) return putText(out, "NaN");
  return putText(out, std::signbit(value) ? "-Infinity" : "Infinity");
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

constexpr double kPowersOfTenAsDoubles[kQuickDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4,
                                                              1e5, 1e6, 1e7, 1e8, 1e9};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// magnitude * 10^decimals rounded to the nearest integer, a tie to the even
// one, computed from the exact binary value: the mantissa times the power of
// ten is exact in 128 bits, and the binary exponent is a shift whose
// remainder decides the rounding.
std::uint64_t scaledRound(double magnitude, int decimals) {
  const auto bits = doubleBits(magnitude);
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

// The same rounding from one multiplication in doubles, where that is
// provably enough: the product lies within half an ulp (below
// product * 2^-52) of the exact one, so when its fraction is farther than
// that from one half, the exact value rounds the same way. Near a half (true
// ties included) and for products of 2^51 and more, the exact method decides.
std::uint64_t scaledRoundQuick(double magnitude, int decimals) {
  const double product = magnitude * kPowersOfTenAsDoubles[decimals];
  const auto whole = static_cast<std::uint64_t>(product);
  // Exact: whole and product are within a factor of two (or whole is 0).
  const double fraction = product - static_cast<double>(whole);
  if (std::fabs(fraction - 0.5) > product * 0x1p-52) return whole + (fraction > 0.5 ? 1 : 0);
  return scaledRound(magnitude, decimals);
}

// The quick range: every field of the reports (speeds, torques, fuel rates).
bool quick(double magnitude, int decimals) {
  return decimals <= kQuickDecimals && magnitude < kQuickLimit;
}

// Integer parts and fractions of the quick range are below 10^9 and fit 32
// bits, where dividing by 100 costs fewer instructions than in 64.
std::size_t digitCount(std::uint32_t n) {
  std::size_t count = 1;
  while (n >= 100) {
    n /= 100;
    count += 2;
  }
  return n >= 10 ? count + 1 : count;
}

// Writes the `Count` decimal digits of n (leading zeros included) so that
// they end at `end`, two at a time; unrolled, as every field has few digits.
template <std::size_t Count>
void putDigitsBefore(char* end, std::uint32_t n) {
  for (std::size_t k = 0; k + 2 <= Count; k += 2) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if constexpr (Count % 2 == 1) end[-1] = static_cast<char>('0' + n % 10);
}

// The same for a count known only at run time: at most 10 digits in 32 bits.
[[gnu::always_inline]] inline void putDigitsBefore(char* end, std::uint32_t n, std::size_t count) {
  switch (count) {
    case 0:
      return;
    case 1:
      return putDigitsBefore<1>(end, n);
    case 2:
      return putDigitsBefore<2>(end, n);
    case 3:
      return putDigitsBefore<3>(end, n);
    case 4:
      return putDigitsBefore<4>(end, n);
    case 5:
      return putDigitsBefore<5>(end, n);
    case 6:
      return putDigitsBefore<6>(end, n);
    case 7:
      return putDigitsBefore<7>(end, n);
    case 8:
      return putDigitsBefore<8>(end, n);
    case 9:
      return putDigitsBefore<9>(end, n);
    default:
      return putDigitsBefore<10>(end, n);
  }
}

// Where the parts of a real field go once its rounded digits are known.
struct RealLayout {
  bool overflow = false;  // w asterisks instead
  std::size_t blanks = 0;
  bool integer = false;  // the integer digits are written (a lone 0 below 1)
};

// The layout rules of Fw.d and F0.d (width 0), for a value whose rounded
// integer part has integerSize digits (the single digit 0 below 1).
RealLayout layOut(bool negative, bool belowOne, std::size_t integerSize, int decimals, int width) {
  // Below 1 the 0 before the point is optional, unless it would be the only
  // digit of the field (no decimals): a field always shows at least one digit.
  const bool zeroRequired = belowOne && decimals == 0;
  const bool showInteger = !belowOne || zeroRequired;
  const std::size_t length =
      (negative ? 1 : 0) + (showInteger ? integerSize : 0) + 1 + static_cast<std::size_t>(decimals);
  RealLayout layout;
  if (width <= 0) {
    layout.integer = showInteger;
    return layout;
  }
  const auto wanted = static_cast<std::size_t>(width);
  if (length > wanted) {
    layout.overflow = true;
    return layout;
  }
  // In a fixed-width field with room to spare, the optional 0 is written.
  const bool optionalZero = belowOne && !zeroRequired && length < wanted;
  layout.integer = showInteger || optionalZero;
  layout.blanks = wanted - length - (optionalZero ? 1 : 0);
  return layout;
}

// The minimal-width field (width 0) in the quick range, the trace's every
// real field: no blanks, never asterisks, and the 0 before the point only
// where it would be the field's only digit.
char* putMinimalQuickF(char* out, bool negative, std::uint64_t scaled, int decimals) {
  const std::uint64_t unit = kPowersOfTen[decimals];
  const auto integer = static_cast<std::uint32_t>(scaled / unit);
  const auto fraction = static_cast<std::uint32_t>(scaled - integer * unit);
  if (negative) *out++ = '-';
  if (integer != 0 || decimals == 0) {
    const std::size_t integerSize = digitCount(integer);
    out += integerSize;
    putDigitsBefore(out, integer, integerSize);
  }
  *out++ = '.';
  const auto fractionSize = static_cast<std::size_t>(decimals);
  putDigitsBefore(out + fractionSize, fraction, fractionSize);
  return out + fractionSize;
}

// A field in the quick range: the digits are computed straight into place.
char* putQuickF(char* out, double value, double magnitude, int width, int decimals) {
  const std::uint64_t scaled = scaledRoundQuick(magnitude, decimals);
  if (width <= 0) return putMinimalQuickF(out, value < 0.0, scaled, decimals);
  const std::uint64_t unit = kPowersOfTen[decimals];
  const auto integer = static_cast<std::uint32_t>(scaled / unit);
  const std::size_t integerSize = digitCount(integer);
  const RealLayout layout = layOut(value < 0.0, integer == 0, integerSize, decimals, width);
  if (layout.overflow) return putRepeated(out, '*', static_cast<std::size_t>(width));
  if (layout.blanks > 0) out = putRepeated(out, ' ', layout.blanks);
  if (value < 0.0) *out++ = '-';
  if (layout.integer) {
    out += integerSize;
    putDigitsBefore(out, integer, integerSize);
  }
  *out++ = '.';
  const auto fractionSize = static_cast<std::size_t>(decimals);
  putDigitsBefore(out + fractionSize, static_cast<std::uint32_t>(scaled % unit), fractionSize);
  return out + fractionSize;
}

// Copies of a few characters at most, in the fields of any report: a plain
// loop costs less than a library call.
char* copyChars(char* out, const char* from, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) out[k] = from[k];
  return out + count;
}

char* putWideF(char* out, double value, double magnitude, int width, int decimals);

}  // namespace

char* putI(char* out, std::int32_t value, int width) {
  if (width <= 0 && value >= 0) {  // the trace's seconds and gears
    const auto n = static_cast<std::uint32_t>(value);
    const std::size_t size = digitCount(n);
    putDigitsBefore(out + size, n, size);
    return out + size;
  }
  // -2147483648 has 11 characters.
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  const std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
  if (width <= 0) return copyChars(out, text.data(), text.size());  // I0: minimal width
  const auto wanted = static_cast<std::size_t>(width);
  if (text.size() > wanted) return putRepeated(out, '*', wanted);
  return copyChars(putRepeated(out, ' ', wanted - text.size()), text.data(), text.size());
}

char* putF(char* out, double value, int width, int decimals) {
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  if (!std::isfinite(value)) return putNonFinite(out, value, width);
  // A negative value keeps its sign even when its digits round to zero
  // (-0.001 in two decimals reads -.00); a negative zero is no negative value
  // and reads .00.
  const double magnitude = std::fabs(value);
  if (quick(magnitude, decimals)) return putQuickF(out, value, magnitude, width, decimals);
  return putWideF(out, value, magnitude, width, decimals);
}

namespace {

// Any other finite field. Kept out of line: its digit buffer would otherwise
// make every quick field pay for a large stack frame.
[[gnu::noinline]] char* putWideF(char* out, double value, double magnitude, int width,
                                 int decimals) {
  // The conversion rounds the exact binary value correctly (a true halfway
  // case, such as 0.125 to two places, goes to the even digit) and never
  // looks at the locale. Its text reads "integer.fraction", without the
  // point when there are no decimals.
  char digits[kDigitsCapacity];
  const char* end = writeFixed(digits, digits + sizeof digits, magnitude, decimals);
  const auto fractionSize = static_cast<std::size_t>(decimals);
  const auto total = static_cast<std::size_t>(end - digits);
  const std::size_t integerSize = decimals == 0 ? total : total - fractionSize - 1;
  const bool belowOne = integerSize == 1 && digits[0] == '0';
  const RealLayout layout = layOut(value < 0.0, belowOne, integerSize, decimals, width);
  if (layout.overflow) return putRepeated(out, '*', static_cast<std::size_t>(width));
  if (layout.blanks > 0) out = putRepeated(out, ' ', layout.blanks);
  if (value < 0.0) *out++ = '-';
  if (layout.integer) out = copyChars(out, digits, integerSize);
  *out++ = '.';
  return copyChars(out, end - fractionSize, fractionSize);
}

}  // namespace

void appendI(std::string& line, std::int32_t value, int width) {
  if (width <= 64) {  // the fields of every report: formatted on the stack
    char field[64];
    const char* end = putI(field, value, width);
    line.append(field, static_cast<std::size_t>(end - field));
    return;
  }
  const std::size_t size = line.size();
  line.resize(size + fieldRoom(width));
  line.resize(static_cast<std::size_t>(putI(line.data() + size, value, width) - line.data()));
}

void appendF(std::string& line, double value, int width, int decimals) {
  if (width <= 64) {  // the fields of every report: formatted on the stack
    char field[kMinimalFieldRoom];
    const char* end = putF(field, value, width, decimals);
    line.append(field, static_cast<std::size_t>(end - field));
    return;
  }
  const std::size_t size = line.size();
  line.resize(size + fieldRoom(width));
  line.resize(
      static_cast<std::size_t>(putF(line.data() + size, value, width, decimals) - line.data()));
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
  char text[kShortestRoom];
  return std::string(text, writeShortest(text, value));
}

std::string formatFixed(double value, int decimals) {
  char text[kMinimalFieldRoom];
  return std::string(
      text, writeFixed(text, text + sizeof text, value, std::clamp(decimals, 0, kMaxDecimals)));
}

std::string formatSignedFixed(double value, int decimals) {
  std::string text = formatFixed(value, decimals);
  return text.front() == '-' ? text : "+" + text;
}

std::string formatGeneral(double value, int precision) {
  // At most 17 significant digits tell doubles apart; more only add the
  // exact binary value's tail, which no message needs.
  char text[64];
  return std::string(text,
                     writeGeneral(text, text + sizeof text, value, std::clamp(precision, 0, 17)));
}

}  // namespace base
}  // namespace hdfe
