#include "study/evaluate.h"

#include <cmath>
#include <string_view>
#include <variant>

#include "base/failure.h"
#include "base/fields.h"
#include "eval/evaluate.h"
#include "eval/motion.h"
#include "input/freeformat.h"
#include "input/readers.h"
#include "schedule/gear_schedule.h"

namespace hdfe::study {
namespace {

// The gears read once for this schedule file, unless the variant holds a
// text of its own under the file's name.
const std::vector<std::int32_t>* knownGears(const KnownSchedules* known, const InputFiles& files,
                                            const std::string& scheduleFile, std::int32_t seconds) {
  if (known == nullptr) return nullptr;
  std::string name = trimTrailingBlanks(scheduleFile);
  if (files.texts.contains(name)) return nullptr;
  const auto found = known->gears.find({std::move(name), seconds});
  return found == known->gears.end() ? nullptr : &found->second;
}

// Gears of seconds 0..n as the schedule's gears of seconds 1..n.
std::vector<std::int32_t> fromSecondOne(const std::vector<std::int32_t>& shift) {
  return {shift.begin() + 1, shift.end()};
}

// The rule makes its gears from the drivetrain records alone: a vehicle
// that moves alike gets the gears of the earlier motion.
CycleSchedule scheduleOf(const DriveCycle& cycle, const std::string& scheduleFile,
                         ScheduleSource schedules, const LoadedVehicle& v, const InputFiles& files,
                         const KnownSchedules* known, const CycleMotion* earlier) {
  CycleSchedule schedule;
  if (schedules == ScheduleSource::Made) {
    schedule.gears = earlier != nullptr && movesAlike(*earlier, v)
                         ? fromSecondOne(earlier->trace.Shift)
                         : fromSecondOne(makeGearSchedule(cycle, v));
  } else if (const auto* gears = knownGears(known, files, scheduleFile, cycle.Seconds)) {
    schedule.gears = fromSecondOne(*gears);
  }
  return schedule;
}

CycleCounts countsOf(const CycleEvaluation& c) { return c.simulated ? c.counts : CycleCounts{}; }

// Whether a variant's own layer of files holds a text the drivetrain readers
// of a vehicle with these settings read: the specification, transmission,
// engine and shift parameter files.
bool holdsDrivetrainText(const InputFiles& files, const RunSettings& s) {
  for (const std::string* name :
       {&s.InputName, &s.TransmissionFile, &s.EngineFile, &s.ShiftParamFile}) {
    if (files.texts.contains(trimTrailingBlanks(*name))) return true;
  }
  return false;
}

// Loads the variant's vehicle; its drivetrain records are those of the last
// vehicle the thread loaded where both read them from the same held texts.
void loadVariant(LoadedVehicle& v, const std::string& specName, const InputFiles& files,
                 MotionCache* motions) {
  v.settings.InputName = specName;
  const LoadedVehicle* earlier =
      motions != nullptr && motions->loaded ? &*motions->loaded : nullptr;
  // Loads set instead of the category's change the vehicle's records: such a
  // variant loads its own, and leaves none to take.
  if (earlier != nullptr && motions->heldDrivetrain && motions->held == files.common &&
      earlier->settings.InputName == specName && !holdsDrivetrainText(files, earlier->settings) &&
      !files.body) {
    v.settings = earlier->settings;
    v.vehicle = earlier->vehicle;
    v.engine = earlier->engine;
    v.gearbox = earlier->gearbox;
  } else {
    loadDrivetrain(v, files);
  }
  loadEngineData(v, files, earlier);
  if (motions != nullptr) {
    motions->loaded = v;
    motions->heldDrivetrain = !holdsDrivetrainText(files, v.settings) && !files.body;
    motions->held = files.common;
  }
}

// The name of the first figure of a complete variant that is not a finite
// number (a fuel map whose rates sum to nothing gives an infinite km/l),
// empty when every figure is one. Such a row is no result to rank or compare.
std::string nonFiniteFigure(const VariantResult& result) {
  const DerivedFigures& d = result.derived;
  const std::pair<const char*, double> figures[] = {
      {"URBAN fuel economy", result.urban.FuelEconomy},
      {"URBAN average speed", result.urban.AveSpeed},
      {"URBAN transient-corrected fuel economy", d.UrbanTransient},
      {"URBAN Kf fuel economy", d.UrbanKf},
      {"MID-TOWN fuel economy", result.midTown.FuelEconomy},
      {"MID-TOWN average speed", result.midTown.AveSpeed},
      {"MID-TOWN transient-corrected fuel economy", d.MidTownTransient},
      {"MID-TOWN Kf fuel economy", d.MidTownKf},
      {"HIGHWAY fuel economy", result.highway.FuelEconomy},
      {"HIGHWAY average speed", result.highway.AveSpeed},
      {"HIGHWAY Kf fuel economy", d.HighwayKf},
      {"AVERAGE fuel economy", d.AverageFC}};
  for (const auto& [name, value] : figures) {
    if (!std::isfinite(value)) return std::string(name) + " is " + formatShortest(value);
  }
  return {};
}

}  // namespace

DefaultSchedules defaultSchedules(std::span<const StudyKey* const> keys) {
  DefaultSchedules chosen;
  for (const StudyKey* key : keys) {
    if (key->name == "urban_schedule" || key->name == "highway_schedule") return {};
    if (key->drivetrain && chosen.drivetrainKey == nullptr) chosen.drivetrainKey = key;
  }
  if (chosen.drivetrainKey != nullptr) chosen.source = ScheduleSource::Made;
  return chosen;
}

KnownSchedules readKnownSchedules(const BaseFiles& base) {
  KnownSchedules known;
  const auto read = [&](std::string_view key, const DriveCycle& cycle) {
    const std::string name = trimTrailingBlanks(
        std::get<std::string>(base.spec[static_cast<std::size_t>(findKey(key)->slot)]));
    ModeTrace trace = makeModeTrace(cycle.Seconds);
    try {
      READSHIFT(name, cycle.Seconds, trace.Shift, base.held);
    } catch (const FatalStop&) {
      return;
    }
    known.gears.emplace(std::make_pair(name, cycle.Seconds), std::move(trace.Shift));
  };
  read("urban_schedule", urbanCycle());
  read("highway_schedule", highwayCycle());
  return known;
}

std::vector<std::shared_ptr<const RouteTable>> readRoutes(const std::vector<std::string>& files) {
  if (const std::string refusal = routeNamesRefusal(files); !refusal.empty()) {
    inputFailure(refusal);
  }
  std::vector<std::shared_ptr<const RouteTable>> routes;
  for (const std::string& file : files) {
    routes.push_back(std::make_shared<const RouteTable>(readRouteFile(file)));
  }
  return routes;
}

namespace {

// The routes of the scope with gears made for the vehicle by the rule.
std::vector<RouteRun> routeRuns(const FigureScope* scope, const LoadedVehicle& v) {
  std::vector<RouteRun> runs;
  if (scope == nullptr) return runs;
  for (const std::shared_ptr<const RouteTable>& route : scope->routes) {
    runs.push_back({route, fromSecondOne(makeGearSchedule(routeCycle(*route), v))});
  }
  return runs;
}

// The routes' figures; the first route that stopped makes the variant stop,
// its message naming the route.
void takeRoutes(const Evaluation& e, double co2Factor, VariantResult& result) {
  for (const RouteEvaluation& route : e.routes) {
    if (route.stop) {
      result.complete = false;
      result.message = describeStop(*route.stop, "route " + route.name);
      result.stop = StopOfRun{CycleId::Route, route.stop->kind};
      result.routes.clear();
      return;
    }
    result.routes.push_back(routeFigureSetOf(route, co2Factor));
  }
}

}  // namespace

VariantResult evaluateVariant(LoadedVehicle& v, const std::string& specName,
                              const InputFiles& files, ScheduleSource schedules,
                              const KnownSchedules* known, Evaluation* kept, MotionCache* motions,
                              bool traces, const FigureScope* scope) {
  VariantResult result;
  try {
    loadVariant(v, specName, files, motions);
    result.limits = motions != nullptr && motions->urban && movesAlike(*motions->urban, v)
                        ? motions->limits
                        : drivetrainLimits(v.vehicle, v.engine, v.gearbox, v.fullLoad);
    const RunSettings& settings = v.settings;
    EvaluateOptions options;
    options.files = &files;
    options.traces = traces;
    if (motions != nullptr) {
      options.keepMotion = true;
      options.urbanMotion = motions->urban;
      options.highwayMotion = motions->highway;
    }
    options.urbanSchedule = scheduleOf(urbanCycle(), settings.UrbanScheduleFile, schedules, v,
                                       files, known, options.urbanMotion.get());
    options.highwaySchedule = scheduleOf(highwayCycle(), settings.HighwayScheduleFile, schedules, v,
                                         files, known, options.highwayMotion.get());
    options.routes = routeRuns(scope, v);
    Evaluation e = evaluate(v, options);
    if (motions != nullptr) {
      if (e.urban.motion) {
        motions->urban = e.urban.motion;
        motions->limits = result.limits;
      }
      if (e.highway.motion) motions->highway = e.highway.motion;
    }
    result.urbanCounts = countsOf(e.urban);
    result.highwayCounts = countsOf(e.highway);
    if (e.stop) {
      result.message = describeStop(*e.stop);
      result.stop = StopOfRun{e.stop->cycle, e.stop->kind};
    } else {
      result.urban = e.urbanFigures;
      result.midTown = e.midTownFigures;
      result.highway = e.highwayFigures;
      result.derived = e.derived;
      result.complete = true;
      if (scope != nullptr) {
        result.co2Factor = scope->co2Factor;
        takeRoutes(e, scope->co2Factor, result);
      }
    }
    if (kept != nullptr) *kept = std::move(e);
  } catch (const FatalStop& stop) {
    result.complete = false;
    result.message = describeFailure(stop);
  } catch (const std::exception& failure) {
    result.complete = false;
    result.message = stopMessage(failure.what());
  }
  return result;
}

VariantResult evaluateVariantChanges(const BaseFiles& base, const Assignment& changes,
                                     ScheduleSource schedules, const KnownSchedules* known,
                                     LoadedVehicle& v, Evaluation& kept, MotionCache* motions,
                                     bool traces, const FigureScope* scope) {
  VariantResult result;
  try {
    result = evaluateVariant(v, base.specName, variantFiles(base, changes, ChangedMaps::AsRead),
                             schedules, known, &kept, motions, traces, scope);
    if (const std::string figure = result.complete ? nonFiniteFigure(result) : std::string();
        !figure.empty()) {
      result.complete = false;
      result.message = "the figures are not finite numbers: " + figure;
    }
  } catch (const FatalStop& stop) {
    result.complete = false;
    result.message = describeFailure(stop);
  } catch (const std::exception& failure) {
    result.complete = false;
    result.message = stopMessage(failure.what());
  }
  return result;
}

std::string stopMessage(const std::string& text) { return readableText(text); }

}  // namespace hdfe::study
