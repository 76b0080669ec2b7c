#pragma once
// The run driver: names, loading, simulation, figures, checks and reports.

#include <string>
#include <vector>

#include "base/output.h"
#include "eval/evaluate.h"
#include "eval/vehicle.h"
#include "input/input_files.h"
#include "services/version.h"

namespace hdfe {
inline namespace run {

// Everything of a run before its files are written: loading `v`, the
// summary, both cycles, the figures (torque-converter factors applied) and
// the trace checks, with the console lines of those steps. Returns the
// completed evaluation, from which with `v` the results file is written
// (report/reports.h). v.settings.InputName names the specification file;
// files named in `files` are read from the texts held there. A stop throws
// FatalStop.
Evaluation evaluateVehicle(LoadedVehicle& v, Console& console, const InputFiles& files = {});

// Runs the whole evaluation; args are the command-line arguments after the
// program name. Returns the process exit status: 0 on completion, 1 when the
// run stopped on a failure.
int runHdfe(const std::vector<std::string>& args, Console& console);

// The info file's text, as hdfe writes it beside every results file (and a
// study's --results and the optimiser's best folder beside theirs): the
// version and the local date and time.
std::string infoText();

// The current local date and time as 24 characters, e.g. "Fri Oct 14 09:05:07 2022".
std::string localDateTime();

}  // namespace run
}  // namespace hdfe
