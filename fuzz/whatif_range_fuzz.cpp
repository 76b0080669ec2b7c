// The --what-if-range option of hdfe-report over arbitrary bytes.
//
// Input layout: the whole input is one option value, as typed after
// --what-if-range.
//
// Checks: no crash or sanitizer report; a refusal says why and leaves every
// slider as it was; an accepted range is of a slider there is, with finite
// bounds, LO below HI, a positive step and at most 100,000 steps, and
// changes that slider alone.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "whatif/page.h"

namespace {

using hdfe::fuzz::finding;
using hdfe::whatif::Slider;

std::vector<Slider> sliders() {
  std::vector<Slider> made;
  for (const std::string& key : hdfe::whatif::sliderKeys(6, 2))
    made.push_back({key, 0.0, 1.0, 0.5});
  return made;
}

bool same(const Slider& a, const Slider& b) {
  return a.key == b.key && a.lo == b.lo && a.hi == b.hi && a.step == b.step;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Slider> before = sliders();
  std::vector<Slider> after = before;
  const std::string problem = hdfe::whatif::applyRange(hdfe::fuzz::bytesOf(data, size), after);
  std::size_t changed = 0;
  for (std::size_t s = 0; s < after.size(); ++s) {
    if (same(after[s], before[s])) continue;
    ++changed;
    const Slider& slider = after[s];
    if (!problem.empty()) finding("a refused range changed " + slider.key + ": " + problem);
    if (!std::isfinite(slider.lo) || !std::isfinite(slider.hi) || !std::isfinite(slider.step)) {
      finding("an accepted range of " + slider.key + " is not finite");
    }
    if (!(slider.lo < slider.hi) || !(slider.step > 0.0) ||
        (slider.hi - slider.lo) / slider.step > 100000.0) {
      finding("an accepted range of " + slider.key + " is no range of at most 100,000 steps");
    }
  }
  if (changed > 1) finding("one range changed several sliders");
  return 0;
}
