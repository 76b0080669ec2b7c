#pragma once
// A vehicle evaluated and analysed: the evaluation itself with, per cycle, its
// energy audit and how far it fell behind the target.

#include <string>

#include "analysis/audit.h"
#include "analysis/evaluated.h"

namespace hdfe {
inline namespace analysis {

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

// The audits of the final traces of the evaluation `e` of the vehicle `v`,
// each cycle from the speed its preparatory step reached, over the seconds
// its trace holds values for (CycleEvaluation::seconds: the whole cycle of a
// complete run). The traces must be whole (EvaluateOptions::traces).
CycleAudits auditCycles(const LoadedVehicle& v, const Evaluation& e);

struct VehicleAnalysis {
  EvaluatedVehicle vehicle;
  EnergyAudit urbanAudit;
  EnergyAudit highwayAudit;

  CycleAudits audits() const { return {urbanAudit, highwayAudit}; }

  // Each cycle as far as its trace goes: the whole cycle, or up to the stop.
  CycleView urban() const {
    return {vehicle.urbanDriven, vehicle.evaluation.urban.trace, urbanAudit,
            vehicle.evaluation.urban.counts};
  }
  CycleView highway() const {
    return {vehicle.highwayDriven, vehicle.evaluation.highway.trace, highwayAudit,
            vehicle.evaluation.highway.counts};
  }
  bool complete() const { return vehicle.evaluation.complete(); }
};

// Evaluates the vehicle of a specification file and analyses both cycles; a
// stop throws FatalStop, but with `keepStopped` a stop of the solver or the
// trace check, which leaves the analysis of the traces up to it.
// Its files are read in the folder of `files`.
VehicleAnalysis analyseVehicle(const std::string& specName, const InputFiles& files = {},
                               bool keepStopped = false,
                               const std::vector<std::shared_ptr<const RouteTable>>& routes = {});

}  // namespace analysis
}  // namespace hdfe
