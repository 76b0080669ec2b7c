#pragma once
// Gear schedules that no longer fit their drivetrain. A schedule file fixes
// the gear of every second for one final ratio, gearbox, tire and engine;
// change one of them and the gears run the engine too slow to pull, so the
// vehicle falls behind the target although the engine could keep up in other
// gears. The check tells the two apart by making schedules for the drivetrain
// as it now is, with the hdfe-schedule rule, and evaluating the vehicle with
// them: when they remove most of the seconds behind the target, or the stop,
// the schedules are stale, not the engine weak.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/findings.h"
#include "check/inputs.h"

namespace hdfe::check {

// The vehicle evaluated with the given gears (entries 1..n of each cycle).
ScheduleOutcome outcomeWith(const LoadedVehicle& v, const std::vector<std::int32_t>& urbanShift,
                            const std::vector<std::int32_t>& highwayShift);

// Below this many seconds behind the target in both cycles together, and
// without a stop, the schedules are not questioned.
inline constexpr std::int32_t kStaleScheduleMinimum = 10;

// The stale-schedule finding, at the specification line that names the urban
// schedule, or nullopt when schedules made now do no better (a vehicle that
// lacks power, or schedules made by the rule for this drivetrain).
// `asWritten` is the vehicle's outcome with its schedule files.
std::optional<Finding> diagnoseStaleSchedules(const CheckedInputs& in,
                                              const ScheduleOutcome& asWritten);

// Removes the findings that blame the engine for seconds behind the target
// when the schedules are stale, and puts the stale-schedule finding first.
// `asWritten` is the outcome of the run check with the schedule files.
void reportStaleSchedules(const CheckedInputs& in, const ScheduleOutcome& asWritten,
                          Findings& findings);

}  // namespace hdfe::check
