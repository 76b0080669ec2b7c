#pragma once
// Both traces as one UTF-8 comma-separated table with a header line, one row
// per second, numbers as shortest round-trip text.

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "analysis/vehicle_analysis.h"

namespace hdfe {
inline namespace analysis {

// One column of a cycle's table after the cycle's name: its header name and
// its value in each second, seconds 1..n in order.
struct TraceColumn {
  std::string_view name;
  bool integer = false;  // a count or a gear, written without a decimal point
  std::vector<double> values;
};

// The table of the first `seconds` seconds of a cycle: the same columns, the
// same values, wherever the table is shown.
std::vector<TraceColumn> traceColumns(const DriveCycle& cycle, const ModeTrace& trace,
                                      std::int32_t seconds);

void writeTraceCsv(std::ostream& out, const VehicleAnalysis& analysis);

}  // namespace analysis
}  // namespace hdfe
