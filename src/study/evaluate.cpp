#include "study/evaluate.h"

#include <atomic>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <variant>

#include "base/failure.h"
#include "base/texts.h"
#include "fuel/fuel.h"
#include "input/freeformat.h"
#include "input/readers.h"
#include "report/reports.h"
#include "schedule/gear_schedule.h"
#include "sim/solver.h"

namespace hdfe::study {
namespace {

constexpr std::string_view kLackOfTorque = " Caution : lack of torque";
constexpr std::string_view kConsoleEnd = " End of file while reading [ console ]";

std::int32_t countLackOfTorque(std::string_view console) {
  std::int32_t count = 0;
  for (std::size_t pos = console.find(kLackOfTorque); pos != std::string_view::npos;
       pos = console.find(kLackOfTorque, pos + 1)) {
    if (pos == 0 || console[pos - 1] == '\n') ++count;
  }
  return count;
}

// The last line the run wrote to its console.
std::string lastConsoleLine(const std::string& console) {
  std::string_view text = console;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  const std::size_t start = text.find_last_of('\n');
  return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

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

// One cycle from its gear schedule to its fuel rates.
ModeTrace simulate(const DriveCycle& cycle, const std::string& scheduleFile,
                   ScheduleSource schedules, const Evaluation& v, Console& console,
                   const InputFiles& files, const KnownSchedules* known) {
  ModeTrace trace = makeModeTrace(cycle.Seconds);
  if (schedules == ScheduleSource::Made) {
    trace.Shift = makeGearSchedule(cycle, v);
  } else if (const auto* gears = knownGears(known, files, scheduleFile, cycle.Seconds)) {
    trace.Shift = *gears;
  } else {
    READSHIFT(scheduleFile, cycle.Seconds, trace.Shift, files);
  }
  simulateCycle(cycle, trace, v.vehicle, v.engine, v.gearbox, v.fullLoad, console);
  CALCFC(trace, cycle, v.motoring, v.grid, v.engine);
  return trace;
}

struct Progress {
  std::string_view stage;  // the cycle being simulated, empty while loading or checking
  std::size_t cycleStart = 0;
};

void evaluateLoaded(Evaluation& run, ScheduleSource schedules, const InputFiles& files,
                    const KnownSchedules* known, Console& console, std::ostringstream& captured,
                    Progress& progress, VariantResult& result) {
  const RunSettings& settings = run.settings;
  run.urban = urbanCycle();
  progress = {run.urban.Name, captured.view().size()};
  run.urbanTrace =
      simulate(run.urban, settings.UrbanScheduleFile, schedules, run, console, files, known);
  IDLESTOP(run.urbanTrace, run.urban, settings.IdleStopWait, settings.StartIdleStopTime,
           settings.EngineStartTiming);
  run.urbanFigures = MODEFC(&run.urbanTrace.Vreal[1], &run.urbanTrace.FC[1], run.urban.Seconds);
  run.midTownFigures = MODEFC(&run.urbanTrace.Vreal[kMidTownFirstSecond],
                              &run.urbanTrace.FC[kMidTownFirstSecond], kMidTownSeconds);
  result.urbanLackOfTorque = countLackOfTorque(captured.view().substr(progress.cycleStart));

  run.highway = highwayCycle();
  progress = {run.highway.Name, captured.view().size()};
  run.highwayTrace =
      simulate(run.highway, settings.HighwayScheduleFile, schedules, run, console, files, known);
  run.highwayFigures =
      MODEFC(&run.highwayTrace.Vreal[1], &run.highwayTrace.FC[1], run.highway.Seconds);
  result.highwayLackOfTorque = countLackOfTorque(captured.view().substr(progress.cycleStart));

  progress = {};
  applyTorqueConverterFactors(run.gearbox.Kind, run.urbanFigures, run.midTownFigures,
                              run.highwayFigures);
  CHECKTRACE(run.urban, run.urbanTrace, console.out);
  CHECKTRACE(run.highway, run.highwayTrace, console.out);
  result.urban = run.urbanFigures;
  result.midTown = run.midTownFigures;
  result.highway = run.highwayFigures;
  result.derived = deriveFigures(run.urbanFigures, run.midTownFigures, run.highwayFigures,
                                 settings.Kf1, settings.Kf2, run.vehicle.HighwayRatio);
  result.complete = true;
}

std::string joinedLines(const FatalStop& stop) {
  std::string text;
  for (const std::string& line : stop.lines) text += line + " ";
  return text;
}

}  // namespace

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

VariantResult evaluateVariant(Evaluation& run, const std::string& specName, const InputFiles& files,
                              ScheduleSource schedules, const KnownSchedules* known) {
  VariantResult result;
  std::istringstream noInput;
  std::ostringstream captured;
  Console console{noInput, captured, captured};
  Progress progress;
  try {
    run.settings.InputName = specName;
    loadVehicle(run, files);
    result.limits = drivetrainLimits(run.vehicle, run.engine, run.gearbox, run.fullLoad);
    evaluateLoaded(run, schedules, files, known, console, captured, progress, result);
  } catch (const FatalStop& stop) {
    // The stop for a missing gear shows its reason on the console, then waits
    // for an acknowledgement that an empty console never gives.
    std::string text = joinedLines(stop);
    if (stopMessage(text) == stopMessage(std::string(kConsoleEnd)) || stopMessage(text).empty()) {
      text = lastConsoleLine(captured.str());
    }
    result.complete = false;
    result.message = stopMessage(text);
    if (!progress.stage.empty())
      result.message = std::string(progress.stage) + ": " + result.message;
  } catch (const std::exception& failure) {
    result.complete = false;
    result.message = stopMessage(failure.what());
  }
  return result;
}

std::string stopMessage(const std::string& text) {
  std::string readable = text;
  for (const texts::JapaneseText& japanese : texts::kAll) {
    for (std::size_t pos = readable.find(japanese.cp932); pos != std::string::npos;
         pos = readable.find(japanese.cp932, pos + japanese.readable.size())) {
      readable.replace(pos, japanese.cp932.size(), japanese.readable);
    }
  }
  std::string line;
  bool blank = true;  // drops leading blanks and collapses runs
  for (const char c : readable) {
    const bool isBlank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (isBlank && blank) continue;
    line += isBlank ? ' ' : c;
    blank = isBlank;
  }
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace hdfe::study
