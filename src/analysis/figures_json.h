#pragma once
// The figures of a vehicle as JSON: each figure as the exact double and as the
// text the results file prints, the average speeds, the energy audit, the
// vehicle summary, the run's messages, the tool version and the digest of
// every input file and of the URBAN table.

#include <string>

#include "analysis/vehicle_analysis.h"

namespace hdfe {
inline namespace analysis {

std::string figuresJson(const VehicleAnalysis& analysis);

// The same, with a "comparison" member: the other vehicle's figures and their
// differences, and per cycle the fuel difference other - analysis attributed
// to its causes.
std::string figuresJson(const VehicleAnalysis& analysis, const VehicleAnalysis& other,
                        const std::string& otherName);

}  // namespace analysis
}  // namespace hdfe
