#include "analysis/evaluated.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "analysis/sha256.h"
#include "base/failure.h"
#include "base/output.h"
#include "input/file_names.h"
#include "sim/cycles.h"
#include "sim/solver.h"

namespace hdfe {

namespace {

// One line of the solver's console text without its leading blank and line end.
std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (line.front() == ' ')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  return line;
}

void addMessage(std::vector<RunMessage>& messages, RunMessage message) {
  if (!messages.empty()) {
    RunMessage& last = messages.back();
    if (last.Cycle == message.Cycle && last.Second == message.Second && last.Text == message.Text) {
      ++last.Repeats;
      return;
    }
  }
  messages.push_back(std::move(message));
}

// The solver messages of one cycle. The solver names the second only in its
// "time=" lines; the convergence warnings of a speed search come before the
// caution line of their second and are given that second.
void collectSolverMessages(std::string_view cycleName, const std::string& text,
                           std::vector<RunMessage>& messages) {
  std::vector<RunMessage> pending;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string_view body = trimmed(line);
    if (body.empty()) continue;
    RunMessage message{std::string(cycleName), 0, std::string(body)};
    const std::size_t marker = body.find("time=");
    if (marker != std::string_view::npos) {
      // The second has a column of its own: the text ends before "time=".
      std::string_view text = trimmed(body.substr(0, marker));
      while (!text.empty() && (text.back() == ',' || text.back() == ' ')) text.remove_suffix(1);
      message.Text = std::string(text);
      message.Second = std::atoi(std::string(body.substr(marker + 5)).c_str());
      for (RunMessage& earlier : pending) {
        earlier.Second = message.Second;
        addMessage(messages, std::move(earlier));
      }
      pending.clear();
      addMessage(messages, std::move(message));
    } else {
      pending.push_back(std::move(message));
    }
  }
  for (RunMessage& earlier : pending) addMessage(messages, std::move(earlier));
}

// The cycle simulated once more with the evaluation's own solver, on a console
// of its own, so that each message can be given its cycle. Returns the speed
// of the preparatory step.
double replayCycle(const DriveCycle& cycle, const ModeTrace& trace, const Evaluation& run,
                   std::vector<RunMessage>& messages) {
  std::istringstream noInput;
  std::ostringstream out;
  std::ostringstream err;
  Console console{noInput, out, err};
  const StepResult start = VEHSTEP(1, cycle, cycle.Vtarget[1], trace.Shift[1], run.vehicle,
                                   run.engine, run.gearbox, run.fullLoad, console);
  out.str("");
  ModeTrace replay = makeModeTrace(cycle.Seconds);
  replay.Shift = trace.Shift;
  simulateCycle(cycle, replay, run.vehicle, run.engine, run.gearbox, run.fullLoad, console);
  collectSolverMessages(cycle.Name, out.str(), messages);
  return start.Vreal;
}

// The speed check of the trace, second by second (the console line names neither).
void collectSpeedChecks(const DriveCycle& cycle, const ModeTrace& trace,
                        std::vector<RunMessage>& messages) {
  for (std::int32_t t = 1; t <= cycle.Seconds; ++t) {
    if (trace.Vreal[t] - cycle.Vtarget[t] > kSpeedCheckThreshold) {
      addMessage(messages, {std::string(cycle.Name), t, "error: V_real > V_target"});
    }
  }
}

InputFile digestOf(std::string role, const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    throw FatalStop(Channel::Err,
                    {" Cannot read input file [ " + name + " ] again for its digest"});
  }
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return {std::move(role), name, sha256Hex(bytes), bytes.size()};
}

std::vector<InputFile> inputDigests(const RunSettings& s, const InputFiles& files) {
  const auto path = [&](const std::string& name) { return inputPath(name, files); };
  return {digestOf("specification", s.InputName),
          digestOf("engine", path(s.EngineFile)),
          digestOf("transmission", path(s.TransmissionFile)),
          digestOf("shift parameters", path(s.ShiftParamFile)),
          digestOf("full-load curve", path(s.FullLoadCurveFile)),
          digestOf("motoring curve", path(s.MotoringCurveFile)),
          digestOf("fuel map", path(s.FuelMapFile)),
          digestOf("urban gear schedule", path(s.UrbanScheduleFile)),
          digestOf("highway gear schedule", path(s.HighwayScheduleFile))};
}

}  // namespace

EvaluatedVehicle evaluateForAnalysis(const std::string& specName, const InputFiles& files) {
  EvaluatedVehicle result;
  Evaluation& run = result.run;
  run.settings.InputName = specName;
  {
    // The summary and the step messages are gathered cycle by cycle below.
    std::istringstream noInput;
    std::ostringstream out;
    std::ostringstream err;
    Console console{noInput, out, err};
    evaluateVehicle(run, console, files);
  }
  result.derived = deriveFigures(run.urbanFigures, run.midTownFigures, run.highwayFigures,
                                 run.settings.Kf1, run.settings.Kf2, run.vehicle.HighwayRatio);
  result.urbanStartSpeed = replayCycle(run.urban, run.urbanTrace, run, result.messages);
  collectSpeedChecks(run.urban, run.urbanTrace, result.messages);
  result.highwayStartSpeed = replayCycle(run.highway, run.highwayTrace, run, result.messages);
  collectSpeedChecks(run.highway, run.highwayTrace, result.messages);
  for (const std::string& warning :
       nonFiniteSpanWarnings(run.urbanFigures, run.midTownFigures, run.highwayFigures)) {
    result.messages.push_back({"", 0, std::string(trimmed(warning))});
  }
  result.inputs = inputDigests(run.settings, files);
  return result;
}

std::string urbanTableDigest() {
  std::string text;
  for (double v : urbanCycle().Vtarget) text.append(formatShortest(v)).append("\n");
  return sha256Hex(text);
}

}  // namespace hdfe
