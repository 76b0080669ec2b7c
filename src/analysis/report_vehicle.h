#pragma once
// A vehicle as the pages show it: its analysis, the name the reader knows it
// by and the findings of its input check, and the options every page of
// vehicles takes (the vehicle page, the comparison and the pages made of
// their pieces).

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/vehicle_analysis.h"

namespace hdfe {
inline namespace analysis {

// A finding of an input check, shown with the run's own warnings.
struct CheckFinding {
  std::string file;
  std::int32_t line = 0;
  std::string severity;  // "error", "warning", ...
  std::string text;
};

struct ReportVehicle {
  const VehicleAnalysis& analysis;
  std::string label;  // as the reader should call it, e.g. the specification file name
  std::vector<CheckFinding> findings;
};

// Diesel fuel, kg/l: the density of a typical fuel map's fuel at 15 °C.
inline constexpr double kDefaultFuelDensity = 0.83;

struct ReportOptions {
  // kg/l, turns the map's fuel rates (l/h) into specific fuel consumption (g/kWh).
  double fuelDensity = kDefaultFuelDensity;
};

}  // namespace analysis
}  // namespace hdfe
