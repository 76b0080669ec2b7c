#include "sim/vehstep.h"

#include <algorithm>
#include <cmath>

#include "sim/drivetrain.h"

namespace hdfe {
inline namespace sim {

namespace {

// The speed search stops once the full-load torque exceeds the demand by less
// than 1.0e-6 N m, a margin carried at single precision.
constexpr double kTorqueTolerance = 9.999999974752427e-7;
constexpr double kFirstSearchStep = 1.0;  // km/h
constexpr std::int32_t kFirstWarnedIteration = 996;
constexpr std::int32_t kIterationLimit = 9999;

// The engine speed at V with its floors: the gear's minimum speed in the gears
// above the starting gears, the floor speed Nes otherwise.
double flooredEngineSpeed(const Drivetrain& d, double V, std::int32_t g, const EngineSpec& engine,
                          const GearboxSpec& gearbox) {
  double N = engineSpeed(d, V);
  if (g > gearbox.StartGearLimit && N < engine.GearMinSpeed[g]) {
    N = engine.GearMinSpeed[g];
  } else if (N < engine.Nes) {
    N = engine.Nes;
  }
  return N;
}

// The highest speed at or below Vstart that the full-load torque sustains:
// steps down while torque is lacking and halves the step on the way back up
// after each iteration with torque to spare.
//
// A caller that only wants speeds above `floor` has the search given up
// (`abandoned`) at the first speed at or below it that lacks torque: after
// such a speed the search only steps below it, the step halving on each way
// back up, so the speed it ends at is lower (to rounding).
StepOutcome searchSpeed(double Vstart, std::int32_t g, const Drivetrain& d,
                        const EngineSpec& engine, const GearboxSpec& gearbox,
                        const TorqueCurve& fullLoad, double floor, bool& abandoned) {
  StepOutcome outcome;
  outcome.searched = true;
  StepResult& result = outcome.step;
  double V = Vstart;
  double step = kFirstSearchStep;
  bool finished = false;
  for (std::int32_t k = 1; k <= kIterationLimit && !finished; ++k) {
    result.Te = engineTorque(d, roadLoad(d, V));
    result.Ne = flooredEngineSpeed(d, V, g, engine, gearbox);
    const double margin = TORQAT(fullLoad, result.Ne) - result.Te;
    if (margin >= 0.0 && margin < kTorqueTolerance) {
      finished = true;
    } else if (margin < 0.0) {
      if (V <= floor) {
        abandoned = true;
        return {};
      }
      V = V - step;
    } else if (margin >= kTorqueTolerance) {
      if (k == 1) {
        finished = true;  // torque to spare at the start speed: keep it
      } else {
        step = step * 0.5;
        V = V + step;
      }
    }
    if (k >= kFirstWarnedIteration) ++outcome.slowIterations;
  }
  result.Vreal = V;

  if (result.Ne < engine.GearMinSpeed[g]) {
    outcome.stop = StepStop::SpeedUnderLimit;
  } else if (result.Ne >= engine.Nex) {
    outcome.stop = StepStop::EngineOverrun;
  } else if (!(result.Vreal >= 0.0)) {
    outcome.stop = StepStop::SpeedBelowZero;
  }
  return outcome;
}

}  // namespace

StepOutcome solveStep(std::int32_t i, const DriveCycle& cycle, double Vprev, std::int32_t g,
                      const VehicleSpec& vehicle, const EngineSpec& engine,
                      const GearboxSpec& gearbox, const TorqueCurve& fullLoad) {
  const double Vt = cycle.Vtarget[i];

  if (Vt > 0.0 && g == 0) return {{}, StepStop::MissingGear};

  // Standing still: the engine idles whatever the gear.
  if (Vt <= 0.0) return {{Vt, engine.Nidle, 0.0}};

  if (g < 1 || g > gearbox.GearCount) return {{}, StepStop::UnknownGear};

  return solveStepIn(drivetrainOf(vehicle, gearbox, g, Vprev, cycle.Grade[i]), i, cycle, g, engine,
                     gearbox, fullLoad);
}

namespace {

StepOutcome solveWithin(const Drivetrain& d, std::int32_t i, const DriveCycle& cycle,
                        std::int32_t g, const EngineSpec& engine, const GearboxSpec& gearbox,
                        const TorqueCurve& fullLoad, double floor, bool& abandoned) {
  const double Vt = cycle.Vtarget[i];
  const double Vprev = d.Vprev;
  const double Ft = roadLoad(d, Vt);
  const double Tt = engineTorque(d, Ft);
  const double Nt = engineSpeed(d, Vt);
  const auto search = [&](double Vstart) {
    return searchSpeed(Vstart, g, d, engine, gearbox, fullLoad, floor, abandoned);
  };

  // Decelerating: no torque, minimum-speed or overrun check; at low engine
  // speed the engine is reported idling.
  if (Vt - Vprev < 0.0) {
    if (Nt < engine.Nec) return {{Vt, engine.Nidle, 0.0}};
    return {{Vt, Nt, Tt}};
  }

  // Below the gear's minimum engine speed the engine is held at Nes.
  if (Nt < engine.GearMinSpeed[g]) {
    if (Tt > TORQAT(fullLoad, engine.Nes)) return search(Vt);
    return {{Vt, engine.Nes, Tt}};
  }

  // Moving off from rest: the engine runs at least at Nes.
  if (Vprev == 0.0) {
    const double x = std::max(engine.Nes, Nt);
    if (Tt > TORQAT(fullLoad, x)) return search(Vt);
    return {{Vt, x, Tt}};
  }

  // Normal driving; where the curve gives no positive torque the check is
  // skipped.
  if (Nt < engine.Nex) {
    const double TmaxNt = TORQAT(fullLoad, Nt);
    if (Tt > TmaxNt && TmaxNt > 0.0) return search(Vt);
    return {{Vt, Nt, Tt}};
  }

  // Overrun: only the top gear may go on, capped at the speed where the engine
  // reaches Nex, and only when it lacks the torque even there.
  if (g != gearbox.GearCount) return {{Vt, Nt, Tt}, StepStop::EngineOverrun};
  const double Vcap = d.vehicle.TireCircumference * 3.6 * engine.Nex / (60 * d.ig);
  const double TmaxNex = TORQAT(fullLoad, engine.Nex);
  if (engineTorque(d, roadLoad(d, Vcap)) > TmaxNex && TmaxNex > 0.0) {
    StepOutcome outcome = search(Vcap);
    outcome.capped = true;
    return outcome;
  }
  return {{Vcap, engine.Nex, 0.0}, StepStop::EngineOverrun};
}

}  // namespace

StepOutcome solveStepIn(const Drivetrain& d, std::int32_t i, const DriveCycle& cycle,
                        std::int32_t g, const EngineSpec& engine, const GearboxSpec& gearbox,
                        const TorqueCurve& fullLoad) {
  bool abandoned = false;
  return solveWithin(d, i, cycle, g, engine, gearbox, fullLoad, -HUGE_VAL, abandoned);
}

std::optional<StepOutcome> solveStepAbove(double floor, const Drivetrain& d, std::int32_t i,
                                          const DriveCycle& cycle, std::int32_t g,
                                          const EngineSpec& engine, const GearboxSpec& gearbox,
                                          const TorqueCurve& fullLoad) {
  bool abandoned = false;
  const StepOutcome outcome =
      solveWithin(d, i, cycle, g, engine, gearbox, fullLoad, floor, abandoned);
  if (abandoned) return std::nullopt;
  return outcome;
}

void appendStepEvents(const StepOutcome& outcome, std::int32_t i, bool preparatory,
                      std::vector<SolverEvent>& events) {
  if (outcome.capped) events.push_back({i, SolverEventKind::SpeedCapped, preparatory, 1});
  if (outcome.slowIterations > 0) {
    events.push_back({i, SolverEventKind::SlowConvergence, preparatory, outcome.slowIterations});
  }
  if (outcome.searched && outcome.stop == StepStop::None) {
    events.push_back({i, SolverEventKind::LackOfTorque, preparatory, 1});
  }
}

}  // namespace sim
}  // namespace hdfe
