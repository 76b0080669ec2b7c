#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "base/texts.h"
#include "input/freeformat.h"
#include "sim/drivetrain.h"
#include "sim/solver.h"

namespace hdfe {

namespace {

// The speed search stops once the full-load torque exceeds the demand by less
// than 1.0e-6 N m, a margin carried at single precision.
constexpr double kTorqueTolerance = 9.999999974752427e-7;
constexpr double kFirstSearchStep = 1.0;  // km/h
constexpr std::int32_t kFirstWarnedIteration = 996;
constexpr std::int32_t kIterationLimit = 9999;

constexpr std::string_view kLackOfTorque = "Caution : lack of torque, time= ";
constexpr std::string_view kConvergenceWarning = "Warning!: convergence cal. of vehicle speed";
constexpr std::string_view kEngineOverrun = "error : engine overrun, time= ";
constexpr std::string_view kSpeedUnderLimit = "error : engine speed under limit, time= ";

[[noreturn]] void stopAt(std::string_view text, std::int32_t i) {
  throw FatalStop(Channel::Out, {formatFree({text, i})});
}

// No gear with a target above standstill: the operator is shown the second
// and the run waits for one integer on the console before it ends.
[[noreturn]] void stopForMissingGear(std::int32_t i, Console& console) {
  writeFree(console.out, {texts::kShiftZeroWithSpeed.cp932, i});
  console.out.flush();
  std::int32_t acknowledged = 0;
  readFreeUnguarded(console.in, "console", {&acknowledged});
  throw FatalStop(Channel::Out, {});
}

// A schedule naming a gear the gearbox does not have cannot be simulated.
[[noreturn]] void stopForUnknownGear(std::int32_t i, std::int32_t g, const DriveCycle& cycle,
                                     const GearboxSpec& gearbox) {
  const std::string text = "error : gear " + std::to_string(g) + " is not in the gear table (1.." +
                           std::to_string(gearbox.GearCount) + "), " + std::string(cycle.Name) +
                           " time= ";
  throw FatalStop(Channel::Out, {formatFree({std::string_view(text), i})});
}

// A vehicle that lacks the torque to hold any forward speed would need to
// drive backwards to follow the cycle: the figures would be meaningless.
[[noreturn]] void stopForSpeedBelowZero(std::int32_t i, std::int32_t g, const DriveCycle& cycle) {
  const std::string text = "error : speed search below 0 km/h in gear " + std::to_string(g) + ", " +
                           std::string(cycle.Name) + " time= ";
  throw FatalStop(Channel::Out, {formatFree({std::string_view(text), i})});
}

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
StepOutcome searchSpeed(std::int32_t i, double Vstart, std::int32_t g, const Drivetrain& d,
                        const EngineSpec& engine, const GearboxSpec& gearbox,
                        const TorqueCurve& fullLoad, std::ostream* notes, double floor,
                        bool& abandoned) {
  StepResult result;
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
    if (k >= kFirstWarnedIteration && notes != nullptr) writeFree(*notes, {kConvergenceWarning});
  }
  result.Vreal = V;

  if (result.Ne < engine.GearMinSpeed[g]) return {result, StepStop::SpeedUnderLimit};
  if (result.Ne >= engine.Nex) return {result, StepStop::EngineOverrun};
  if (!(result.Vreal >= 0.0)) return {result, StepStop::SpeedBelowZero};
  if (notes != nullptr) writeFree(*notes, {kLackOfTorque, i});
  return {result, StepStop::None};
}

}  // namespace

StepOutcome solveStep(std::int32_t i, const DriveCycle& cycle, double Vprev, std::int32_t g,
                      const VehicleSpec& vehicle, const EngineSpec& engine,
                      const GearboxSpec& gearbox, const TorqueCurve& fullLoad,
                      std::ostream* notes) {
  const double Vt = cycle.Vtarget[i];

  if (Vt > 0.0 && g == 0) return {{}, StepStop::MissingGear};

  // Standing still: the engine idles whatever the gear.
  if (Vt <= 0.0) return {{Vt, engine.Nidle, 0.0}};

  if (g < 1 || g > gearbox.GearCount) return {{}, StepStop::UnknownGear};

  return solveStepIn(drivetrainOf(vehicle, gearbox, g, Vprev, cycle.Grade[i]), i, cycle, g, engine,
                     gearbox, fullLoad, notes);
}

namespace {

StepOutcome solveWithin(const Drivetrain& d, std::int32_t i, const DriveCycle& cycle,
                        std::int32_t g, const EngineSpec& engine, const GearboxSpec& gearbox,
                        const TorqueCurve& fullLoad, std::ostream* notes, double floor,
                        bool& abandoned) {
  const double Vt = cycle.Vtarget[i];
  const double Vprev = d.Vprev;
  const double Ft = roadLoad(d, Vt);
  const double Tt = engineTorque(d, Ft);
  const double Nt = engineSpeed(d, Vt);
  const auto search = [&](double Vstart) {
    return searchSpeed(i, Vstart, g, d, engine, gearbox, fullLoad, notes, floor, abandoned);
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
  if (g != gearbox.GearCount) return {{}, StepStop::EngineOverrun};
  const double Vcap = d.vehicle.TireCircumference * 3.6 * engine.Nex / (60 * d.ig);
  const double TmaxNex = TORQAT(fullLoad, engine.Nex);
  if (engineTorque(d, roadLoad(d, Vcap)) > TmaxNex && TmaxNex > 0.0) return search(Vcap);
  return {{}, StepStop::EngineOverrun};
}

}  // namespace

StepOutcome solveStepIn(const Drivetrain& d, std::int32_t i, const DriveCycle& cycle,
                        std::int32_t g, const EngineSpec& engine, const GearboxSpec& gearbox,
                        const TorqueCurve& fullLoad, std::ostream* notes) {
  bool abandoned = false;
  return solveWithin(d, i, cycle, g, engine, gearbox, fullLoad, notes, -HUGE_VAL, abandoned);
}

std::optional<StepOutcome> solveStepAbove(double floor, const Drivetrain& d, std::int32_t i,
                                          const DriveCycle& cycle, std::int32_t g,
                                          const EngineSpec& engine, const GearboxSpec& gearbox,
                                          const TorqueCurve& fullLoad) {
  bool abandoned = false;
  const StepOutcome outcome =
      solveWithin(d, i, cycle, g, engine, gearbox, fullLoad, nullptr, floor, abandoned);
  if (abandoned) return std::nullopt;
  return outcome;
}

StepResult VEHSTEP(std::int32_t i, const DriveCycle& cycle, double Vprev, std::int32_t g,
                   const VehicleSpec& vehicle, const EngineSpec& engine, const GearboxSpec& gearbox,
                   const TorqueCurve& fullLoad, Console& console) {
  const StepOutcome outcome =
      solveStep(i, cycle, Vprev, g, vehicle, engine, gearbox, fullLoad, &console.out);
  switch (outcome.stop) {
    case StepStop::None:
      return outcome.step;
    case StepStop::MissingGear:
      stopForMissingGear(i, console);
    case StepStop::UnknownGear:
      stopForUnknownGear(i, g, cycle, gearbox);
    case StepStop::SpeedUnderLimit:
      stopAt(kSpeedUnderLimit, i);
    case StepStop::EngineOverrun:
      stopAt(kEngineOverrun, i);
    case StepStop::SpeedBelowZero:
      stopForSpeedBelowZero(i, g, cycle);
  }
  assert(false && "every stop is handled above");
  return outcome.step;
}

}  // namespace hdfe
