#include "analysis/vehicle_analysis.h"

namespace hdfe {

VehicleAnalysis analyseVehicle(const std::string& specName, const InputFiles& files) {
  VehicleAnalysis a;
  a.vehicle = evaluateForAnalysis(specName, files);
  const VehicleRun& run = a.vehicle.run;
  a.urbanAudit = auditCycle(run.urban, run.urbanTrace, a.vehicle.urbanStartSpeed, run.vehicle,
                            run.gearbox, run.grid);
  a.highwayAudit = auditCycle(run.highway, run.highwayTrace, a.vehicle.highwayStartSpeed,
                              run.vehicle, run.gearbox, run.grid);
  return a;
}

}  // namespace hdfe
