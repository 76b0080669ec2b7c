#pragma once
// The engine's operating points of every second drawn on its fuel map.

#include <string>

#include "analysis/vehicle_analysis.h"

namespace hdfe {

// The fuel-rate colour of the gridded map (evaluated as the simulation
// evaluates it), the measured points, the full-load and motoring curves and
// the operating points of both cycles, those outside the measured map marked.
std::string fuelMapPlot(const VehicleAnalysis& analysis, const std::string& label,
                        const std::string& id);

}  // namespace hdfe
