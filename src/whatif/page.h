#pragma once
// The what-if page of hdfe-report: one self-contained HTML file carrying
// the vehicle's input files and the evaluation compiled to WebAssembly,
// with a slider for each continuous study key, selects for the category and
// idle stop, and the base and the variant side by side.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/file_values.h"
#include "whatif/session.h"

namespace hdfe::whatif {

// A slider: the values LO + k * STEP up to HI, as texts with the decimals
// of LO and STEP. `key` is a study key, or main_ratio_N / sub_ratio_N for
// one gear ratio of the list (N from 1).
struct Slider {
  std::string key;
  double lo = 0.0;
  double hi = 0.0;
  double step = 0.0;
};

// The keys that get a slider, in page order, for a vehicle with these
// numbers of main and sub ratios.
std::vector<std::string> sliderKeys(std::size_t mainRatios, std::size_t subRatios);

// Each slider key's default range around the base vehicle's value: a share
// of it on either side in round steps (a base of 0 gets a range from 0).
std::vector<Slider> defaultSliders(const study::BaseFiles& base);

// Reads --what-if-range KEY=LO:HI:STEP into the slider of KEY among
// `sliders`; returns an empty text, or why it is refused.
std::string applyRange(std::string_view option, std::vector<Slider>& sliders);

// The vehicle as the page carries it: every file the base reads, the
// specification under its own file name.
CarriedVehicle carriedVehicle(const study::BaseFiles& base);

// The whole page. `module` is the evaluation's JavaScript (with the
// WebAssembly inside).
std::string whatIfPage(const study::BaseFiles& base, const std::vector<Slider>& sliders,
                       std::string_view module);

}  // namespace hdfe::whatif
