#pragma once
// The HTML report: one self-contained page (inline SVG plots, a few lines of
// script for hover read-outs, no network) about one vehicle, or two vehicles
// side by side with the fuel difference explained.

#include <string>
#include <vector>

#include "analysis/vehicle_analysis.h"

namespace hdfe {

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

std::string htmlReport(const ReportVehicle& vehicle);
std::string htmlComparison(const ReportVehicle& a, const ReportVehicle& b);

}  // namespace hdfe
