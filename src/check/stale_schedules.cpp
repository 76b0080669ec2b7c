/*
 * Decides whether a run that stops, or falls behind its target, owes it to gear schedules made for
 * an earlier drivetrain. diagnoseStaleSchedules makes both schedules anew for the loaded vehicle,
 * evaluates the vehicle with them through outcomeWith and compares that with the outcome as
 * written. It warns only when the new schedules run both cycles without a stop and either remove a
 * stop or at least halve the seconds behind. reportStaleSchedules asks for the warning only when
 * every existing finding concerns the run, then puts it before the first engine-blaming or
 * run-stops finding and drops the behind-target findings of the schedule files.
 */
#include "check/stale_schedules.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/failure.h"
#include "check/scan.h"
#include "input/file_names.h"
#include "schedule/gear_schedule.h"
#include "sim/cycles.h"

namespace hdfe::check {
namespace {

// Seconds behind the target of both cycles together, the sum the thresholds below are checked
// against.
std::int32_t behind(const ScheduleOutcome& o) {
  return o.urban.behindTarget + o.highway.behindTarget;
}

bool stops(const ScheduleOutcome& o) { return o.urban.stops || o.highway.stops; }

// "1 second" but "0 seconds" and "2 seconds".
std::string seconds(std::int32_t n) {
  return std::to_string(n) + (n == 1 ? " second" : " seconds");
}

// For example "URBAN stops → 12" or "URBAN 40 → 12"; the after side is always a count because it
// is only called once the made schedules are known not to stop.
std::string cycleChange(const char* name, const CycleOutcome& before, const CycleOutcome& after) {
  return std::string(name) + " " +
         (before.stops ? std::string("stops") : std::to_string(before.behindTarget)) + " \u2192 " +
         std::to_string(after.behindTarget);
}

}  // namespace

ScheduleOutcome outcomeWith(const LoadedVehicle& v, const std::vector<std::int32_t>& urbanShift,
                            const std::vector<std::int32_t>& highwayShift) {
  return outcomeOf(evaluateChecked(v, urbanShift, highwayShift));
}

std::optional<Finding> diagnoseStaleSchedules(const CheckedInputs& in,
                                              const ScheduleOutcome& asWritten) {
  // Without a stop, 9 seconds behind in both cycles together returns here and 10 goes on.
  if (!stops(asWritten) && behind(asWritten) < kStaleScheduleMinimum) return std::nullopt;
  const LoadedVehicle& v = in.run;
  std::vector<std::int32_t> urban, highway;
  try {
    urban = makeGearSchedule(urbanCycle(), v);
    highway = makeGearSchedule(highwayCycle(), v);
  } catch (const FatalStop&) {
    return std::nullopt;  // the rule finds no gears that run: not a matter of schedules
  }
  // Schedules equal to what the rule makes now cannot be stale.
  if (urban == in.urbanShift && highway == in.highwayShift) return std::nullopt;
  const ScheduleOutcome made = outcomeWith(v, urban, highway);
  if (stops(made)) return std::nullopt;
  const bool removesStop = stops(asWritten);
  // Without a stop to remove, the made schedules must at least halve the seconds: 30 as written
  // needs 15 or fewer.
  if (!removesStop && 2 * behind(made) > behind(asWritten)) return std::nullopt;

  std::string message = "the gear schedules " + printable(in.urbanFile) + " and " +
                        printable(in.highwayFile) +
                        " no longer fit the drivetrain: schedules made for it now by the "
                        "hdfe-schedule rule ";
  if (removesStop) {
    message += "run both cycles through where these stop, and leave " + seconds(behind(made)) +
               " behind the target";
  } else {
    message += "leave " + seconds(behind(made)) + " behind the target where these leave " +
               std::to_string(behind(asWritten)) + ", so the engine is not what lacks torque";
  }
  message += " (" + cycleChange("URBAN", asWritten.urban, made.urban) + ", " +
             cycleChange("HIGHWAY", asWritten.highway, made.highway) + "); regenerate them: " +
             printable(scheduleCommand(in.specFile, in.urbanFile, in.highwayFile, in.held));
  // The finding points at the urban schedule's place in the specification file.
  const Location at = in.spec.where[indexOf(SpecItemId::UrbanScheduleFile)];
  // The counts of the schedules as written, which the findings it replaces
  // carried: of each cycle that runs to its end.
  std::vector<std::pair<std::string, std::int32_t>> counts;
  for (const CycleId id : {CycleId::Urban, CycleId::Highway}) {
    const CycleOutcome& o = id == CycleId::Urban ? asWritten.urban : asWritten.highway;
    // A stopped cycle carries no counts.
    if (o.stops) continue;
    counts.push_back(namedCount(id, Quantity::BehindTarget, o.counts.behindTarget));
    counts.push_back(namedCount(id, Quantity::LackOfTorque, o.counts.lackOfTorque));
  }
  return Finding{.file = in.specFile,
                 .line = at.line,
                 .column = at.column,
                 .severity = Severity::Warning,
                 .code = "stale-schedules",
                 .message = message,
                 .counts = std::move(counts)};
}

// Findings that leave the drivetrain's data as they are: the runs' own and
// the fuel map's reach. Any other points at a value that is more likely wrong
// than the schedules (a ratio typed in the wrong place, a gear 0 at speed).
bool concernsTheRun(const Finding& f) {
  static const std::array<std::string_view, 6> kCodes{"behind-target",   "run-stops",
                                                      "outside-map",     "map-below-full-load",
                                                      "map-speed-range", "encoding"};
  return std::find(kCodes.begin(), kCodes.end(), f.code) != kCodes.end();
}

void reportStaleSchedules(const CheckedInputs& in, const ScheduleOutcome& asWritten,
                          Findings& findings) {
  // A finding outside these codes suggests a likelier cause, so none is replaced and no warning is
  // added.
  if (!std::all_of(findings.begin(), findings.end(), concernsTheRun)) return;
  const std::optional<Finding> stale = diagnoseStaleSchedules(in, asWritten);
  if (!stale) return;
  // The seconds behind the target are the schedules' doing, not the engine's.
  const auto blamesEngine = [&](const Finding& f) {
    return f.code == "behind-target" && (f.file == in.urbanFile || f.file == in.highwayFile);
  };
  // When nothing matches, first is the end, so the warning is appended and nothing is erased.
  auto first = std::find_if(findings.begin(), findings.end(), [&](const Finding& f) {
    return blamesEngine(f) || f.code == "run-stops";
  });
  const auto index = static_cast<std::ptrdiff_t>(first - findings.begin());
  // Every finding before index is kept, since first is the earliest engine-blaming finding;
  // erasing from index + 1 keeps the warning and the run-stops findings.
  findings.insert(findings.begin() + index, *stale);
  findings.erase(std::remove_if(findings.begin() + index + 1, findings.end(), blamesEngine),
                 findings.end());
}

}  // namespace hdfe::check
