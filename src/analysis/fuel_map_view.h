#pragma once
// The engine's operating points of every second drawn on its fuel map.

#include <string>

#include "analysis/vehicle_analysis.h"

namespace hdfe {
inline namespace analysis {

// The gridded map coloured by specific fuel consumption (g/kWh, from the
// fuel rate the simulation evaluates there and the fuel density in kg/l) with
// its colour scale, the measured points, the full-load and motoring curves
// and the operating points of both cycles, those outside the measured map
// marked.
std::string fuelMapPlot(const VehicleAnalysis& analysis, const std::string& label,
                        const std::string& id, double fuelDensity);

}  // namespace analysis
}  // namespace hdfe
