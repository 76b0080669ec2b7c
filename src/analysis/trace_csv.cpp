#include "analysis/trace_csv.h"

#include <string>

#include "base/output.h"

namespace hdfe {

namespace {

constexpr const char* kHeader =
    "cycle,second,target_speed_kmh,real_speed_kmh,gradient_percent,gear,engine_speed_rpm,"
    "engine_torque_Nm,N_norm_percent,T_norm_percent,fuel_rate_lph,engine_on,distance_km,"
    "cumulative_fuel_l\n";

void writeCycle(std::ostream& out, const CycleView& view) {
  const DriveCycle& cycle = view.cycle;
  const ModeTrace& trace = view.trace;
  double distance = 0.0;
  double fuel = 0.0;
  std::string row;
  for (std::int32_t t = 1; t <= cycle.Seconds; ++t) {
    distance += trace.Vreal[t] / 3600.0;
    fuel += trace.FC[t] / 3600.0;
    row.assign(cycle.Name);
    for (const std::string& field :
         {std::to_string(t), formatShortest(cycle.Vtarget[t]), formatShortest(trace.Vreal[t]),
          formatShortest(cycle.Grade[t]), std::to_string(trace.Shift[t]),
          formatShortest(trace.Ne[t]), formatShortest(trace.Te[t]), formatShortest(trace.N_norm[t]),
          formatShortest(trace.T_norm[t]), formatShortest(trace.FC[t]),
          std::string(trace.Ne[t] > 0.0 ? "1" : "0"), formatShortest(distance),
          formatShortest(fuel)}) {
      row.append(",").append(field);
    }
    row.append("\n");
    out << row;
  }
}

}  // namespace

void writeTraceCsv(std::ostream& out, const VehicleAnalysis& analysis) {
  out << kHeader;
  writeCycle(out, analysis.urban());
  writeCycle(out, analysis.highway());
}

}  // namespace hdfe
