// The --sample option of hdfe-study, and the --seed option of hdfe-study
// and hdfe-optimize, over arbitrary bytes.
//
// Input layout: the whole input is one option, as typed after --sample; the
// same bytes are also read as a --seed.
//
// Checks: no crash or sanitizer report; a refusal is a FatalStop with a
// message; an accepted option names a key that holds a real, finite
// parameters (a standard deviation not below 0, bounds in order), and every
// value drawn from it is finite, however wide the spread (a spread whose
// draws could overflow is refused), and for a uniform law within its
// bounds; an accepted seed is decimal digits alone, between blanks, whose
// value reads back as the same digits.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "study/sampling.h"

namespace {

using hdfe::fuzz::finding;
using namespace hdfe::study;

void checkAccepted(const SampleAxis& axis) {
  if (axis.key == nullptr || axis.key->kind != hdfe::ValueKind::Real)
    finding("a key without a real");
  hdfe::fuzz::requireFinite(axis.a, "first parameter");
  hdfe::fuzz::requireFinite(axis.b, "second parameter");
  if (axis.distribution == Distribution::Normal && axis.b < 0.0) finding("a negative deviation");
  if (axis.distribution == Distribution::Uniform && axis.b < axis.a) finding("bounds reversed");
  for (std::uint64_t variant = 0; variant < 16; ++variant) {
    VariantRandom random(variant * 7919, variant);
    const double value = draw(axis, random);
    hdfe::fuzz::requireFinite(value, "drawn value");
    if (axis.distribution == Distribution::Uniform && (value < axis.a || value > axis.b)) {
      finding("a uniform value outside its bounds");
    }
  }
  // The extremes a draw can reach: a uniform draw at either bound, a normal
  // one 12.01 deviations out (the farthest the generator goes).
  if (axis.distribution == Distribution::Uniform) {
    hdfe::fuzz::requireFinite(axis.a + (axis.b - axis.a) * 0x1.fffffffffffffp-1, "widest draw");
  } else {
    hdfe::fuzz::requireFinite(axis.a + axis.b * 12.007, "farthest draw");
    hdfe::fuzz::requireFinite(axis.a - axis.b * 12.007, "farthest draw");
  }
}

// An accepted seed is its digits: nothing wrapped, saturated or rounded.
void checkSeed(std::string_view text) {
  std::uint64_t seed = 0;
  if (!hdfe::fuzz::acceptedBy("parseSeed", [&] { seed = parseSeed(text); })) return;
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t");
  std::string_view digits = text.substr(first, last - first + 1);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  if (std::to_string(seed) != digits) finding("a seed that is not its digits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string option(hdfe::fuzz::bytesOf(data, size));
  checkSeed(option);
  SampleAxis axis;
  if (!hdfe::fuzz::acceptedBy("parseSample", [&] { axis = parseSample(option); })) return 0;
  checkAccepted(axis);
  return 0;
}
