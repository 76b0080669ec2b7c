#pragma once
// The HTML report: one self-contained page (inline SVG plots, a few lines of
// script for hover read-outs, no network) about one vehicle. The page of two
// vehicles side by side is analysis/comparison_page.h.

#include <string>

#include "analysis/report_vehicle.h"

namespace hdfe {
inline namespace analysis {

std::string htmlReport(const ReportVehicle& vehicle, const ReportOptions& options = {});

}  // namespace analysis
}  // namespace hdfe
