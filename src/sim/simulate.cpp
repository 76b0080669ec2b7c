/*
 * Runs one cycle through the step solver and fills the trace. A preparatory step for second 1,
 * from the first target, gives only the starting speed; then each second starts from the previous
 * second's real speed in the gear Shift holds. The first stop ends the cycle and comes back with
 * its second and where the solver got.
 */
#include "sim/simulate.h"

namespace hdfe {
inline namespace sim {

namespace {

CycleStop stopOf(const StepOutcome& outcome, std::int32_t i, const DriveCycle& cycle, double Vprev,
                 std::int32_t g, bool preparatory) {
  return {.kind = outcome.stop,
          .second = i,
          .gear = g,
          .Vtarget = cycle.Vtarget[static_cast<std::size_t>(i)],
          .Vprev = Vprev,
          .reached = outcome.step,
          .preparatory = preparatory};
}

}  // namespace

CycleSimulation simulateCycle(const DriveCycle& cycle, ModeTrace& trace, const VehicleSpec& vehicle,
                              const EngineSpec& engine, const GearboxSpec& gearbox,
                              const TorqueCurve& fullLoad, std::vector<SolverEvent>& events) {
  CycleSimulation result;
  const std::int32_t n = cycle.Seconds;
  if (n < 1) return result;

  // The vehicle enters the cycle at the speed it can hold at the first target
  // without accelerating; only that speed is kept from the preparatory step.
  const double Vfirst = cycle.Vtarget[1];
  const StepOutcome start =
      solveStep(1, cycle, Vfirst, trace.Shift[1], vehicle, engine, gearbox, fullLoad);
  // The preparatory step's events are always kept, flagged as preparatory.
  appendStepEvents(start, 1, true, events);
  if (start.stop != StepStop::None) {
    result.stop = stopOf(start, 1, cycle, Vfirst, trace.Shift[1], true);
    return result;
  }
  result.startSpeed = start.step.Vreal;

  double Vprev = result.startSpeed;
  for (std::int32_t t = 1; t <= n; ++t) {
    const StepOutcome outcome =
        solveStep(t, cycle, Vprev, trace.Shift[t], vehicle, engine, gearbox, fullLoad);
    // Later seconds add events only when the speed search ran or was slow.
    if (outcome.searched || outcome.slowIterations > 0) appendStepEvents(outcome, t, false, events);
    if (outcome.stop != StepStop::None) {
      result.stop = stopOf(outcome, t, cycle, Vprev, trace.Shift[t], false);
      return result;
    }
    const StepResult& step = outcome.step;
    const double Tmax = TORQAT(fullLoad, step.Ne);
    trace.Vreal[t] = step.Vreal;
    trace.Ne[t] = step.Ne;
    trace.Te[t] = step.Te;
    // Engine speed as a share of the idle-to-rated range: Nidle 600, Nrate 2200, Ne 1400 gives 800
    // / 1600 * 100 = 50.
    trace.N_norm[t] = (step.Ne - engine.Nidle) / (engine.Nrate - engine.Nidle) * 100;
    trace.T_norm[t] = step.Te / Tmax * 100;
    Vprev = step.Vreal;
  }
  return result;
}

}  // namespace sim
}  // namespace hdfe
