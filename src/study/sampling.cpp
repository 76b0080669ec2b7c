#include "study/sampling.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "base/failure.h"
#include "study/expression_text.h"

namespace hdfe::study {
namespace {

// SplitMix64: a 64-bit state stepped by a fixed odd constant, each output
// a bijective mix of the state.
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// ln 2 in a high part with trailing zero bits (e ln2_hi is exact for any
// exponent of a double) and the rest.
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kSqrtHalf = 0.70710678118654752440;

// The farthest a normal value of VariantRandom::normal lies from 0: the
// point (u, v) lies on a grid of step 2^-52, so s = u^2 + v^2 is at least
// 2^-104 and |u| at most sqrt(s), which bounds the value by
// sqrt(-2 ln 2^-104) = 12.007 standard deviations.
constexpr double kWidestNormal = 12.01;

[[noreturn]] void refuseSample(std::string_view option, const std::string& why) {
  throw FatalStop(Channel::Err, {"--sample " + std::string(option) + ": " + why});
}

}  // namespace

VariantRandom::VariantRandom(std::uint64_t seed, std::uint64_t variant)
    : state_(mix(mix(seed) + variant * kGolden)) {}

std::uint64_t VariantRandom::bits() {
  state_ += kGolden;
  return mix(state_);
}

double VariantRandom::uniform() { return static_cast<double>(bits() >> 11) * 0x1.0p-53; }

// The polar method: a point drawn uniformly in the unit disc gives a normal
// value from a square root and one logarithm (the second value it gives is
// not kept, so each draw takes its own points).
double VariantRandom::normal() {
  for (;;) {
    const double u = 2.0 * uniform() - 1.0;
    const double v = 2.0 * uniform() - 1.0;
    const double s = u * u + v * v;
    if (s >= 1.0 || s == 0.0) continue;
    return u * std::sqrt(-2.0 * fixedLog(s) / s);
  }
}

double fixedLog(double x) {
  if (!(x > 0.0) || std::isinf(x)) return x == 0.0 ? -HUGE_VAL : (x > 0.0 ? x : NAN);
  int exponent = 0;
  double m = std::frexp(x, &exponent);  // exact: x = m 2^exponent, m in [0.5, 1)
  if (m < kSqrtHalf) {
    m = m * 2.0;
    exponent = exponent - 1;
  }
  // ln m = 2 atanh(t) = 2 (t + t^3/3 + t^5/5 + ...), |t| < 0.172: twelve
  // terms reach below a unit in the last place.
  const double t = (m - 1.0) / (m + 1.0);
  const double t2 = t * t;
  double series = 1.0 / 25.0;
  for (int k = 11; k >= 0; --k) series = 1.0 / (2 * k + 1) + t2 * series;
  const double lnM = 2.0 * t * series;
  const double e = exponent;
  return e * kLn2High + (e * kLn2Low + lnM);
}

SampleAxis parseSample(std::string_view option) {
  SampleAxis axis;
  axis.text = std::string(option);
  const std::size_t equals = option.find('=');
  if (equals == std::string_view::npos)
    refuseSample(option, "expected KEY=normal(MEAN,SD) or KEY=uniform(LO,HI)");
  const std::string name(trimmed(option.substr(0, equals)));
  axis.key = findKey(name);
  if (axis.key == nullptr)
    refuseSample(option, "unknown key '" + name + "' (hdfe-study --keys lists the keys)");
  if (axis.key->kind != ValueKind::Real) {
    refuseSample(option, name + " does not hold a real number; --sample draws reals");
  }
  const std::string_view law = trimmed(option.substr(equals + 1));
  const std::size_t open = law.find('(');
  if (open == std::string_view::npos || law.back() != ')') {
    refuseSample(option, "expected normal(MEAN,SD) or uniform(LO,HI) after the =");
  }
  const std::string_view kind = trimmed(law.substr(0, open));
  if (kind == "normal") {
    axis.distribution = Distribution::Normal;
  } else if (kind == "uniform") {
    axis.distribution = Distribution::Uniform;
  } else {
    refuseSample(option, "'" + std::string(kind) + "' is not a distribution (normal or uniform)");
  }
  const std::string_view inside = law.substr(open + 1, law.size() - open - 2);
  const std::size_t comma = inside.find(',');
  if (comma == std::string_view::npos || inside.find(',', comma + 1) != std::string_view::npos) {
    refuseSample(option, std::string(kind) +
                             " takes two numbers separated by a comma (decimals with a point)");
  }
  const std::string_view first = inside.substr(0, comma);
  const std::string_view second = inside.substr(comma + 1);
  if (!parseReal(trimmed(first), axis.a))
    refuseSample(option, "'" + std::string(trimmed(first)) + "' is not a number");
  if (!parseReal(trimmed(second), axis.b))
    refuseSample(option, "'" + std::string(trimmed(second)) + "' is not a number");
  if (axis.distribution == Distribution::Normal && axis.b < 0.0) {
    refuseSample(option, "the standard deviation is negative");
  }
  if (axis.distribution == Distribution::Uniform && axis.b < axis.a) {
    refuseSample(option, "the upper bound lies below the lower bound");
  }
  // A draw is the mean plus up to 12 standard deviations, or the lower bound
  // plus a share of the width: both must stay numbers.
  if (axis.distribution == Distribution::Normal &&
      !std::isfinite(std::fabs(axis.a) + axis.b * kWidestNormal)) {
    refuseSample(option,
                 "the spread is too wide: a draw 12 standard deviations from the mean would "
                 "exceed the largest number");
  }
  if (axis.distribution == Distribution::Uniform && !std::isfinite(axis.b - axis.a)) {
    refuseSample(option,
                 "the bounds are too far apart: their difference exceeds the largest number");
  }
  return axis;
}

std::uint64_t parseSeed(std::string_view text) {
  const std::string_view digits = trimmed(text);
  std::uint64_t seed = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, seed);
  // from_chars reads no sign, so "-1" and "+1" stop at once.
  if (digits.empty() || error != std::errc() || stop != end) {
    throw FatalStop(Channel::Err, {"--seed " + std::string(text) +
                                   ": a seed is a whole number from 0 to 18446744073709551615"});
  }
  return seed;
}

double draw(const SampleAxis& axis, VariantRandom& random) {
  if (axis.distribution == Distribution::Normal) return axis.a + axis.b * random.normal();
  // Rounding could carry a draw just past the upper bound; it stays inside.
  return std::min(axis.b, axis.a + (axis.b - axis.a) * random.uniform());
}

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return NAN;
  const double position = static_cast<double>(sorted.size() - 1) * p / 100.0;
  const auto below = static_cast<std::size_t>(position);
  if (below + 1 >= sorted.size()) return sorted.back();
  const double fraction = position - static_cast<double>(below);
  return sorted[below] + fraction * (sorted[below + 1] - sorted[below]);
}

}  // namespace hdfe::study
