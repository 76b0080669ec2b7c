#include "analysis/vehicle_analysis.h"

namespace hdfe {

CycleAudits auditCycles(const VehicleRun& run, double urbanStartSpeed, double highwayStartSpeed) {
  return {
      auditCycle(run.urban, run.urbanTrace, urbanStartSpeed, run.vehicle, run.gearbox, run.grid),
      auditCycle(run.highway, run.highwayTrace, highwayStartSpeed, run.vehicle, run.gearbox,
                 run.grid)};
}

VehicleAnalysis analyseVehicle(const std::string& specName, const InputFiles& files,
                               const std::vector<std::shared_ptr<const RouteTable>>& routes) {
  VehicleAnalysis a;
  a.vehicle = evaluateForAnalysis(specName, files, routes);
  const CycleAudits audits =
      auditCycles(a.vehicle.run, a.vehicle.urbanStartSpeed, a.vehicle.highwayStartSpeed);
  a.urbanAudit = audits.urban;
  a.highwayAudit = audits.highway;
  return a;
}

}  // namespace hdfe
