#pragma once
// Random variants that are the same on every platform and for every number of
// threads: each variant draws from its own generator, seeded from the study's
// seed and the variant's position, with a fixed algorithm (SplitMix64 for
// the bits, the polar method for normal values, a logarithm of our own), so
// no value depends on a standard library's distributions or math functions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "study/keys.h"

namespace hdfe::study {

// The random bits of one variant.
class VariantRandom {
 public:
  VariantRandom(std::uint64_t seed, std::uint64_t variant);
  std::uint64_t bits();
  double uniform();  // in [0, 1), 53 random bits
  double normal();   // standard normal

 private:
  std::uint64_t state_;
};

// The natural logarithm of a positive finite x, by a fixed algorithm of
// basic arithmetic: x = m 2^e with m in [sqrt(1/2), sqrt(2)), ln m from the
// series of atanh, e ln 2 in two parts. Within a few units in the last place
// of the library's logarithm, and the same digits everywhere.
double fixedLog(double x);

enum class Distribution { Normal, Uniform };

// One --sample option: KEY=normal(MEAN,SD) or KEY=uniform(LO,HI).
struct SampleAxis {
  const StudyKey* key = nullptr;
  Distribution distribution = Distribution::Normal;
  double a = 0.0;    // MEAN or LO
  double b = 0.0;    // SD or HI
  std::string text;  // as typed
};

// Reads one --sample option; a refusal throws FatalStop naming it.
SampleAxis parseSample(std::string_view option);

// The --seed option of a tool, as typed: a whole number from 0 to 2^64 - 1
// in decimal digits. Anything else (a sign, an exponent, a number beyond the
// range) throws FatalStop naming the option and the range, rather than
// wrapping or saturating into another seed's run.
std::uint64_t parseSeed(std::string_view text);

// A value of the axis from the variant's generator.
double draw(const SampleAxis& axis, VariantRandom& random);

// The p-th percentile (0..100) of sorted values, linear between the two
// nearest ranks: position (n - 1) p / 100 from the smallest.
double percentile(const std::vector<double>& sorted, double p);

}  // namespace hdfe::study
