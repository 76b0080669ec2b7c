#pragma once
// A vehicle's own texts as its files hold them, in Shift_JIS: decoded once,
// where a tool starts to analyse the vehicle, into UTF-8 for every output
// that writes UTF-8 (pages, JSON, the console), so that none decodes them
// again. The input records keep the bytes, which the results file writes as
// they are.

#include <string>

#include "input/records.h"

namespace hdfe {
inline namespace input {

struct VehicleTexts {
  std::string name;      // the vehicle name, UTF-8
  std::string category;  // the category code as loaded (upper case), UTF-8
};

VehicleTexts vehicleTexts(const RunSettings& settings);

}  // namespace input
}  // namespace hdfe
