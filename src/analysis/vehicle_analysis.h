#pragma once
// A vehicle evaluated and analysed: the evaluation itself with, per cycle, its
// energy audit and how far it fell behind the target.

#include <string>

#include "analysis/audit.h"
#include "analysis/evaluated.h"

namespace hdfe {

struct CycleView {
  const DriveCycle& cycle;
  const ModeTrace& trace;
  const EnergyAudit& audit;
  const CycleCounts& counts;
};

// The energy audits of both cycles: all a fuel-difference breakdown needs of
// a vehicle, small enough to keep for many vehicles whose traces are gone.
struct CycleAudits {
  EnergyAudit urban;
  EnergyAudit highway;
};

// The audits of the final traces in `run`, each cycle from the speed its
// preparatory step reached.
CycleAudits auditCycles(const VehicleRun& run, double urbanStartSpeed, double highwayStartSpeed);

struct VehicleAnalysis {
  EvaluatedVehicle vehicle;
  EnergyAudit urbanAudit;
  EnergyAudit highwayAudit;

  CycleAudits audits() const { return {urbanAudit, highwayAudit}; }

  CycleView urban() const {
    return {vehicle.run.urban, vehicle.run.urbanTrace, urbanAudit, vehicle.urbanCounts};
  }
  CycleView highway() const {
    return {vehicle.run.highway, vehicle.run.highwayTrace, highwayAudit, vehicle.highwayCounts};
  }
};

// Evaluates the vehicle of a specification file and analyses both cycles; a
// stop throws FatalStop.
// Its files are read in the folder of `files`.
VehicleAnalysis analyseVehicle(const std::string& specName, const InputFiles& files = {},
                               const std::vector<std::shared_ptr<const RouteTable>>& routes = {});

}  // namespace hdfe
