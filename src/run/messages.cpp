/*
 * Turns an evaluation's solver events, trace checks and stops into console lines and FatalStop
 * throws. renderEvaluation fixes the order: each cycle's events and any simulation stop of that
 * cycle, then the hyphen line, the non-finite warnings and the trace checks. VEHSTEP solves a
 * single second and sends its events and its stop through the same writers.
 */
#include "run/messages.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/texts.h"
#include "input/freeformat.h"

namespace hdfe {
inline namespace run {

namespace {

constexpr std::string_view kLackOfTorque = "Caution : lack of torque, time= ";
constexpr std::string_view kConvergenceWarning = "Warning!: convergence cal. of vehicle speed";
constexpr std::string_view kEngineOverrun = "error : engine overrun, time= ";
constexpr std::string_view kSpeedUnderLimit = "error : engine speed under limit, time= ";
constexpr std::string_view kAboveTarget = "error: V_real > V_target";
constexpr std::string_view kAboveFullLoad = "error: te > 100% ";
constexpr std::string_view kHyphenLine =
    "----------------------------------------------------------";

// formatFree puts the second after the text, which ends in "time= ". The line is carried by
// FatalStop on Channel::Out and is not written here.
[[noreturn]] void stopAt(std::string_view text, std::int32_t i) {
  throw FatalStop(Channel::Out, {formatFree({text, i})});
}

// No gear with a target above standstill: the operator is shown the second
// and the run waits for one integer on the console before it ends.
[[noreturn]] void stopForMissingGear(std::int32_t i, Console& console) {
  writeFree(console.out, {texts::kShiftZeroWithSpeed.cp932, i});
  // The flush lets the operator see the line while the run waits. The integer read is discarded,
  // and the stop carries no further text.
  console.out.flush();
  std::int32_t acknowledged = 0;
  readFreeUnguarded(console.in, "console", {&acknowledged});
  throw FatalStop(Channel::Out, {});
}

// A schedule naming a gear the gearbox does not have cannot be simulated.
[[noreturn]] void stopForUnknownGear(const RunStop& stop, std::int32_t gearCount) {
  // Example: gear 7 in a six-gear box gives "error : gear 7 is not in the gear table (1..6), ",
  // then the cycle's name and " time= ", and stopAt then adds the second.
  const std::string text = "error : gear " + std::to_string(stop.gear) +
                           " is not in the gear table (1.." + std::to_string(gearCount) + "), " +
                           std::string(cycleName(stop.cycle)) + " time= ";
  stopAt(text, stop.second);
}

// A vehicle that lacks the torque to hold any forward speed would need to
// drive backwards to follow the cycle: the figures would be meaningless.
[[noreturn]] void stopForSpeedBelowZero(const RunStop& stop) {
  const std::string text = "error : speed search below 0 km/h in gear " +
                           std::to_string(stop.gear) + ", " + std::string(cycleName(stop.cycle)) +
                           " time= ";
  stopAt(text, stop.second);
}

}  // namespace

void writeSolverEvents(std::ostream& out, std::span<const SolverEvent> events) {
  for (const SolverEvent& e : events) {
    switch (e.kind) {
      case SolverEventKind::SlowConvergence:
        // One warning line is written per repeat, so a repeat count of zero or less writes
        // nothing.
        for (std::int32_t k = 0; k < e.repeats; ++k) writeFree(out, {kConvergenceWarning});
        break;
      case SolverEventKind::LackOfTorque:
        writeFree(out, {kLackOfTorque, e.second});
        break;
      case SolverEventKind::SpeedCapped:
        break;  // the capping itself has no line
    }
  }
}

// For one second the speed line comes before the torque line; the check
// holds no speed second after the torque second.
void writeTraceCheck(std::ostream& out, const TraceCheck& check) {
  for (std::size_t k = 0; k < check.aboveTarget.size(); ++k) writeFree(out, {kAboveTarget});
  // Any nonzero torqueAboveFullLoad ends the run, after every above-target line has been written.
  if (check.torqueAboveFullLoad != 0) {
    throw FatalStop(Channel::Out, {formatFree({kAboveFullLoad})});
  }
}

void raiseStop(const RunStop& stop, std::int32_t gearCount, Console& console) {
  // Each case before ScheduleRefused calls or throws something that never returns, so none of them
  // falls through.
  switch (stop.kind) {
    case StopKind::MissingGear:
      stopForMissingGear(stop.second, console);
    case StopKind::UnknownGear:
      stopForUnknownGear(stop, gearCount);
    case StopKind::SpeedUnderLimit:
      stopAt(kSpeedUnderLimit, stop.second);
    case StopKind::EngineOverrun:
      stopAt(kEngineOverrun, stop.second);
    case StopKind::SpeedBelowZero:
      stopForSpeedBelowZero(stop);
    case StopKind::TorqueAboveFullLoad:
      throw FatalStop(Channel::Out, {formatFree({kAboveFullLoad})});
    case StopKind::ScheduleRefused:
    case StopKind::FuelRateFailed:
      break;
  }
  // ScheduleRefused, FuelRateFailed and any unlisted kind arrive here. The carried failure is
  // rethrown, or else a FatalStop with no text ends the run.
  if (stop.failure) throw *stop.failure;
  throw FatalStop(Channel::Out, {});
}

void renderEvaluation(const Evaluation& e, const LoadedVehicle& v, Console& console) {
  // A torque-above-full-load stop is not raised in this loop, so the run goes on to the hyphen
  // line and the trace checks.
  const bool simulationStop = e.stop && e.stop->kind != StopKind::TorqueAboveFullLoad;
  for (const CycleEvaluation* c : {&e.urban, &e.highway}) {
    writeSolverEvents(console.out, c->events);
    // A stop is raised right after its own cycle's events, so a stop in the URBAN cycle writes no
    // HIGHWAY events.
    if (simulationStop && e.stop->cycle == c->id) raiseStop(*e.stop, v.gearbox.GearCount, console);
  }
  writeFree(console.out, {kHyphenLine});
  for (const std::string& warning :
       nonFiniteSpanWarnings(e.urbanFigures, e.midTownFigures, e.highwayFigures)) {
    writeFree(console.out, {std::string_view(warning)});
  }
  for (const CycleEvaluation* c : {&e.urban, &e.highway}) {
    if (c->simulated) writeTraceCheck(console.out, c->check);
  }
}

StepResult VEHSTEP(std::int32_t i, const DriveCycle& cycle, double Vprev, std::int32_t g,
                   const VehicleSpec& vehicle, const EngineSpec& engine, const GearboxSpec& gearbox,
                   const TorqueCurve& fullLoad, Console& console) {
  const StepOutcome outcome = solveStep(i, cycle, Vprev, g, vehicle, engine, gearbox, fullLoad);
  std::vector<SolverEvent> events;
  appendStepEvents(outcome, i, false, events);
  writeSolverEvents(console.out, events);
  if (outcome.stop == StepStop::None) return outcome.step;
  RunStop stop;
  stop.kind = stopKindOf(outcome.stop);
  // Only the exact name "HIGHWAY" maps to the highway cycle, and every other name is reported as
  // URBAN.
  stop.cycle = cycle.Name == "HIGHWAY" ? CycleId::Highway : CycleId::Urban;
  stop.second = i;
  stop.gear = g;
  // raiseStop never returns, so no value is needed after it.
  raiseStop(stop, gearbox.GearCount, console);
}

}  // namespace run
}  // namespace hdfe
