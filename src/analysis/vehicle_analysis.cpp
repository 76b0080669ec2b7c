#include "analysis/vehicle_analysis.h"

namespace hdfe {
inline namespace analysis {

CycleAudits auditCycles(const VehicleRun& run, double urbanStartSpeed, double highwayStartSpeed) {
  return {
      auditCycle(run.urban, run.urbanTrace, urbanStartSpeed, run.vehicle, run.gearbox, run.grid),
      auditCycle(run.highway, run.highwayTrace, highwayStartSpeed, run.vehicle, run.gearbox,
                 run.grid)};
}

CycleAudits auditCycles(const EvaluatedVehicle& e) {
  const VehicleRun& run = e.run;
  return {auditCycle(e.urbanDriven, run.urbanTrace, e.urbanStartSpeed, run.vehicle, run.gearbox,
                     run.grid),
          auditCycle(e.highwayDriven, run.highwayTrace, e.highwayStartSpeed, run.vehicle,
                     run.gearbox, run.grid)};
}

VehicleAnalysis analyseVehicle(const std::string& specName, const InputFiles& files,
                               bool keepStopped,
                               const std::vector<std::shared_ptr<const RouteTable>>& routes) {
  VehicleAnalysis a;
  a.vehicle = evaluateForAnalysis(specName, files, keepStopped, routes);
  const CycleAudits audits = auditCycles(a.vehicle);
  a.urbanAudit = audits.urban;
  a.highwayAudit = audits.highway;
  return a;
}

}  // namespace analysis
}  // namespace hdfe
