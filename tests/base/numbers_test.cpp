// The system's own conversions between doubles and texts (base/numbers.h),
// which every platform builds from the same code, against the C++ library's
// std::to_chars and std::from_chars of this platform on millions of awkward
// values: random bit patterns (subnormals, the largest doubles), short
// decimals, whole numbers about 2^53 and powers of ten, and texts at the
// edges of rounding, overflow and underflow.

#include "base/numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/bits.h"

namespace hdfe {
namespace {

// Reference text from the C++ library: std::to_chars with no format gives the shortest text that
// reads back to the same double, and 64 characters hold any such text.
std::string libraryShortest(double value) {
  char text[64];
  return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

// writeShortest returns the end of what it wrote, so the string is taken from the buffer up to
// that pointer.
std::string ownShortest(double value) {
  char text[kShortestRoom];
  return {text, writeShortest(text, value)};
}

// 512 characters leave room for every fixed text the tests ask for: finite values below 1e30 with
// at most 20 decimals.
std::string libraryFixed(double value, int decimals) {
  char text[512];
  return {text,
          std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr};
}

// Unlike writeShortest, writeFixed is given the end of the buffer as well as its start.
std::string ownFixed(double value, int decimals) {
  char text[512];
  return {text, writeFixed(text, text + sizeof text, value, decimals)};
}

std::string libraryGeneral(double value, int precision) {
  char text[64];
  return {
      text,
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision).ptr};
}

// The own general form with the same precision, written into a buffer of the same size as the
// reference.
std::string ownGeneral(double value, int precision) {
  char text[64];
  return {text, writeGeneral(text, text + sizeof text, value, precision)};
}

// Awkward doubles: every kind, drawn from a fixed seed.
std::vector<double> awkwardDoubles(std::size_t count) {
  // A fixed seed gives the same values on every run, so a failure can be repeated from the bits it
  // reports.
  std::mt19937_64 random(20221014);
  // Hand-picked edges come first: both zeros, powers of ten where the shortest text may switch to
  // an exponent, 2^53 and the next double after it, the smallest subnormal, the largest and
  // smallest normal doubles, both infinities and a NaN.
  std::vector<double> values{0.0,
                             -0.0,
                             1.0,
                             0.1,
                             1e5,
                             1e15,
                             1e16,
                             1e21,
                             1e22,
                             1e23,
                             0x1p53,
                             0x1p53 + 2,
                             123456.0,
                             1e-5,
                             1e-4,
                             5e-324,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
  // Each power of ten from an underflowing 1e-325 to an overflowing 1e309 is added with its
  // neighbour toward zero, its neighbour away from zero and its negation: 635 exponents times 4
  // values.
  for (int e = -325; e <= 309; ++e) {
    const double p = std::pow(10.0, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p), -p});
  }
  // exponent scales the short decimals of case 1, digits sets the binary scale of case 2, and kind
  // picks one of the four cases with equal chance.
  std::uniform_int_distribution<int> digits(1, 17), exponent(-30, 30), kind(0, 3);
  while (values.size() < count) {
    switch (kind(random)) {
      case 0: {  // any bit pattern
        // All 64 random bits become the double, so NaNs, infinities and subnormals turn up as well
        // as ordinary values.
        values.push_back(__builtin_bit_cast(double, random()));
        break;
      }
      case 1: {  // a short decimal, as inputs and figures are
        // Up to nine decimal digits, scaled by a power of ten from 1e-30 to 1e30.
        const std::uint64_t mantissa = random() % 1000000000;
        values.push_back(static_cast<double>(mantissa) * std::pow(10.0, exponent(random)));
        break;
      }
      case 2: {  // a whole number about 2^53 .. 2^75
        // Shifting by 11 leaves at most 53 bits, so the integer is exact as a double; ldexp then
        // scales it by 2^2 to 2^18.
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), 1 + digits(random)));
        break;
      }
      default: {  // a value near a figure: km/l with a few decimals
        // For example 123456 % 200000 / 10000 gives 12.3456, and the added 1e-17 multiple moves it
        // a few ulps off that short decimal.
        values.push_back(static_cast<double>(random() % 200000) / 10000.0 +
                         static_cast<double>(random() % 1000) * 1e-17);
      }
    }
  }
  return values;
}

TEST(Numbers, ShortestTextsAreTheLibrarysOnMillionsOfDoubles) {
  std::size_t differing = 0;
  for (const double value : awkwardDoubles(2000000)) {
    const std::string expected = libraryShortest(value);
    const std::string own = ownShortest(value);
    // The counter only grows when the texts differ; only the first ten failures are reported, but
    // the total is checked at the end.
    if (own != expected && ++differing <= 10) {
      ADD_FAILURE() << "bits " << std::hex << doubleBits(value) << ": " << own << " instead of "
                    << expected;
    }
  }
  EXPECT_EQ(differing, 0U);
}

TEST(Numbers, FixedAndGeneralTextsAreTheLibrarysOnManyDoubles) {
  std::size_t differing = 0;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> decimals(0, 20), precision(0, 17);
  for (const double value : awkwardDoubles(600000)) {
    const int d = decimals(random);
    const int p = precision(random);
    // The fixed form is compared only for finite values below 1e30.
    if (std::isfinite(value) && std::fabs(value) < 1e30) {
      const std::string expected = libraryFixed(value, d);
      const std::string own = ownFixed(value, d);
      if (own != expected && ++differing <= 10) {
        ADD_FAILURE() << "fixed " << d << " of bits " << std::hex << doubleBits(value) << ": "
                      << own << " instead of " << expected;
      }
    }
    // The general form is compared for every value, non-finite ones included.
    const std::string expected = libraryGeneral(value, p);
    const std::string own = ownGeneral(value, p);
    if (own != expected && ++differing <= 10) {
      ADD_FAILURE() << "general " << p << " of bits " << std::hex << doubleBits(value) << ": "
                    << own << " instead of " << expected;
    }
  }
  EXPECT_EQ(differing, 0U);
}

// The read of a text: the same end, the same outcome and the same double.
void expectReadAsLibrary(std::string_view text, std::size_t& differing) {
  // Both results start at the same -7.0, so a read that fails and leaves its double unchanged must
  // do so in both.
  double expected = -7.0;
  const auto library = std::from_chars(text.data(), text.data() + text.size(), expected);
  double own = -7.0;
  const NumberRead read = readDouble(text.data(), text.data() + text.size(), own);
  // NaNs only have to be NaN on both sides; every other result must match bit for bit.
  const bool same =
      read.ptr == library.ptr && read.ec == library.ec &&
      (std::isnan(own) ? std::isnan(expected) : doubleBits(own) == doubleBits(expected));
  if (!same && ++differing <= 10) {
    ADD_FAILURE() << "'" << text << "': " << own << " (" << static_cast<int>(read.ec)
                  << ") instead of " << expected << " (" << static_cast<int>(library.ec) << ")";
  }
}

TEST(Numbers, ReadsAreTheLibrarysOnMillionsOfTexts) {
  std::size_t differing = 0;
  // Texts without digits, with unfinished exponents, exponents far past overflow or underflow, the
  // bounds around the smallest subnormal and the largest double, the spellings of infinity and
  // NaN, and forms the library reads only in part or not at all.
  for (const char* text : {"",
                           "-",
                           ".",
                           "-.",
                           "1",
                           "-0",
                           "0.0",
                           ".5",
                           "5.",
                           "1e",
                           "1e+",
                           "1e-400",
                           "-1e-400",
                           "1e400",
                           "-1e400",
                           "4e-320",
                           "2.4703282292062327e-324",
                           "2.4703282292062328e-324",
                           "1.7976931348623158e308",
                           "1.7976931348623159e308",
                           "0e999999",
                           "1e-999999999999",
                           "inf",
                           "-inf",
                           "Infinity",
                           "nan",
                           "NaN",
                           "nan(123)",
                           "0x1p3",
                           "+1",
                           " 1",
                           "1 ",
                           "1,5",
                           "1d5",
                           "00000000000000000000000000000001",
                           "9007199254740993",
                           "0.30000000000000004"}) {
    expectReadAsLibrary(text, differing);
  }
  // Every double's shortest text, and texts with many digits about halfway
  // between two doubles.
  std::mt19937_64 random(99);
  for (const double value : awkwardDoubles(1000000)) {
    expectReadAsLibrary(libraryShortest(value), differing);
    if (!std::isfinite(value)) continue;
    // 0 gives "0", which has no point, so one is added and it becomes "0." followed by the random
    // digits and "5000000001"; other values take the same digits in front of their exponent.
    std::string long_text = libraryGeneral(value, 17);
    const std::size_t e = long_text.find('e');
    long_text.insert(e == std::string::npos ? long_text.size() : e,
                     (long_text.find('.') == std::string::npos ? "." : "") +
                         std::to_string(random() % 100000000000ULL) + "5000000001");
    expectReadAsLibrary(long_text, differing);
  }
  // Every path above adds to the same counter, so one check covers the fixed texts and the
  // generated ones.
  EXPECT_EQ(differing, 0U);
}

}  // namespace
}  // namespace hdfe
