#pragma once
// The figures of a vehicle as a small UTF-8 table for the console.

#include <string>

#include "analysis/vehicle_analysis.h"

namespace hdfe {
inline namespace analysis {

std::string figuresConsoleTable(const VehicleAnalysis& analysis, const std::string& label);

}  // namespace analysis
}  // namespace hdfe
