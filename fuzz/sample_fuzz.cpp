// The --sample option of hdfe-study over arbitrary bytes.
//
// Input layout: the whole input is one option, as typed after --sample.
//
// Checks: no crash or sanitizer report; a refusal is a FatalStop with a
// message; an accepted option names a key that holds a real, finite
// parameters (a standard deviation not below 0, bounds in order), and every
// value drawn from it is finite and, for a uniform law, within its bounds.

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "study/sampling.h"

namespace {

using hdfe::fuzz::finding;
using namespace hdfe::study;

void checkAccepted(const SampleAxis& axis) {
  if (axis.key == nullptr || axis.key->kind != KeyKind::Real) finding("a key without a real");
  hdfe::fuzz::requireFinite(axis.a, "first parameter");
  hdfe::fuzz::requireFinite(axis.b, "second parameter");
  if (axis.distribution == Distribution::Normal && axis.b < 0.0) finding("a negative deviation");
  if (axis.distribution == Distribution::Uniform && axis.b < axis.a) finding("bounds reversed");
  for (std::uint64_t variant = 0; variant < 16; ++variant) {
    VariantRandom random(variant * 7919, variant);
    const double value = draw(axis, random);
    // Parameters near the largest double can overflow; anything else is
    // finite.
    if (std::fabs(axis.a) < 1e300 && std::fabs(axis.b) < 1e300) {
      hdfe::fuzz::requireFinite(value, "drawn value");
    }
    if (axis.distribution == Distribution::Uniform && std::isfinite(value) &&
        (value < axis.a || value > axis.b)) {
      finding("a uniform value outside its bounds");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string option(hdfe::fuzz::bytesOf(data, size));
  SampleAxis axis;
  if (!hdfe::fuzz::acceptedBy("parseSample", [&] { axis = parseSample(option); })) return 0;
  checkAccepted(axis);
  return 0;
}
