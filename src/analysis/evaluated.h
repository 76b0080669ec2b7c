#pragma once
// One vehicle evaluated for the analysis tools: every record and both traces
// exactly as the evaluation produced them, the figures derived from them, the
// messages of the run attributed to cycle and second, and a digest of every
// input file read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "eval/evaluate.h"
#include "eval/figure_table.h"
#include "eval/figures.h"
#include "input/vehicle_texts.h"

namespace hdfe {
inline namespace analysis {

// A console message of the run. `second` is 0 when it belongs to no second.
struct RunMessage {
  std::string cycle;  // "URBAN", "HIGHWAY" or "" (the whole run)
  std::int32_t second = 0;
  std::string text;          // UTF-8
  std::int32_t repeats = 1;  // identical lines of the same second, shown once
};

struct InputFile {
  std::string role;  // "specification", "engine", ...
  std::string name;  // the path it was read from, relative to the working directory
  std::string sha256;
  std::uintmax_t bytes = 0;
  std::string shownName;  // `name` decoded, for the outputs that write UTF-8
};

struct EvaluatedVehicle {
  LoadedVehicle loaded;
  VehicleTexts texts;  // the vehicle's name and category, decoded once
  // The one evaluation, whole: per cycle its trace, events, counts and the
  // speed its preparatory step reached, the stop of a run that stopped
  // (evaluated with `keepStopped`: no figures then, the traces hold the
  // seconds up to the stop), the figures and the own routes in the order
  // given (a route that stopped holds its stop; the certification figures
  // stand).
  Evaluation evaluation;
  // The stop's likely cause in plain words (likelyCause), for a run that
  // stopped, in UTF-8.
  std::string cause;
  // The cycles as far as the traces go: seconds 1..Seconds of each
  // (CycleEvaluation::seconds), the whole cycle for a complete run.
  DriveCycle urbanDriven;
  DriveCycle highwayDriven;
  std::vector<RunMessage> messages;
  std::vector<InputFile> inputs;
  FigureSet figures;  // every figure of eval/figure_table.h
  // The own routes' tables, in the order of evaluation.routes.
  std::vector<std::shared_ptr<const RouteTable>> routeTables;

  const std::optional<RunStop>& stop() const { return evaluation.stop; }
};

// Evaluates the vehicle of the specification file `specName` with the one
// evaluation, its files read in the folder of `files`. A stop throws
// FatalStop (the reader's own, or one line that describes the stop), but a
// stop of the solver or the trace check with `keepStopped`: the result then
// holds the stop and the traces up to it. Own routes are evaluated beside
// the cycles, their gear schedules made by the rule.
EvaluatedVehicle evaluateForAnalysis(
    const std::string& specName, const InputFiles& files = {}, bool keepStopped = false,
    const std::vector<std::shared_ptr<const RouteTable>>& routes = {});

// The identity of the built-in URBAN speed table: the SHA-256 of its samples
// written one a line with shortest round-trip text.
std::string urbanTableDigest();

}  // namespace analysis
}  // namespace hdfe
