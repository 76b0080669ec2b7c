#pragma once
// Elementary functions computed by the system itself, correctly rounded, so
// that no figure depends on the math library of the platform the executable
// was built for (their results differ between platforms in the last bit).
// Every step is an IEEE addition, subtraction, multiplication or division of
// doubles, exact and the same on every platform and at compile time; the
// values are carried as unevaluated sums of two doubles (about 106 bits) and
// rounded to the nearest double once, at the end. Slow beside a math
// library: hot paths take values computed while compiling (the sines of the
// built-in cycles' grades).

#include <array>
#include <cstddef>
#include <limits>

namespace hdfe {
inline namespace base {
namespace exact {

// hi + lo with |lo| at most half an ulp of hi.
struct Wide {
  double hi = 0.0;
  double lo = 0.0;
};

constexpr Wide twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

constexpr Wide quickTwoSum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}

// a as two halves of 26 bits each, whose products are exact.
constexpr Wide split(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double hi = c - (c - a);
  return {hi, a - hi};
}

constexpr Wide twoProduct(double a, double b) {
  const double p = a * b;
  const Wide x = split(a);
  const Wide y = split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr Wide add(Wide a, Wide b) {
  Wide s = twoSum(a.hi, b.hi);
  const Wide t = twoSum(a.lo, b.lo);
  s = quickTwoSum(s.hi, s.lo + t.hi);
  return quickTwoSum(s.hi, s.lo + t.lo);
}

constexpr Wide negate(Wide a) { return {-a.hi, -a.lo}; }

constexpr Wide multiply(Wide a, Wide b) {
  const Wide p = twoProduct(a.hi, b.hi);
  return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// Three quotient digits, each the remainder's high part over b's.
constexpr Wide divide(Wide a, Wide b) {
  const double q1 = a.hi / b.hi;
  Wide r = add(a, negate(multiply({q1, 0.0}, b)));
  const double q2 = r.hi / b.hi;
  r = add(r, negate(multiply({q2, 0.0}, b)));
  const double q3 = r.hi / b.hi;
  return add(quickTwoSum(q1, q2), {q3, 0.0});
}

// pi / 2 and pi / 4 to about 107 bits.
inline constexpr Wide kHalfPi{1.5707963267948966, 6.123233995736766e-17};
inline constexpr Wide kQuarterPi{0.7853981633974483, 3.061616997868383e-17};

// (-1)^n / (2n + 1), the coefficients of the arc tangent's series.
constexpr std::array<Wide, 64> atanCoefficients() {
  std::array<Wide, 64> table{};
  for (std::size_t n = 0; n < table.size(); ++n) {
    table[n] = divide({n % 2 == 0 ? 1.0 : -1.0, 0.0}, {2.0 * static_cast<double>(n) + 1.0, 0.0});
  }
  return table;
}
inline constexpr std::array<Wide, 64> kAtanCoefficients = atanCoefficients();

// The sum over n < terms of (-1)^n t^(2n) / (2n + 1), by Horner's rule:
// atan(t) / t.
constexpr Wide atanSeriesOverT(Wide t, std::size_t terms) {
  const Wide t2 = multiply(t, t);
  Wide sum{};
  for (std::size_t n = terms; n-- > 0;) sum = add(multiply(sum, t2), kAtanCoefficients[n]);
  return sum;
}

// atan(j / 8) for j = 0..8: directly for j <= 4 (the series in (j/8)^2 <= 1/4,
// 64 terms), otherwise as pi/4 - atan((8 - j) / (8 + j)).
constexpr std::array<Wide, 9> atanOfEighths() {
  std::array<Wide, 9> table{};
  for (int j = 1; j <= 8; ++j) {
    if (j <= 4) {
      const Wide t{j / 8.0, 0.0};
      table[static_cast<std::size_t>(j)] = multiply(t, atanSeriesOverT(t, 64));
    } else {
      const Wide t = divide({8.0 - j, 0.0}, {8.0 + j, 0.0});
      table[static_cast<std::size_t>(j)] =
          add(kQuarterPi, negate(multiply(t, atanSeriesOverT(t, 64))));
    }
  }
  return table;
}
inline constexpr std::array<Wide, 9> kAtanOfEighths = atanOfEighths();

// atan(y) for 0 <= y <= 1: atan(c) + atan((y - c) / (1 + c y)) with c the
// nearest eighth, so the series runs in a square of at most 1/256.
constexpr Wide atanUpToOne(Wide y) {
  const int j = static_cast<int>(y.hi * 8.0 + 0.5);
  const double c = j / 8.0;
  // y.hi - c is exact: y.hi lies within a factor of two of c (or c is 0).
  const Wide numerator = add({y.hi - c, 0.0}, {y.lo, 0.0});
  const Wide denominator = add({1.0, 0.0}, multiply({c, 0.0}, y));
  const Wide t = divide(numerator, denominator);
  return add(kAtanOfEighths[static_cast<std::size_t>(j)], multiply(t, atanSeriesOverT(t, 15)));
}

// The arc tangent, correctly rounded (up to cases closer to a rounding
// boundary than about 2^-100 relative, which no test has met).
constexpr double atan(double x) {
  if (x != x) return x;  // NaN
  if (x < 0.0) return -atan(-x);
  if (x == 0.0) return x;
  // Beyond 2^60, pi/2 - 1/x rounds to the double nearest pi/2.
  if (x >= 0x1p60) return kHalfPi.hi;
  if (x <= 1.0) {
    const Wide r = atanUpToOne({x, 0.0});
    return r.hi + r.lo;
  }
  const Wide r = add(kHalfPi, negate(atanUpToOne(divide({1.0, 0.0}, {x, 0.0}))));
  return r.hi + r.lo;
}

// (-1)^n / (2n + 1)!, the coefficients of the sine's series to the term of
// x^41, each from the one before.
constexpr std::array<Wide, 21> sineCoefficients() {
  std::array<Wide, 21> table{};
  table[0] = {1.0, 0.0};
  for (std::size_t n = 1; n < table.size(); ++n) {
    const double k = 2.0 * static_cast<double>(n);
    table[n] = negate(divide(table[n - 1], {k * (k + 1.0), 0.0}));
  }
  return table;
}
inline constexpr std::array<Wide, 21> kSineCoefficients = sineCoefficients();

// The sine for |x| <= pi/2 (the angles of slopes), correctly rounded as atan
// is.
constexpr double sinOfAngle(double x) {
  if (x != x || x == 0.0) return x;
  if (x < 0.0) return -sinOfAngle(-x);
  const Wide x2 = twoProduct(x, x);
  Wide sum{};
  for (std::size_t n = kSineCoefficients.size(); n-- > 0;) {
    sum = add(multiply(sum, x2), kSineCoefficients[n]);
  }
  const Wide r = multiply({x, 0.0}, sum);
  return r.hi + r.lo;
}

// sin(atan(slope)), each function rounded as a math library rounds it: the
// sine of the angle of a road rising `slope` per unit of run.
constexpr double sinOfAtan(double slope) { return sinOfAngle(atan(slope)); }

}  // namespace exact
}  // namespace base
}  // namespace hdfe
