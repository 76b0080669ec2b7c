// Both cycles evaluated with the evaluation's own entry point, with the gears
// as the schedule reader read them: what would stop the run, which seconds
// fall behind the target, lack torque or run outside the measured fuel map.

#include <algorithm>

#include "base/failure.h"
#include "base/fields.h"
#include "base/output.h"
#include "base/texts.h"
#include "check/inputs.h"
#include "check/scan.h"
#include "eval/evaluate.h"
#include "eval/figure_table.h"
#include "input/file_names.h"
#include "sim/drivetrain.h"

namespace hdfe::check {
namespace {

// Holds references only, so each instance must not outlive the inputs it was made from; checkRun
// builds both from its CheckedInputs and uses them only within the call.
struct CycleFiles {
  const std::string& scheduleFile;
  const ScheduleValues& schedule;
};

// The schedule's where table is indexed by second; a second below 1 or at or past its size gives a
// default Location, so the finding names the file but no line. With 1801 entries, second 1800 is
// found and 1801 is not.
Location lineOfSecond(const CycleFiles& c, std::int32_t i) {
  if (i < 1 || static_cast<std::size_t>(i) >= c.schedule.where.size()) return {};
  return c.schedule.where[static_cast<std::size_t>(i)];
}

// Engine speed of gear g at speed V, as the solver computes it.
double engineSpeedAt(const LoadedVehicle& v, std::int32_t g, double V) {
  return engineSpeed(drivetrainOf(v.vehicle, v.gearbox, g, V, 0.0), V);
}

// Words a solver stop by its kind from the gear and target speed; kinds with no wording of their
// own fall through to describeStop.
std::string stopReason(const LoadedVehicle& v, const RunStop& stop) {
  const std::int32_t g = stop.gear;
  const double target = stop.Vtarget;
  const std::string gearAtTarget =
      "gear " + std::to_string(g) + " at the target " + formatShortest(target) + " km/h";
  // The engine speed is only worked out for a gear inside 1..GearCount, so an unknown gear never
  // reaches drivetrainOf and its text stays empty.
  const bool knownGear = g >= 1 && g <= v.gearbox.GearCount;
  const std::string engineSpeed =
      knownGear ? formatFixed(engineSpeedAt(v, g, target), 0) + " rpm" : std::string();
  const std::string Nex = formatShortest(v.engine.Nex) + " rpm";
  switch (stop.kind) {
    case StopKind::MissingGear:
      return "no gear (0) while the target is " + formatShortest(target) + " km/h";
    case StopKind::UnknownGear:
      return "gear " + std::to_string(g) + " is not in the gear table";
    case StopKind::EngineOverrun:
      // Tells the two overrun causes apart by recomputing the speed: if the gear alone already
      // turns the engine at Nex or above at the target, that is the reason given.
      if (engineSpeedAt(v, g, target) >= v.engine.Nex) {
        return "engine overrun: " + gearAtTarget + " turns the engine at " + engineSpeed +
               ", at or above Nex " + Nex;
      }
      // The torque was lacking and the speed search ended on a floor speed at
      // or above the overrun limit.
      return "engine overrun: " + gearAtTarget + " lacks torque at " + engineSpeed +
             ", and the speed search ends at or above Nex " + Nex + " (the floor speed Nes is " +
             formatFixed(v.engine.Nes, 0) + " rpm, the gear's minimum speed " +
             formatFixed(v.engine.GearMinSpeed[static_cast<std::size_t>(g)], 0) + " rpm)";
    case StopKind::SpeedUnderLimit:
      return "engine speed under the gear's minimum: " + gearAtTarget + " (" + engineSpeed +
             ") lacks the torque above the minimum speed " +
             formatFixed(v.engine.GearMinSpeed[static_cast<std::size_t>(g)], 0) + " rpm";
    case StopKind::SpeedBelowZero:
      return gearAtTarget + " (" + engineSpeed + "): the speed search goes below 0 km/h";
    case StopKind::TorqueAboveFullLoad:
    // These kinds get no gear-specific text here; describeStop words them below.
    case StopKind::ScheduleRefused:
    case StopKind::FuelRateFailed:
      break;
  }
  return describeStop(stop);
}

// A cycle's stop in the solver, reported at the schedule line of its second
// with its likely cause; `command` makes the vehicle's schedules anew from
// the working directory.
void reportStop(const CycleFiles& c, const LoadedVehicle& v, const RunStop& stop,
                const std::string& command, Findings& findings) {
  // The qualified call is needed because this local name hides the function of the same name.
  const std::string cycleName(hdfe::cycleName(stop.cycle));
  // A stop from a failure, or before second 1, has no schedule line to point at, so it is reported
  // against the file alone.
  if (stop.failure || stop.second < 1) {
    findings.push_back(
        {.file = c.scheduleFile,
         .severity = Severity::Error,
         .code = "run-stops",
         .message = "the " + cycleName + " run stops: " + printable(describeStop(stop))});
    return;
  }
  const Location at = lineOfSecond(c, stop.second);
  findings.push_back(
      {.file = c.scheduleFile,
       .line = at.line,
       .column = at.column,
       .severity = Severity::Error,
       .code = "run-stops",
       .message = cycleName + " second " + std::to_string(stop.second) + ": " +
                  stopReason(v, stop) + "; the run stops here; likely cause: " +
                  printable(likelyCause(stop, v, MadeSchedules::NotTried, command))});
}

// Singular only for exactly 1: 1 gives "1 second", 0 and 2 give "0 seconds" and "2 seconds".
std::string secondsText(std::int32_t count) {
  return std::to_string(count) + (count == 1 ? " second" : " seconds");
}

// The seconds behind the target and those with hdfe's lack-of-torque caution
// (the speed search ran, whether or not the second ends behind): one warning.
void reportBehindTarget(const CycleFiles& c, const CycleEvaluation& e, Findings& findings) {
  const CycleCounts& n = e.counts;
  if (n.behindTarget == 0 && n.lackOfTorque == 0) return;
  const std::string name(e.cycle.Name);
  // Both counts go with the warning in either case, named from the figure table for this cycle.
  const std::vector<std::pair<std::string, std::int32_t>> counts = {
      namedCount(e.id, Quantity::BehindTarget, n.behindTarget),
      namedCount(e.id, Quantity::LackOfTorque, n.lackOfTorque)};
  // With none behind there is no worst second, so this warning has no line; it only reports the
  // caution count.
  if (n.behindTarget == 0) {
    findings.push_back({.file = c.scheduleFile,
                        .severity = Severity::Warning,
                        .code = "behind-target",
                        .message = name + ": " + secondsText(n.lackOfTorque) +
                                   " with the lack-of-torque caution, none behind the target speed",
                        .cycle = name,
                        .counts = counts});
    return;
  }
  // The warning points at the schedule line of the second with the largest deficit.
  const Location at = lineOfSecond(c, n.worstDeficitSecond);
  findings.push_back(
      {.file = c.scheduleFile,
       .line = at.line,
       .column = at.column,
       .severity = Severity::Warning,
       .code = "behind-target",
       .message = name + ": " + secondsText(n.behindTarget) +
                  " behind the target speed (the engine lacks torque); the worst is " +
                  formatFixed(n.worstDeficit, 2) + " km/h behind at second " +
                  std::to_string(n.worstDeficitSecond),
       .cycle = name,
       .counts = counts});
}

// A torque above the full-load curve stops the run at the trace check.
void reportTorqueCheck(const CycleFiles& c, const CycleEvaluation& e, Findings& findings) {
  // Holds the second where the trace check found the torque above full load, 0 meaning none; the
  // same second indexes T_norm below.
  const std::int32_t i = e.check.torqueAboveFullLoad;
  if (i == 0) return;
  const Location at = lineOfSecond(c, i);
  findings.push_back({.file = c.scheduleFile,
                      .line = at.line,
                      .column = at.column,
                      .severity = Severity::Error,
                      .code = "run-stops",
                      .message = std::string(e.cycle.Name) + " second " + std::to_string(i) +
                                 ": the engine torque is " +
                                 formatFixed(e.trace.T_norm[static_cast<std::size_t>(i)], 2) +
                                 "% of the full-load torque; the run stops at the trace check"});
}

// The finding is filed against the fuel map file, not a schedule, and carries no line because it
// counts seconds across the cycle.
void reportOutsideMap(const CycleEvaluation& e, const LoadedVehicle& v, Findings& findings) {
  const std::int32_t outside = e.counts.outsideMap;
  if (outside == 0) return;
  findings.push_back(
      {.file = v.settings.FuelMapFile,
       .severity = Severity::Warning,
       .code = "outside-map",
       .message = std::string(e.cycle.Name) + ": " + std::to_string(outside) +
                  (outside == 1 ? " second runs" : " seconds run") +
                  " outside the measured fuel map; their fuel rates are extrapolated",
       .cycle = std::string(e.cycle.Name),
       .counts = {namedCount(e.id, Quantity::OutsideMap, outside)}});
}

// Gears of seconds 0..n as the schedule's gears of seconds 1..n.
std::vector<std::int32_t> fromSecondOne(const std::vector<std::int32_t>& shift) {
  // Drops element 0; the shift vector must hold at least one element, or begin() + 1 passes the
  // end. {0, 1, 1, 2} gives {1, 1, 2}.
  return {shift.begin() + 1, shift.end()};
}

}  // namespace

// When URBAN stopped and HIGHWAY was evaluated on its own, HIGHWAY's results come from that second
// evaluation.
const CycleEvaluation& CheckedRun::cycle(CycleId id) const {
  if (id == CycleId::Highway && highwayOnly) return highwayOnly->highway;
  return both.of(id);
}

const RunStop* CheckedRun::solverStop(CycleId id) const {
  const Evaluation& e = id == CycleId::Highway && highwayOnly ? *highwayOnly : both;
  // Only a stop recorded against this cycle while the cycle stayed unsimulated counts as a solver
  // stop; a simulated cycle's trace-check stop is found by stops() instead.
  if (e.stop && e.stop->cycle == id && !e.of(id).simulated) return &*e.stop;
  return nullptr;
}

bool CheckedRun::stops(CycleId id) const {
  const CycleEvaluation& c = cycle(id);
  // A cycle stops either in the solver or, once simulated, at the trace check when some second's
  // torque is above full load.
  return solverStop(id) != nullptr || (c.simulated && c.check.torqueAboveFullLoad != 0);
}

CheckedRun evaluateChecked(const LoadedVehicle& v, const std::vector<std::int32_t>& urbanShift,
                           const std::vector<std::int32_t>& highwayShift) {
  EvaluateOptions options;
  // The same gears stay in options, so the HIGHWAY-only evaluation below uses the schedule as
  // read.
  options.urbanSchedule.gears = fromSecondOne(urbanShift);
  options.highwaySchedule.gears = fromSecondOne(highwayShift);
  CheckedRun run{evaluate(v, options), std::nullopt};
  // A stop in URBAN ends the evaluation there: HIGHWAY, not yet simulated,
  // is evaluated on its own.
  if (run.both.stop && run.both.stop->cycle == CycleId::Urban && !run.both.urban.simulated) {
    options.urban = false;
    run.highwayOnly = evaluate(v, options);
  }
  return run;
}

std::pair<std::string, std::int32_t> namedCount(CycleId cycle, Quantity quantity,
                                                std::int32_t count) {
  return {std::string(findFigure(spanOf(cycle), quantity)->name), count};
}

ScheduleOutcome outcomeOf(const CheckedRun& run) {
  // An unsimulated cycle gives zero behind-target seconds and empty counts, so it adds only its
  // stop flag.
  const auto outcome = [&](CycleId id) {
    const CycleEvaluation& c = run.cycle(id);
    return CycleOutcome{run.stops(id), c.simulated ? c.counts.behindTarget : 0,
                        c.simulated ? c.counts : CycleCounts{}};
  };
  return {outcome(CycleId::Urban), outcome(CycleId::Highway)};
}

RunFindings checkRun(const CheckedInputs& in, Findings& findings) {
  const LoadedVehicle& v = in.run;
  const CheckedRun run = evaluateChecked(v, in.urbanShift, in.highwayShift);
  RunFindings result;
  result.asWritten = outcomeOf(run);
  const CycleFiles urbanFiles{in.urbanFile, in.urbanSchedule};
  const CycleFiles highwayFiles{in.highwayFile, in.highwaySchedule};
  // A cycle with a solver stop gets that one finding and nothing more; an unsimulated cycle gets
  // none; a simulated one gets the behind-target, torque-check and fuel-map findings, even if the
  // torque check stops it.
  for (const CycleId id : {CycleId::Urban, CycleId::Highway}) {
    const CycleFiles& files = id == CycleId::Urban ? urbanFiles : highwayFiles;
    if (const RunStop* stop = run.solverStop(id)) {
      reportStop(files, v, *stop,
                 scheduleCommand(in.specFile, in.urbanFile, in.highwayFile, in.held), findings);
      continue;
    }
    const CycleEvaluation& c = run.cycle(id);
    if (!c.simulated) continue;
    reportBehindTarget(files, c, findings);
    reportTorqueCheck(files, c, findings);
    reportOutsideMap(c, v, findings);
    // Sums the seconds outside the fuel map over both simulated cycles.
    result.outside += c.counts.outsideMap;
  }
  return result;
}

}  // namespace hdfe::check
