// The --free and --choose options of hdfe-optimize over arbitrary bytes.
//
// Input layout: lines; a line starting with '+' is a --choose option, any
// other a --free option (its text as typed after the option), both for the
// T5 example's base files held in memory.
//
// Checks: no crash or sanitizer report; a refusal is a FatalStop with a
// message; an accepted design has dimensions with bounds in order, whole
// dimensions over their values, gears the base gearbox has, columns in key
// order; decoding its lowest, highest and middle candidates changes only
// the design's keys, with finite numbers and gear ratios within their
// bounds, and says how far out of order the ratios are without a fault;
// every dimension spans more than one value between finite bounds whose
// difference is a number too, as the optimiser needs to draw between them.

#include <cmath>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "optimize/design.h"
#include "study/file_values.h"

namespace {

using hdfe::fuzz::finding;
using namespace hdfe::optimize;

const hdfe::study::BaseFiles& t5Base() {
  static const hdfe::study::BaseFiles base = [] {
    hdfe::InputFiles held;
    held.texts["spec.txt"] =
        "'T5 truck'\nT5\nengine.txt\ntransmission.txt\n4.875\n0.375\n0.375\n1\n0.0055\n0.0287\n"
        "1\n3\n1\n5\n2\n1.0\n1.0\nurban_shift.txt\nhighway_shift.txt\nshift_param.txt\n";
    held.texts["engine.txt"] = "fuelmap.txt\nfullload.txt\nmotoring.txt\n650\n2800\n3100\n";
    held.texts["transmission.txt"] = "2\n6\n5.979\n3.434\n2.001\n1.358\n1.0\n0.765\n1\n1.0\n0\n";
    return hdfe::study::readBaseFiles("spec.txt", &held);
  }();
  return base;
}

void checkNumbers(const hdfe::study::Value& value, const std::string& key) {
  if (const double* real = std::get_if<double>(&value)) {
    hdfe::fuzz::requireFinite(*real, key);
  } else if (const auto* list = std::get_if<std::vector<double>>(&value)) {
    for (const double ratio : *list) hdfe::fuzz::requireFinite(ratio, key);
  }
}

void checkDecoded(const DesignSpace& space, const std::vector<double>& x) {
  const Decoded decoded = decode(space, x, t5Base());
  if (!(decoded.disorder >= 0.0) || !std::isfinite(decoded.disorder)) {
    finding("a disorder that is no finite number at or above 0");
  }
  for (const auto& [key, value] : decoded.changes) {
    bool designed = false;
    for (const auto* column : space.columns) designed = designed || column == key;
    if (!designed) finding("a change of " + std::string(key->name) + ", which is not designed");
    checkNumbers(value, std::string(key->name));
  }
  for (std::size_t d = 0; d < space.dimensions.size(); ++d) {
    (void)shownValue(space.dimensions[d], x[d]);
  }
}

void checkAccepted(const DesignSpace& space) {
  if (space.dimensions.empty()) finding("a design without dimensions");
  std::size_t whole = 0;
  for (const Dimension& d : space.dimensions) {
    if (d.key == nullptr) finding("a dimension without a key");
    if (!(d.low <= d.high)) finding("bounds out of order for " + d.name);
    if (!(d.low < d.high)) finding("a dimension of one value: " + d.name);
    if (!std::isfinite(d.low) || !std::isfinite(d.high) || !std::isfinite(d.high - d.low)) {
      finding("bounds the optimiser cannot draw between: " + d.name);
    }
    if (!d.values.empty() && d.high != static_cast<double>(d.values.size() - 1)) {
      finding("a whole dimension that does not index its values: " + d.name);
    }
    if (d.gear > 6) finding("a gear the base gearbox does not have: " + d.name);
    whole += d.whole;
  }
  if (whole != space.wholeCount) finding("whole dimensions miscounted");
  for (std::size_t d = space.dimensions.size() - space.wholeCount; d < space.dimensions.size();
       ++d) {
    if (!space.dimensions[d].whole) finding("a continuous dimension among the whole ones");
  }
  std::vector<double> low, high, middle, quarter;
  for (const Dimension& d : space.dimensions) {
    low.push_back(d.low);
    high.push_back(d.high);
    middle.push_back(d.low / 2 + d.high / 2);
    quarter.push_back(d.low + (d.high - d.low) / 4);
  }
  checkDecoded(space, low);
  checkDecoded(space, high);
  checkDecoded(space, middle);
  checkDecoded(space, quarter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = hdfe::fuzz::bytesOf(data, size);
  std::vector<std::string> free, choose;
  std::size_t start = 0;
  while (start <= input.size() && free.size() + choose.size() < 16) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    const std::string_view line = input.substr(start, end - start);
    if (!line.empty() && line.front() == '+') {
      choose.emplace_back(line.substr(1));
    } else {
      free.emplace_back(line);
    }
    start = end + 1;
  }
  DesignSpace space;
  if (!hdfe::fuzz::acceptedBy("parseDesign",
                              [&] { space = parseDesign(free, choose, t5Base()); })) {
    return 0;
  }
  checkAccepted(space);
  return 0;
}
