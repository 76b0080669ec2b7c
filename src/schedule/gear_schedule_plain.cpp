// The gear-schedule rule as plainly stated: every question it asks of a gear
// is answered by a fresh solve of the second. Kept as the oracle of the
// faster makeGearSchedule, which must make the very same schedules.

#include <algorithm>

#include "base/failure.h"
#include "schedule/gear_rule.h"
#include "schedule/gear_schedule.h"
#include "sim/drivetrain.h"

namespace hdfe {
inline namespace schedule {

namespace {

using gear_rule::coversWithMargin;
using gear_rule::Demand;
using gear_rule::inSpeedRange;
using gear_rule::Trial;

Demand demandAt(const LoadedVehicle& v, std::int32_t g, double Vt, double Vprev, double grade) {
  const Drivetrain d = drivetrainOf(v.vehicle, v.gearbox, g, Vprev, grade);
  return {engineSpeed(d, Vt), engineTorque(d, roadLoad(d, Vt))};
}

// Runs the evaluation's own solver for one candidate gear, silently.
Trial tryGear(const DriveCycle& cycle, std::int32_t t, double Vprev, std::int32_t g,
              const LoadedVehicle& v) {
  return gear_rule::trialOf(
      solveStep(t, cycle, Vprev, g, v.vehicle, v.engine, v.gearbox, v.fullLoad), v);
}

// The speed really reached in second t in the chosen gear.
double reachedSpeed(const DriveCycle& cycle, std::int32_t t, double Vprev, std::int32_t g,
                    const LoadedVehicle& v) {
  const StepOutcome outcome =
      solveStep(t, cycle, Vprev, g, v.vehicle, v.engine, v.gearbox, v.fullLoad);
  if (outcome.stop == StepStop::None) return outcome.step.Vreal;
  gear_rule::stopSchedule(cycle, t, Vprev, g, outcome, v);
}

class Chooser {
 public:
  Chooser(const DriveCycle& cycle, const LoadedVehicle& v) : cycle_(cycle), v_(v) {}

  // The gear of second t, given the speed really reached in second t - 1 and
  // the gear held so far.
  std::int32_t choose(std::int32_t t, double Vprev, std::int32_t held, std::int32_t heldFor) {
    const double Vt = cycle_.Vtarget[t];
    if (Vt <= 0.0) return 0;
    if (Vprev == 0.0) return startGear(t, Vprev);
    if (held > 0 && heldFor < kMinimumGearHold && stillFits(t, Vprev, held)) return held;
    for (std::int32_t g = v_.gearbox.GearCount; g >= 1; --g) {
      const Demand d = demandAt(v_, g, Vt, Vprev, cycle_.Grade[t]);
      if (inSpeedRange(v_, g, d.engineSpeed) &&
          coversWithMargin(v_, g, d.torque, [&] { return TORQAT(v_.fullLoad, d.engineSpeed); }) &&
          tryGear(cycle_, t, Vprev, g, v_).passes) {
        return g;
      }
    }
    return bestReachable(t, Vprev);
  }

 private:
  // Moving off: the highest start gear that pulls away with margin at the
  // floor engine speed.
  std::int32_t startGear(std::int32_t t, double Vprev) {
    const double Vt = cycle_.Vtarget[t];
    const std::int32_t top = std::min(v_.gearbox.StartGearLimit, v_.gearbox.GearCount);
    for (std::int32_t g = top; g >= 1; --g) {
      const Demand d = demandAt(v_, g, Vt, Vprev, cycle_.Grade[t]);
      const double engineSpeed = std::max(v_.engine.Nes, d.engineSpeed);
      if (engineSpeed < v_.engine.Nex &&
          coversWithMargin(v_, g, d.torque, [&] { return TORQAT(v_.fullLoad, engineSpeed); }) &&
          tryGear(cycle_, t, Vprev, g, v_).passes) {
        return g;
      }
    }
    return 1;
  }

  // A held gear stays while the engine keeps its speed range and can deliver
  // the torque (without margin).
  bool stillFits(std::int32_t t, double Vprev, std::int32_t g) {
    if (g > v_.gearbox.GearCount) return false;
    const Demand d = demandAt(v_, g, cycle_.Vtarget[t], Vprev, cycle_.Grade[t]);
    return inSpeedRange(v_, g, d.engineSpeed) && d.torque <= TORQAT(v_.fullLoad, d.engineSpeed) &&
           tryGear(cycle_, t, Vprev, g, v_).passes;
  }

  // No gear qualifies: the gear that gets closest to the target (the lowest
  // of equals, so a vehicle that reaches the target in several gears takes
  // the lowest below the overrun limit); on a climb beyond the engine's
  // power, the gear that keeps the speed highest.
  std::int32_t bestReachable(std::int32_t t, double Vprev) {
    std::int32_t best = 0;
    double bestSpeed = 0.0;
    for (std::int32_t g = 1; g <= v_.gearbox.GearCount; ++g) {
      const Trial trial = tryGear(cycle_, t, Vprev, g, v_);
      if (trial.passes && (best == 0 || trial.Vreal > bestSpeed + 1e-9)) {
        best = g;
        bestSpeed = trial.Vreal;
      }
    }
    return best > 0 ? best : std::max<std::int32_t>(1, v_.gearbox.GearCount);
  }

  const DriveCycle& cycle_;
  const LoadedVehicle& v_;
};

}  // namespace

std::vector<std::int32_t> makeGearScheduleByTrials(const DriveCycle& cycle,
                                                   const LoadedVehicle& v) {
  if (v.gearbox.GearCount < 1) {
    throw FatalStop(Channel::Err, {" The vehicle has no gears: no schedule can be made"});
  }
  std::vector<std::int32_t> shift(static_cast<std::size_t>(cycle.Seconds) + 1, 0);
  Chooser chooser(cycle, v);
  std::int32_t held = 0;
  std::int32_t heldFor = 0;
  double Vprev = cycle.Seconds >= 1 ? cycle.Vtarget[1] : 0.0;
  for (std::int32_t t = 1; t <= cycle.Seconds; ++t) {
    const std::int32_t g = chooser.choose(t, Vprev, held, heldFor);
    if (t == 1) {
      // The evaluation's preparatory step: second 1 in the same gear, from
      // its own target speed.
      Vprev = reachedSpeed(cycle, 1, Vprev, g, v);
    }
    heldFor = g == held ? heldFor + 1 : 1;
    held = g;
    shift[static_cast<std::size_t>(t)] = g;
    Vprev = reachedSpeed(cycle, t, Vprev, g, v);
  }
  return shift;
}

}  // namespace schedule
}  // namespace hdfe
