/*
 * Writes the per-second trace of both cycles as one comma-separated table. traceColumns turns a
 * cycle and its trace into named columns, one value per second, with running distance and fuel
 * added. writeTraceCsv prints the header from those names, then the urban rows and then the
 * highway rows, each row led by its cycle's name.
 */
#include "analysis/trace_csv.h"

#include <string>

#include "base/output.h"

namespace hdfe {
inline namespace analysis {

namespace {

void writeCycle(std::ostream& out, const CycleView& view) {
  const std::vector<TraceColumn> columns = traceColumns(view.cycle, view.trace, view.cycle.Seconds);
  std::string row;
  // values[t] holds second t + 1, because traceColumns stores seconds 1..n from index 0. Integer
  // columns go through an int64 cast, and the rest are written in shortest round-trip form.
  for (std::size_t t = 0; t < static_cast<std::size_t>(view.cycle.Seconds); ++t) {
    row.assign(view.cycle.Name);
    for (const TraceColumn& column : columns) {
      const double value = column.values[t];
      row.append(",").append(column.integer ? std::to_string(static_cast<std::int64_t>(value))
                                            : formatShortest(value));
    }
    row.append("\n");
    out << row;
  }
}

}  // namespace

std::vector<TraceColumn> traceColumns(const DriveCycle& cycle, const ModeTrace& trace,
                                      std::int32_t seconds) {
  // The row array below lists its values in this same order, so the two lists must change
  // together.
  std::vector<TraceColumn> columns{{"second", true, {}},
                                   {"target_speed_kmh", false, {}},
                                   {"real_speed_kmh", false, {}},
                                   {"gradient_percent", false, {}},
                                   {"gear", true, {}},
                                   {"engine_speed_rpm", false, {}},
                                   {"engine_torque_Nm", false, {}},
                                   {"N_norm_percent", false, {}},
                                   {"T_norm_percent", false, {}},
                                   {"fuel_rate_lph", false, {}},
                                   {"engine_on", true, {}},
                                   {"distance_km", false, {}},
                                   {"cumulative_fuel_l", false, {}}};
  for (TraceColumn& column : columns) column.values.reserve(static_cast<std::size_t>(seconds));
  double distance = 0.0;
  double fuel = 0.0;
  for (std::int32_t t = 1; t <= seconds; ++t) {
    // Each step is one second, so km/h over 3600 adds kilometres and l/h over 3600 adds litres: 36
    // km/h adds 0.01 km. Index 0 of the trace is never read.
    distance += trace.Vreal[t] / 3600.0;
    fuel += trace.FC[t] / 3600.0;
    const double row[] = {static_cast<double>(t),
                          cycle.Vtarget[t],
                          trace.Vreal[t],
                          cycle.Grade[t],
                          static_cast<double>(trace.Shift[t]),
                          trace.Ne[t],
                          trace.Te[t],
                          trace.N_norm[t],
                          trace.T_norm[t],
                          trace.FC[t],
                          trace.Ne[t] > 0.0 ? 1.0 : 0.0,
                          distance,
                          fuel};
    for (std::size_t c = 0; c < columns.size(); ++c) columns[c].values.push_back(row[c]);
  }
  return columns;
}

void writeTraceCsv(std::ostream& out, const VehicleAnalysis& analysis) {
  out << "cycle";
  for (const TraceColumn& column :
       traceColumns(analysis.urban().cycle, analysis.urban().trace, 0)) {
    out << ',' << column.name;
  }
  out << '\n';
  writeCycle(out, analysis.urban());
  writeCycle(out, analysis.highway());
}

}  // namespace analysis
}  // namespace hdfe
