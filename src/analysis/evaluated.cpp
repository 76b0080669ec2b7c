/*
 * Runs one vehicle through the evaluation and packs what the analysis outputs need into an
 * EvaluatedVehicle. evaluateForAnalysis loads the vehicle, makes rule-made gear schedules for any
 * own routes and evaluates once. On a stop it either throws or, with keepStopped, records a likely
 * cause, using a second trial run on rule-made schedules. It then gathers the driven cycles, the
 * figures, the merged run messages and a SHA-256 digest of each input the run read. A held text
 * takes the place of its file in that digest.
 */
#include "analysis/evaluated.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string_view>

#include "analysis/sha256.h"
#include "base/failure.h"
#include "base/fields.h"
#include "base/shift_jis.h"
#include "input/file_names.h"
#include "input/freeformat.h"
#include "schedule/gear_schedule.h"
#include "sim/cycles.h"

namespace hdfe {
inline namespace analysis {

namespace {

// Drops the first element and keeps the rest, e.g. {0, 2, 3, 3} becomes {2, 3, 3}, the form
// EvaluateOptions takes.
std::vector<std::int32_t> fromSecondOne(const std::vector<std::int32_t>& shift) {
  return {shift.begin() + 1, shift.end()};
}

void addMessage(std::vector<RunMessage>& messages, RunMessage message) {
  if (!messages.empty()) {
    RunMessage& last = messages.back();
    // Only the last message is compared, so duplicates are merged only when adjacent. E.g. last
    // {URBAN, 12, t, 1} plus new {URBAN, 12, t, 2} leaves one entry with repeats 3.
    if (last.cycle == message.cycle && last.second == message.second && last.text == message.text) {
      last.repeats += message.repeats;
      return;
    }
  }
  messages.push_back(std::move(message));
}

// The solver's events of a cycle and its speed check, second by second.
void collectMessages(const CycleEvaluation& c, std::vector<RunMessage>& messages) {
  const std::string name(c.cycle.Name);
  for (const SolverEvent& e : c.events) {
    // SpeedCapped events never reach the message list.
    if (e.kind == SolverEventKind::SpeedCapped) continue;
    addMessage(messages, {name, e.second, std::string(eventText(e.kind)), e.repeats});
  }
  // Each second above the target becomes its own message with one repeat; seconds in a row differ,
  // so they are not merged.
  for (const std::int32_t t : c.check.aboveTarget) {
    addMessage(messages, {name, t, std::string(kAboveTargetText), 1});
  }
}

// The text held for `name` in place of its file (a vehicle made in memory,
// such as an optimiser's design), or none.
const std::string* heldText(const std::string& name, const InputFiles& files) {
  // Trailing blanks are trimmed so a name padded in the specification still finds its held text.
  const std::string key = trimTrailingBlanks(name);
  // Walks from these files through each `common` link in turn; the first set holding the key wins.
  for (const InputFiles* held = &files; held != nullptr; held = held->common) {
    if (const auto found = held->texts.find(key); found != held->texts.end()) return &found->second;
  }
  return nullptr;
}

// The digest of what the run read: the held text, else the file's bytes.
InputFile digestOf(std::string role, const std::string& name, const InputFiles& files,
                   bool commandLine = false) {
  // The specification name came from the command line and is used as given; the other names are
  // resolved through inputPath.
  const std::string path = commandLine ? name : inputPath(name, files);
  // A held text is digested in place of the file, with its own length as the byte count.
  if (const std::string* text = heldText(name, files)) {
    return {std::move(role), path, sha256Hex(*text), text->size(), messageToUtf8(path)};
  }
  std::ifstream file(path, std::ios::binary);
  // The file is opened a second time here, after loading, so a file removed or locked in between
  // stops the run.
  if (!file) {
    throw FatalStop(Channel::Err,
                    {" Cannot read input file [ " + path + " ] again for its digest"});
  }
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return {std::move(role), path, sha256Hex(bytes), bytes.size(), messageToUtf8(path)};
}

// Nine digests in a fixed order; only the specification is taken as a command-line path.
std::vector<InputFile> inputDigests(const RunSettings& s, const InputFiles& files) {
  return {digestOf("specification", s.InputName, files, true),
          digestOf("engine", s.EngineFile, files),
          digestOf("transmission", s.TransmissionFile, files),
          digestOf("shift parameters", s.ShiftParamFile, files),
          digestOf("full-load curve", s.FullLoadCurveFile, files),
          digestOf("motoring curve", s.MotoringCurveFile, files),
          digestOf("fuel map", s.FuelMapFile, files),
          digestOf("urban gear schedule", s.UrbanScheduleFile, files),
          digestOf("highway gear schedule", s.HighwayScheduleFile, files)};
}

// Whether schedules made by the hdfe-schedule rule would carry the vehicle
// through both cycles: where they do, the schedules it has do not fit.
MadeSchedules madeSchedulesFor(const LoadedVehicle& v) {
  // Only whether the run completes matters here, so traces and counts are not requested.
  EvaluateOptions options;
  options.traces = false;
  options.counts = false;
  try {
    options.urbanSchedule.gears = fromSecondOne(makeGearSchedule(urbanCycle(), v));
    options.highwaySchedule.gears = fromSecondOne(makeGearSchedule(highwayCycle(), v));
  } catch (const FatalStop&) {
    return MadeSchedules::StopToo;  // the rule itself finds no gear that runs
  }
  // RunThrough only when both made schedules carry the run to its end; any stop, or a throw while
  // making them, gives StopToo.
  return evaluate(v, options).complete() ? MadeSchedules::RunThrough : MadeSchedules::StopToo;
}

}  // namespace

EvaluatedVehicle evaluateForAnalysis(const std::string& specName, const InputFiles& files,
                                     bool keepStopped,
                                     const std::vector<std::shared_ptr<const RouteTable>>& routes) {
  EvaluatedVehicle result;
  LoadedVehicle& v = result.loaded;
  v.settings.InputName = specName;
  // Loading must come first: the route schedules below are made from the loaded vehicle.
  loadVehicle(v, files);
  EvaluateOptions options;
  options.files = &files;
  for (const std::shared_ptr<const RouteTable>& route : routes) {
    // Each route gets its own schedule from the rule; the first element is dropped as in
    // fromSecondOne.
    const std::vector<std::int32_t> gears = makeGearSchedule(routeCycle(*route), v);
    options.routes.push_back({route, {gears.begin() + 1, gears.end()}});
  }
  result.routeTables = routes;
  Evaluation& e = result.evaluation;
  e = evaluate(v, options);
  if (e.stop) {
    // A stored failure (such as a reader's error) is rethrown whatever keepStopped says.
    if (e.stop->failure) throw *e.stop->failure;
    if (!keepStopped) {
      throw FatalStop(Channel::Err, {"the run stops: " + describeStop(*e.stop)});
    }
    // The command in it names the vehicle's files as they are written.
    result.cause = messageToUtf8(
        likelyCause(*e.stop, v, madeSchedulesFor(v), scheduleCommand(specName, v.settings, files)));
  }
  // Copies each cycle but cuts Seconds to how far its trace went, so views of a stopped run read
  // no seconds past the stop.
  result.urbanDriven = e.urban.cycle;
  result.urbanDriven.Seconds = e.urban.seconds;
  result.highwayDriven = e.highway.cycle;
  result.highwayDriven.Seconds = e.highway.seconds;
  result.figures = figureSetOf(e);
  collectMessages(e.urban, result.messages);
  collectMessages(e.highway, result.messages);
  // The stop's line goes in after both cycles' messages and is appended directly, so it is never
  // merged with them.
  if (e.stop) {
    result.messages.push_back({std::string(cycleName(e.stop->cycle)), e.stop->second,
                               messageToUtf8("the run stops: " + describeStop(*e.stop))});
  }
  // Non-finite span warnings come last, with no cycle and second 0.
  for (const std::string& warning :
       nonFiniteSpanWarnings(e.urbanFigures, e.midTownFigures, e.highwayFigures)) {
    result.messages.push_back({"", 0, messageToUtf8(readableText(warning))});
  }
  // Digests are taken after the evaluation, from the settings the load filled in.
  result.inputs = inputDigests(v.settings, files);
  result.texts = vehicleTexts(v.settings);
  return result;
}

std::string urbanTableDigest() {
  std::string text;
  // Each target speed in its shortest round-trip text ends with a newline; the digest covers the
  // whole concatenation.
  for (double v : urbanCycle().Vtarget) text.append(formatShortest(v)).append("\n");
  return sha256Hex(text);
}

}  // namespace analysis
}  // namespace hdfe
