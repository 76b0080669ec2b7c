#pragma once
// What the checker learned about one vehicle: where each value stands in its
// file (the lexical pass) and which records the evaluation's own readers
// loaded. Later checks use a record only when its reader accepted it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "check/input_files.h"
#include "eval/evaluate.h"
#include "eval/figure_table.h"
#include "input/input_files.h"

namespace hdfe::check {

struct CheckedInputs {
  LoadedVehicle run;  // the records as the readers filled them
  InputFiles held;    // every file read, as read: the readers see the same bytes

  // File names as the inputs give them; empty where the name is unknown.
  std::string specFile, transmissionFile, engineFile, shiftParamFile;
  std::string fullLoadFile, motoringFile, fuelMapFile, urbanFile, highwayFile;

  // Which readers accepted their file.
  bool specLoaded = false, transmissionLoaded = false, engineLoaded = false;
  bool vehicleDerived = false, fullLoadLoaded = false, motoringLoaded = false;
  bool fuelMapLoaded = false, gridBuilt = false, urbanLoaded = false, highwayLoaded = false;

  // Where the values stand.
  SpecFileValues spec;
  EngineFileValues engine;
  TransmissionFileValues transmission;
  ShiftParamValues shiftParams;
  std::vector<PointAt> fullLoadPoints, motoringPoints, fuelMapPoints;
  ScheduleValues urbanSchedule, highwaySchedule;
  std::vector<std::int32_t> urbanShift, highwayShift;  // as READSHIFT read them
};

// A reader's stop as a finding's message: its one-line form
// (describeFailure), or that the reader stopped when it says nothing.
std::string stopMessage(const FatalStop& stop);

// Reads every file `hdfe` would read, with its readers, going on past every
// failure where that is sound.
// Files named in `files` are read from the texts held there.
CheckedInputs loadInputs(const std::string& specName, const InputFiles& files, Findings& findings);

// Warnings on values the readers accept but that are almost certainly wrong.
// Returns the index of the fuel map coverage warning in `findings`, or -1.
std::int64_t checkVehicleData(const CheckedInputs& inputs, Findings& findings);

// Both cycles of a vehicle evaluated with the given gears (entries 1..n of
// each cycle, as the schedule reader fills them), each on its own: a stop in
// URBAN does not hide what HIGHWAY does.
struct CheckedRun {
  Evaluation both;
  std::optional<Evaluation> highwayOnly;  // when the run stopped in URBAN

  const CycleEvaluation& cycle(CycleId id) const;
  // The solver's stop in the cycle, if it stopped there.
  const RunStop* solverStop(CycleId id) const;
  // Whether the run stops in the cycle: in the solver or at its trace check.
  bool stops(CycleId id) const;
};

CheckedRun evaluateChecked(const LoadedVehicle& v, const std::vector<std::int32_t>& urbanShift,
                           const std::vector<std::int32_t>& highwayShift);

// What one cycle makes of a schedule: whether the run stops in it and how
// many seconds fall behind the target.
struct CycleOutcome {
  bool stops = false;
  std::int32_t behindTarget = 0;
  CycleCounts counts;  // of the cycle simulated to its end
};

struct ScheduleOutcome {
  CycleOutcome urban;
  CycleOutcome highway;
};

ScheduleOutcome outcomeOf(const CheckedRun& run);

// A count of seconds of a cycle under the name of its study column
// ("urban_behind_target_s"), as findings carry it.
std::pair<std::string, std::int32_t> namedCount(CycleId cycle, Quantity quantity,
                                                std::int32_t count);

// Both cycles evaluated with the schedule files' gears (no console input,
// nothing written): each cycle's first stop as an error, the seconds behind
// the target and the seconds outside the measured fuel map as warnings.
struct RunFindings {
  std::int32_t outside = 0;  // seconds of both cycles outside the measured map
  ScheduleOutcome asWritten;
};
RunFindings checkRun(const CheckedInputs& inputs, Findings& findings);

}  // namespace hdfe::check
