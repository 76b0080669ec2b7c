#pragma once
// The HTML report: one self-contained page (inline SVG plots, a few lines of
// script for hover read-outs, no network) about one vehicle. The page of two
// vehicles side by side is analysis/comparison_page.h.

#include <string>
#include <vector>

#include "analysis/vehicle_analysis.h"

namespace hdfe {
inline namespace analysis {

// A finding of an input check, shown with the run's own warnings.
struct CheckFinding {
  std::string File;
  std::int32_t Line = 0;
  std::string Severity;  // "error", "warning", ...
  std::string Text;
};

struct ReportVehicle {
  const VehicleAnalysis& analysis;
  std::string Label;  // as the reader should call it, e.g. the specification file name
  std::vector<CheckFinding> findings;
};

// Diesel fuel, kg/l: the density of a typical fuel map's fuel at 15 °C.
inline constexpr double kDefaultFuelDensity = 0.83;

struct ReportOptions {
  // kg/l, turns the map's fuel rates (l/h) into specific fuel consumption (g/kWh).
  double FuelDensity = kDefaultFuelDensity;
};

std::string htmlReport(const ReportVehicle& vehicle, const ReportOptions& options = {});

}  // namespace analysis
}  // namespace hdfe
