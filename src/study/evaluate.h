#pragma once
// One variant evaluated in-process exactly as hdfe evaluates the vehicle
// whose files say the same: the same loading and the same evaluation
// (eval/evaluate.h). Nothing is written and the console is never read.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "eval/evaluate.h"
#include "eval/figure_table.h"
#include "eval/figures.h"
#include "sim/limits.h"
#include "study/file_values.h"

namespace hdfe::study {

enum class ScheduleSource {
  Files,  // the gear schedule files the specification names
  Made,   // both schedules made for the variant by the gear-schedule rule
};

// The gear schedules a study varying `keys` evaluates by default. Schedule
// files are fit for one vehicle, so when a key changes what the gear
// schedule rule chooses (StudyKey::drivetrain) both schedules are made by the
// rule for each variant (`drivetrainKey` names the first such key), unless a
// schedule file is itself varied.
struct DefaultSchedules {
  ScheduleSource source = ScheduleSource::Files;
  const StudyKey* drivetrainKey = nullptr;
};

DefaultSchedules defaultSchedules(std::span<const StudyKey* const> keys);

// What a study reports beyond the vehicle's own inputs: the factor its CO2
// figures are computed with, and own routes evaluated beside the built-in
// cycles (each with gear schedules made by the rule for the variant).
struct FigureScope {
  double co2Factor = kDieselCo2GramsPerLitre;  // g/l
  std::vector<std::shared_ptr<const RouteTable>> routes;
};

// Reads the route files of `--cycle` (refusing names that cannot stand
// together); a refusal throws FatalStop with the file, line and column.
std::vector<std::shared_ptr<const RouteTable>> readRoutes(const std::vector<std::string>& files);

// Which stop of the run ended a variant's evaluation, as data.
struct StopOfRun {
  CycleId cycle = CycleId::Urban;
  StopKind kind = StopKind::MissingGear;
};

struct VariantResult {
  bool complete = false;
  std::string message;  // why it stopped, UTF-8, one line
  // The run's stop; none when the vehicle did not load, its figures are not
  // numbers or its results files could not be written (the message says).
  std::optional<StopOfRun> stop;
  ModeFigures urban;
  ModeFigures midTown;
  ModeFigures highway;
  DerivedFigures derived;
  // Each by its one definition (eval/definitions.h); zero for a cycle not
  // completed.
  CycleCounts urbanCounts;
  CycleCounts highwayCounts;
  // Once the vehicle loaded, also when a cycle stops.
  DrivetrainLimits limits;
  double co2Factor = kDieselCo2GramsPerLitre;  // g/l, for the CO2 figures
  // The own routes' figures, in the scope's order, once complete.
  std::vector<RouteFigureSet> routes;
};

// The gears of the base vehicle's two schedule files, read once for their
// cycles from the texts the study holds: every variant that names such a file
// and does not change its text reads the very same gears. By file name (as
// the reader uses it) and cycle length in seconds; a schedule that does not
// read is left out, and its reader reports it for each variant.
struct KnownSchedules {
  std::map<std::pair<std::string, std::int32_t>, std::vector<std::int32_t>> gears;
};

KnownSchedules readKnownSchedules(const BaseFiles& base);

// The motion of the last vehicle a thread evaluated, for the next variant
// that moves alike: a study that varies only what cannot change the motion
// (the fuel map, idle fuel, motoring curve, Kf factors) makes the schedules
// and simulates the cycles once, and where the fuel inputs stay the same it
// takes the fuel rates too.
struct MotionCache {
  std::shared_ptr<const CycleMotion> urban;
  std::shared_ptr<const CycleMotion> highway;
  // Those of the vehicle of `urban`: the limits follow from the very
  // records the solver sees.
  DrivetrainLimits limits;
  // The last vehicle the thread loaded, its grid for a variant with the same
  // fuel map and motoring curve. `heldDrivetrain`: its drivetrain records
  // were read from the texts of the layer `held` alone (its own layer held
  // none of the files their readers read), so a variant that reads them the
  // same way takes them.
  std::optional<LoadedVehicle> loaded;
  bool heldDrivetrain = false;
  const InputFiles* held = nullptr;
};

// Loads the vehicle of the specification `specName`, with `files` standing
// in for the files of those names, into `vehicle`, and evaluates it.
// Schedules from files are taken from `known` where it has them. `kept`,
// when given, receives the evaluation itself once the vehicle loaded: its
// traces, events, trace checks, stop and figures; with `vehicle`, all the
// results files need (report/reports.h). The motion is taken from `motions`
// where it is the variant's, which then holds the variant's motion. Without
// `traces`, for a result alone, a cycle may be taken whole from the motion,
// without a trace in `kept` (CycleEvaluation::taken).
VariantResult evaluateVariant(LoadedVehicle& vehicle, const std::string& specName,
                              const InputFiles& files, ScheduleSource schedules,
                              const KnownSchedules* known = nullptr, Evaluation* kept = nullptr,
                              MotionCache* motions = nullptr, bool traces = true,
                              const FigureScope* scope = nullptr);

// One variant's changes of the base's files evaluated as a study evaluates
// its rows: a stop, whatever raised it (a file that does not read, a scale
// the files cannot take), is a result with its message, and figures that are
// not finite numbers make it stopped. `kept` receives the evaluation once the
// vehicle loaded (its traces up to a stop).
VariantResult evaluateVariantChanges(const BaseFiles& base, const Assignment& changes,
                                     ScheduleSource schedules, const KnownSchedules* known,
                                     LoadedVehicle& vehicle, Evaluation& kept,
                                     MotionCache* motions = nullptr, bool traces = true,
                                     const FigureScope* scope = nullptr);

// A failure's text (an exception's what()) as a row's message: blanks
// collapsed, the Japanese texts of the system turned into UTF-8. A
// FatalStop's lines are said by describeFailure.
std::string stopMessage(const std::string& text);

}  // namespace hdfe::study
