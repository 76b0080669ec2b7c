#pragma once
// Both traces as one UTF-8 comma-separated table with a header line, one row
// per second, numbers as shortest round-trip text.

#include <ostream>

#include "analysis/vehicle_analysis.h"

namespace hdfe {

void writeTraceCsv(std::ostream& out, const VehicleAnalysis& analysis);

}  // namespace hdfe
