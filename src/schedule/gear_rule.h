#pragma once
// The pieces of the gear-schedule rule that both of its implementations
// share: what makes a gear fit a second, and how the speed reached in the
// chosen gear is taken.

#include <cstdint>

#include "base/failure.h"
#include "eval/definitions.h"
#include "eval/evaluate.h"
#include "eval/vehicle.h"
#include "sim/cycles.h"
#include "sim/torqat.h"
#include "sim/vehstep.h"

namespace hdfe {
inline namespace schedule {
namespace gear_rule {

// What the target of one second asks of the engine in a gear, with the road
// load and driveline of the evaluation's vehicle solver.
struct Demand {
  double engineSpeed;  // rpm at the target speed
  double torque;       // N m at the target speed, accelerating from Vprev
};

inline bool inSpeedRange(const LoadedVehicle& v, std::int32_t g, double engineSpeed) {
  return engineSpeed >= v.engine.GearMinSpeed[g] && engineSpeed < v.engine.Nex;
}

// Tmax is the full-load torque at the engine speed, needed only when the
// torque is positive.
template <typename FullLoadTorque>
bool coversWithMargin(const LoadedVehicle& v, std::int32_t g, double torque, FullLoadTorque Tmax) {
  return torque <= 0.0 || Tmax() >= torque * v.gearbox.Gears[g].TorqueMargin;
}

// A gear passes a second when the evaluation's solver does not stop there and
// the torque stays within the full-load curve (the trace check would stop the
// run otherwise).
struct Trial {
  bool passes = false;
  double Vreal = 0.0;
};

// Tmax is the full-load torque at the engine speed the solver gives.
inline Trial trialOf(const StepResult& step, double Tmax) {
  if (aboveFullLoad(step.Te / Tmax * 100)) return {};
  return {true, step.Vreal};
}

inline Trial trialOf(const StepOutcome& outcome, const LoadedVehicle& v) {
  if (outcome.stop != StepStop::None) return {};
  return trialOf(outcome.step, TORQAT(v.fullLoad, outcome.step.Ne));
}

// A stop in the chosen gear ends the schedule: no gear runs the second. The
// message says where, what the chosen gear met, as the evaluation describes
// its stops, and its likely cause with what to change.
[[noreturn]] inline void stopSchedule(const DriveCycle& cycle, std::int32_t t, double Vprev,
                                      std::int32_t g, const StepOutcome& outcome,
                                      const LoadedVehicle& v) {
  RunStop stop;
  stop.kind = stopKindOf(outcome.stop);
  stop.cycle = cycle.Name == "HIGHWAY" ? CycleId::Highway : CycleId::Urban;
  stop.second = t;
  stop.gear = g;
  stop.Vtarget = cycle.Vtarget[static_cast<std::size_t>(t)];
  stop.Vprev = Vprev;
  stop.Vreal = outcome.step.Vreal;
  stop.Ne = outcome.step.Ne;
  addDemand(stop, v, cycle);
  throw FatalStop(
      Channel::Err,
      {"cannot make the " + std::string(cycle.Name) + " schedule: no gear runs second " +
           std::to_string(t) + "; the rule's choice stops there: " + whatStopped(stop),
       "likely cause: " + likelyCause(stop, v, MadeSchedules::StopToo, "")});
}

}  // namespace gear_rule
}  // namespace schedule
}  // namespace hdfe
