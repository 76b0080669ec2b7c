/*
 * Evaluates a vehicle, then adds an energy audit of each cycle, computed from the evaluation's
 * urban and highway traces over the seconds each cycle was actually driven.
 */
#include "analysis/vehicle_analysis.h"

#include <stdexcept>

namespace hdfe {
inline namespace analysis {

namespace {

EnergyAudit auditOf(const CycleEvaluation& c, const LoadedVehicle& v) {
  // A cycle taken whole from an earlier motion has no trace to audit.
  if (c.seconds > 0 && c.trace.Vreal.size() <= static_cast<std::size_t>(c.seconds)) {
    throw std::invalid_argument("an energy audit needs the trace of every second");
  }
  // The audit sees only the driven seconds: a cycle stopped at second 812 is audited as a cycle of
  // 812 seconds.
  DriveCycle driven = c.cycle;
  driven.Seconds = c.seconds;
  return auditCycle(driven, c.trace, c.startSpeed, v.vehicle, v.gearbox, v.grid);
}

}  // namespace

CycleAudits auditCycles(const LoadedVehicle& v, const Evaluation& e) {
  return {auditOf(e.urban, v), auditOf(e.highway, v)};
}

VehicleAnalysis analyseVehicle(const std::string& specName, const InputFiles& files,
                               bool keepStopped,
                               const std::vector<std::shared_ptr<const RouteTable>>& routes) {
  VehicleAnalysis a;
  a.vehicle = evaluateForAnalysis(specName, files, keepStopped, routes);
  const CycleAudits audits = auditCycles(a.vehicle.loaded, a.vehicle.evaluation);
  a.urbanAudit = audits.urban;
  a.highwayAudit = audits.highway;
  return a;
}

}  // namespace analysis
}  // namespace hdfe
