// hdfe-optimize BASE_SPECIFICATION_FILE --free KEY=LO:HI ... [--choose KEY=a,b,c ...]
// [--objective FIGURE | --pareto FIGURE,FIGURE] [--require EXPR ...] [--evaluations N]
// [--allow-behind-target] [--seed S] [--jobs N] -o BEST_FOLDER [--history FILE.csv]
// [--report FILE.html]:
// the best drivetrain within the engineer's limits, each candidate evaluated
// exactly as hdfe evaluates it with its gear schedules made.

#include <CLI/CLI.hpp>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/fields.h"
#include "base/shift_jis.h"
#include "input/file_names.h"
#include "input/route_file.h"
#include "optimize/best_folder.h"
#include "optimize/design.h"
#include "optimize/history.h"
#include "optimize/optimize_report.h"
#include "optimize/search.h"
#include "run/driver.h"
#include "services/output_files.h"
#include "services/platform.h"
#include "services/safe_output.h"
#include "services/top_level.h"
#include "services/version.h"
#include "study/csv.h"
#include "study/evaluate.h"
#include "study/file_values.h"
#include "study/sampling.h"
#include "study/study.h"
#include "study/workers.h"
#include "tools/commands.h"
#include "tools/figure_options.h"
#include "tools/stop_lines.h"
#include "tools/usage.h"

namespace hdfe::tools::optimize_command {
namespace {

namespace fs = std::filesystem;
using namespace hdfe::optimize;
namespace study = hdfe::study;

// Set by the interrupt handler that requestStopOnInterrupt installs and read by runSearch, which
// stops taking new work once it is true.
std::atomic<bool> interruptRequested{false};

struct Arguments {
  std::string spec;
  std::vector<std::string> free;
  std::vector<std::string> choose;
  std::string objective = "average_km_per_l";
  std::vector<std::string> pareto;
  std::vector<std::string> require;
  std::size_t evaluations = 300;
  // Kept as text so that parseSeed can reject values outside the unsigned 64-bit range that CLI11
  // would otherwise read or wrap.
  std::string seed = "1";  // read by parseSeed, which refuses what is out of range
  unsigned jobs = hdfe::study::defaultJobs();
  std::string output;
  std::string history;
  std::string report;
  bool allowBehindTarget = false;
  double co2Factor = hdfe::kDieselCo2GramsPerLitre;
  std::vector<std::string> cycles;  // own route files
};

// Every refusal goes through FatalStop, so the guarded top level prints it on standard error and
// chooses the exit status.
[[noreturn]] void refuse(const std::string& message) {
  throw hdfe::FatalStop(hdfe::Channel::Err, {message});
}

void checkBaseLoads(const std::string& spec) {
  hdfe::LoadedVehicle base;
  base.settings.InputName = spec;
  try {
    // Loading the base here turns any load failure into a single line naming the base, before the
    // base files are read for the search.
    hdfe::loadVehicle(base, hdfe::filesBeside(spec));
  } catch (const hdfe::FatalStop& stop) {
    refuse("the base vehicle " + spec + " does not load: " + hdfe::describeFailure(stop));
  }
}

SearchOptions searchOptions(const Arguments& args) {
  SearchOptions options;
  if (!args.pareto.empty()) {
    // CLI11 has already split the value at commas; any count other than two, e.g. three figures,
    // is refused.
    if (args.pareto.size() != 2)
      refuse("--pareto takes two figures, e.g. --pareto urban_km_per_l,highway_km_per_l");
    options.objectives = args.pareto;
  } else {
    options.objectives = {args.objective};
  }
  for (const std::string& expression : args.require) {
    options.requirements.push_back(study::parseRequirement(expression));
  }
  options.scope.co2Factor = args.co2Factor;
  options.scope.routes = study::readRoutes(args.cycles);
  // A design counts only when it follows the cycles, and the own routes, as
  // the base does.
  if (!args.allowBehindTarget) study::addFollowingTheCycles(options.requirements, options.scope);
  options.evaluations = args.evaluations;
  // An out-of-range seed is refused here, along with the other option errors, before any
  // evaluation runs.
  options.seed = study::parseSeed(args.seed);
  options.jobs = args.jobs;
  return options;
}

// The progress line on a terminal, at most five times a second.
class ProgressLine {
 public:
  explicit ProgressLine(std::size_t budget) : budget_(budget) {}
  // Called with the search's result so far each time runSearch reports progress; most calls return
  // at once because of the 200 ms spacing.
  void operator()(const SearchResult& sofar) {
    const auto now = std::chrono::steady_clock::now();
    // last_ starts at the clock's epoch, so the first call always prints.
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::ostringstream line;
    // The leading carriage return writes each line over the previous one instead of scrolling.
    line << '\r' << sofar.trials.size() << '/' << budget_ << " evaluations";
    // Right after start the elapsed time can be zero, and the rate is then left out rather than
    // divided by zero.
    if (seconds > 0.0) {
      line << "  " << hdfe::formatFixed(static_cast<double>(sofar.trials.size()) / seconds, 1)
           << "/s";
    }
    // best starts as NaN. For the first feasible trial `objective <= NaN` is false, so its
    // negation takes that trial; after that only a larger objective replaces it.
    double best = NAN;
    for (const Trial& trial : sofar.trials) {
      if (trial.feasible && !(objectiveOf(sofar, trial) <= best)) best = objectiveOf(sofar, trial);
    }
    // NaN is the only value not equal to itself, so "best" is printed only when at least one
    // feasible trial has been seen.
    if (best == best) line << "  best " << hdfe::formatFixed(best, 4);
    // The trailing blanks cover any characters left over from a longer line printed earlier.
    line << "   ";
    std::cerr << line.str() << std::flush;
  }

 private:
  std::size_t budget_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
};

// How a trial followed the cycles: seconds behind the target and with the
// lack-of-torque caution, per cycle.
std::string followingText(const study::VariantResult& r) {
  // For example, "behind the target URBAN 3 s, HIGHWAY 0 s; lack of torque URBAN 1 s, HIGHWAY 0
  // s".
  return "behind the target URBAN " + std::to_string(r.urbanCounts.behindTarget) + " s, HIGHWAY " +
         std::to_string(r.highwayCounts.behindTarget) + " s; lack of torque URBAN " +
         std::to_string(r.urbanCounts.lackOfTorque) + " s, HIGHWAY " +
         std::to_string(r.highwayCounts.lackOfTorque) + " s";
}

std::string freeValues(const DesignSpace& space, const Trial& trial, const char* separator) {
  std::string text;
  for (std::size_t d = 0; d < space.dimensions.size(); ++d) {
    // The separator comes before every dimension except the first. With ", " and two dimensions
    // this gives "A = 1, B = 2"; with "\n  " it gives one value per indented line.
    text += (d == 0 ? "" : separator) + space.dimensions[d].name + " = " +
            hdfe::messageToUtf8(shownValue(space.dimensions[d], trial.x[d]));
  }
  return text;
}

// Each requirement the numbers miss, with how far: "final_ratio<4 (final_ratio
// is 4.875, 0.875 above 4)".
std::vector<std::string> misses(const SearchOptions& options, const study::BaseResult& base,
                                const study::NumericColumns& columns,
                                const std::vector<double>& numbers) {
  std::vector<std::string> lines;
  for (const study::Requirement& requirement : options.requirements) {
    // An empty text from missText means the requirement is met.
    const std::string miss = study::missText(requirement, numbers, base.numbers, columns);
    if (!miss.empty()) {
      lines.push_back(requirement.text + " (" + requirement.column + " " + miss + ")");
    }
  }
  return lines;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  // Parts are joined with ", ", and an empty vector gives an empty string.
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// Why no candidate is feasible: the requirement failed most often first, and
// the design that came closest. Nothing is written.
[[noreturn]] void noFeasible(const DesignSpace& space, const SearchResult& result,
                             const SearchOptions& options) {
  std::string text =
      "no feasible design in " + std::to_string(result.trials.size()) + " evaluations";
  std::size_t most = 0;
  // Finds the requirement that most often failed first. The scan starts at index 1 against index 0
  // and uses a strict comparison, so a tie keeps the earlier requirement.
  for (std::size_t k = 1; k < result.failedFirst.size(); ++k) {
    if (result.failedFirst[k] > result.failedFirst[most]) most = k;
  }
  // The most-failed requirement is named only when there are requirements and it failed at least
  // once.
  if (!options.requirements.empty() && result.failedFirst[most] > 0) {
    text += ": the requirement " + options.requirements[most].text + " failed most (first in " +
            std::to_string(result.failedFirst[most]) + ")";
  }
  if (result.stopped > 0) text += "; " + std::to_string(result.stopped) + " stopped";
  if (result.closest) {
    // closest is an index into result.trials, like best and the front entries.
    const Trial& closest = result.trials[*result.closest];
    text += "; the closest design, e" + std::to_string(closest.number) + " (" +
            freeValues(space, closest, ", ") + "), misses " +
            joined(misses(options, result.base, result.columns, closest.numbers));
  }
  // refuse throws, so the history that runOptimizer writes afterwards is never reached from here.
  refuse(text +
         "; nothing was written: widen the bounds, loosen the requirements or give more "
         "--evaluations");
}

// Each own route's km/l and seconds behind its target, marked as what they
// are.
void routeLines(std::ostream& out, const study::VariantResult& r) {
  for (const hdfe::RouteFigureSet& route : r.routes) {
    out << "  route " << route.name << " " << hdfe::formatFixed(route.figures.FuelEconomy, 4)
        << " km/l, behind the target " << route.counts.behindTarget
        << " s (own route: not a certification figure)\n";
  }
}

void printTrial(std::ostream& out, const DesignSpace& space, const Trial& trial) {
  const auto& figures = trial.result;
  // Four figures rounded to four decimals, e.g. "  AVERAGE 10.1234  URBAN 9.8765 ...".
  out << "  AVERAGE " << hdfe::formatFixed(figures.derived.AverageFC, 4) << "  URBAN "
      << hdfe::formatFixed(figures.urban.FuelEconomy, 4) << "  HIGHWAY "
      << hdfe::formatFixed(figures.highway.FuelEconomy, 4) << "  MID-TOWN "
      << hdfe::formatFixed(figures.midTown.FuelEconomy, 4) << " km/l\n";
  out << "  " << followingText(figures) << '\n';
  routeLines(out, figures);
  // The separator puts each free value on its own line at the same two-space indent as the figures
  // above it.
  out << "  " << freeValues(space, trial, "\n  ") << '\n';
}

// Every requirement a design must meet, those added by default marked.
void printRequirements(std::ostream& out, const SearchOptions& options) {
  // With no requirements nothing is printed, not even the heading.
  if (options.requirements.empty()) return;
  std::vector<std::string> typed;
  std::vector<std::string> byDefault;
  for (const study::Requirement& requirement : options.requirements) {
    (requirement.byDefault ? byDefault : typed).push_back(requirement.text);
  }
  // The "; " goes only between two non-empty groups, so a run with only default requirements
  // prints "Requirements: " followed directly by those requirements.
  out << "Requirements: " << joined(typed) << (typed.empty() || byDefault.empty() ? "" : "; ");
  if (!byDefault.empty()) {
    // The note uses "it" or "them" depending on how many requirements were added by default.
    out << joined(byDefault) << " (by default: no more seconds behind the target than the base; "
        << study::kAllowBehindTarget << " lifts " << (byDefault.size() == 1 ? "it" : "them") << ")";
  }
  out << ".\n";
}

// The base as the search compares with it, and the requirements it fails:
// the search starts from it all the same.
void printBase(std::ostream& out, const SearchOptions& options, const study::BaseResult& baseResult,
               const study::NumericColumns& columns) {
  const study::VariantResult& base = baseResult.result;
  out << "Base: AVERAGE " << hdfe::formatFixed(base.derived.AverageFC, 4) << "  URBAN "
      << hdfe::formatFixed(base.urban.FuelEconomy, 4) << "  HIGHWAY "
      << hdfe::formatFixed(base.highway.FuelEconomy, 4) << " km/l; " << followingText(base)
      << ".\n";
  routeLines(out, base);
  // The base's numbers are checked against the same requirements as any candidate, and reported
  // here even though the search still starts from the base.
  const std::vector<std::string> failed = misses(options, baseResult, columns, baseResult.numbers);
  if (failed.empty()) return;
  out << "The base fails " << failed.size()
      << (failed.size() == 1 ? " requirement" : " requirements")
      << "; the search looks for a design that meets every one:\n";
  for (const std::string& line : failed) out << "  " << line << '\n';
}

void printBest(std::ostream& out, const DesignSpace& space, const SearchResult& result,
               const SearchOptions& options) {
  // Only reached after runOptimizer has checked that result.best is set.
  const Trial& best = result.trials[*result.best];
  const double value = objectiveOf(result, best);
  const double base = result.baseObjectives.front();
  // The change is a percentage of the base. An objective of 10.5 against a base of 10 gives (0.5 /
  // 10) × 100 = 5, shown with its sign to two decimals.
  const std::string change = hdfe::formatSignedFixed((value - base) / base * 100.0, 2);
  out << "Best of " << result.trials.size() << " evaluations: " << options.objectives.front() << ' '
      << hdfe::formatShortest(value) << " (base " << hdfe::formatShortest(base) << ", " << change
      << " %), evaluation " << best.number << ", generation " << best.generation << ":\n";
  printTrial(out, space, best);
}

void printFront(std::ostream& out, const DesignSpace& space, const SearchResult& result,
                const SearchOptions& options) {
  out << "Pareto front of " << options.objectives[0] << " and " << options.objectives[1] << ": "
      << result.front.size() << " feasible designs no other beats in both:\n";
  // result.front holds indices into result.trials, one for each design on the front.
  for (const std::size_t k : result.front) {
    const Trial& trial = result.trials[k];
    // The two objective values are shown in the order --pareto gave them, followed by each free
    // value as NAME=VALUE.
    out << "  e" << trial.number << "  " << hdfe::formatShortest(objectiveOf(result, trial, 0))
        << "  " << hdfe::formatShortest(objectiveOf(result, trial, 1));
    for (std::size_t d = 0; d < space.dimensions.size(); ++d) {
      out << "  " << space.dimensions[d].name << '='
          << hdfe::messageToUtf8(shownValue(space.dimensions[d], trial.x[d]));
    }
    out << "  behind s U/H " << trial.result.urbanCounts.behindTarget << '/'
        << trial.result.highwayCounts.behindTarget << ", no torque s U/H "
        << trial.result.urbanCounts.lackOfTorque << '/' << trial.result.highwayCounts.lackOfTorque;
    // Own routes, as the cycles: km/l and seconds behind the route's target.
    for (const hdfe::RouteFigureSet& route : trial.result.routes) {
      out << "; " << route.name << ' ' << hdfe::formatFixed(route.figures.FuelEconomy, 4)
          << " km/l, behind s " << route.counts.behindTarget;
    }
    out << '\n';
  }
}

void printCounts(std::ostream& out, const SearchResult& result) {
  // The count printed is result.generations + 1, so a result with generations 0 is reported as 1
  // generation.
  out << result.trials.size() << " evaluations (" << result.stopped << " stopped) in "
      << result.generations + 1 << " generations";
  // Repeated and refused proposals are mentioned only when there are any.
  if (result.repeats > 0) out << "; " << result.repeats << " repeated proposals taken from before";
  if (result.refused > 0) {
    out << "; " << result.refused << " proposals with gear ratios out of order not evaluated";
  }
  // A search that took no measurable time shows a rate of 0 instead of dividing by zero.
  const double rate =
      result.seconds > 0.0 ? static_cast<double>(result.trials.size()) / result.seconds : 0.0;
  out << "; " << hdfe::formatFixed(result.seconds, 1) << " s, " << hdfe::formatFixed(rate, 1)
      << " evaluations/s on " << result.threads << (result.threads == 1 ? " thread" : " threads")
      << ".\n";
}

// The best folder: a folder, or a name where one can be made.
void checkBestFolder(const std::string& folder) {
  std::error_code error;
  const fs::path path(folder);
  // An existing path is accepted only if it is a folder. If a regular file stands there, the run
  // stops before the search.
  if (fs::exists(path, error) && !fs::is_directory(path, error)) {
    refuse("-o " + folder +
           ": it is a file, not a folder; give the folder to write the best "
           "design to");
  }
  // The nearest folder there, where the missing ones will be made.
  fs::path there = path;
  // Walks up from the named folder to the nearest part of the path that exists, checking each
  // missing name against the system's length limit. For "out/a/b" where only "out" exists,
  // "out/a/b" and "out/a" are checked and the walk stops at "out".
  while (!there.empty() && !fs::exists(there, error)) {
    if (!hdfe::nameFits(there.string())) {
      refuse("cannot make the best folder " + folder + ": " + std::strerror(ENAMETOOLONG));
    }
    there = there.parent_path();
  }
  // A relative path none of whose parts exist ends with an empty path, which stands for the
  // current folder.
  if (there.empty()) there = ".";
  if (!fs::is_directory(there, error)) {
    refuse("cannot make the best folder " + folder + ": " + there.string() + " is not a folder");
  }
  // Creating and then removing a scratch file in that folder shows it can be written to; errno
  // then holds the system's reason for a failure.
  const std::optional<std::string> probe = hdfe::createScratchFile((there / "probe").string());
  if (!probe) refuse("cannot make the best folder " + folder + ": " + std::strerror(errno));
  hdfe::removeScratchFile(*probe);
}

// What the end of the run needs of the outputs, found before the search: the
// files the base is read from (which need not be there at the end), and the
// names the best folder's files must leave to the history and the report.
struct OutputPlan {
  // The base's input files together with the route files, which no output may coincide with.
  std::vector<hdfe::NamedInput> inputs;
  // File names in the best folder that the history or the report will take, so the best folder's
  // own files must use other names.
  std::vector<std::string> avoid;
};

// Every output is checked before the search rather than after it: the best
// folder, the history and the report may neither be a file the base vehicle
// is read from nor each other, nor a file of the best folder as far as its
// names are known; each must be a name the system takes, in a folder that
// can be written.
OutputPlan checkOutputNames(const Arguments& args, const study::BaseFiles& base,
                            const DesignSpace& space) {
  OutputPlan plan;
  // Route files count as inputs too, so an output name that equals a --cycle file is refused.
  plan.inputs = baseInputs(args.spec);
  for (const std::string& cycle : args.cycles) plan.inputs.push_back({"route file", cycle});
  checkBestFolder(args.output);
  std::vector<hdfe::OutputFile> outputs;
  // Only the outputs that were asked for are checked; an empty name means that output was not
  // requested.
  for (const std::string* name : {&args.history, &args.report}) {
    if (!name->empty()) outputs.push_back({*name, nullptr});
  }
  hdfe::checkOutputs(outputs, plan.inputs, "output file");
  // outputPlace and fileIdentity are both optional; when either is missing, the comparisons that
  // depend on it are skipped.
  const std::optional<hdfe::OutputPlace> folderPlace = hdfe::outputPlace(args.output);
  const std::optional<hdfe::FileIdentity> folderIdentity =
      hdfe::fileIdentity((fs::path(args.output) / ".").string());
  for (const hdfe::OutputFile& output : outputs) {
    const std::optional<hdfe::OutputPlace> place = hdfe::outputPlace(output.name);
    if (place && folderPlace && *place == *folderPlace) {
      refuse("cannot write " + output.name + ": it is the best folder " + args.output +
             "; give it another name");
    }
    // Each output is proved writable the same way as the best folder, with a scratch file that is
    // created and then removed.
    const std::optional<std::string> probe =
        hdfe::createScratchFile(hdfe::resolvedOutputName(output.name));
    if (!probe) refuse("cannot write " + output.name + ": " + std::strerror(errno));
    hdfe::removeScratchFile(*probe);
    // A history or report written inside the best folder reserves its file name there, e.g. "-o
    // best --history best/history.csv" reserves "history.csv".
    if (place && folderIdentity && place->folder == *folderIdentity) {
      plan.avoid.push_back(fs::path(hdfe::resolvedOutputName(output.name)).filename().string());
    }
  }
  if (!folderIdentity) return plan;  // a new folder: nothing in it to meet
  // The folder's files by the names known now (the others are numbered
  // around the history and the report).
  std::vector<hdfe::OutputFile> files;
  std::set<std::string> seen;
  for (const std::string& name : knownFolderNames(base, space)) {
    // Names are lowercased only to drop duplicates that differ just in case; the name added to the
    // list keeps its own spelling.
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Names the system reserves and names already seen are skipped, so each file of the folder is
    // checked once.
    if (!hdfe::reservedNameReason(name).empty() || !seen.insert(lower).second) continue;
    files.push_back({(fs::path(args.output) / name).string(), nullptr});
    const std::optional<hdfe::OutputPlace> place = hdfe::outputPlace(files.back().name);
    for (const hdfe::OutputFile& output : outputs) {
      // An output at the same place as one of the best folder's files would be written over by it,
      // so the run is refused before the search.
      if (place && hdfe::outputPlace(output.name) == place) {
        refuse("cannot write " + output.name + ": the best folder's file " + files.back().name +
               " would be written over it; give it another name");
      }
    }
  }
  hdfe::checkOutputs(files, plan.inputs, "best folder file");
  return plan;
}

// Writes the history and (for a complete search) the best folder; the
// history also when nothing feasible was found, to show why.
void writeHistory(const Arguments& args, const History* history) {
  if (!history) return;
  const std::string text = history->text();
  hdfe::writeAllOrNothing({{args.history, [&](std::ostream& out) { out << text; }}},
                          "history file");
}

int runOptimizer(const Arguments& args) {
  if (args.spec.empty()) refuse("a base specification file is needed (hdfe-optimize --help)");
  if (args.output.empty())
    refuse("-o BEST_FOLDER is needed: the folder the best design is written to");
  // The options come first, so a bad --pareto, requirement, route or seed is refused before the
  // base is loaded or evaluated.
  SearchOptions options = searchOptions(args);
  checkBaseLoads(args.spec);
  const study::BaseFiles base = study::readBaseFiles(args.spec);
  // The design space is built against the base's files, so the keys named by --free and --choose
  // are checked against what the base holds.
  const DesignSpace space = parseDesign(args.free, args.choose, base);
  std::vector<std::size_t> objectiveColumns;
  // Binds the objectives and requirements to columns of the study table; objectiveColumns is
  // filled as a side effect.
  const study::NumericColumns columns = bindSearch(space, options, objectiveColumns);
  // Outputs are checked after the design space is known, because the names of the best folder's
  // files depend on it.
  const OutputPlan outputs = checkOutputNames(args, base, space);
  // Said once every option is taken: a refused one is the run's only line.
  std::ostream& console = std::cout;
  for (const auto& route : options.scope.routes) {
    console << route->file << ": " << hdfe::describeRoute(*route)
            << "; its figures are not certification figures; gear schedules made for each "
               "design.\n";
  }
  console << "Evaluating the base vehicle with its gear schedules made.\n" << std::flush;
  // baseResult is moved into runSearch further down, so it is printed here while it is still owned
  // by this function.
  study::BaseResult baseResult = checkBase(base, space, options);
  printRequirements(console, options);
  printBase(console, options, baseResult, columns);

  hdfe::installOutputSignalHandling();
  hdfe::requestStopOnInterrupt(interruptRequested);
  console << "Optimising " << space.dimensions.size()
          << (space.dimensions.size() == 1 ? " value" : " values") << " for "
          << (options.objectives.size() == 1
                  ? options.objectives.front()
                  : options.objectives[0] + " and " + options.objectives[1])
          << " in at most " << options.evaluations << " evaluations on " << options.jobs
          << (options.jobs == 1 ? " thread" : " threads") << "; Ctrl-C ends the search and keeps "
          << "the best found.\n"
          << std::flush;
  std::optional<History> history;
  // The history collects every trial through the callback below, but only when a file for it was
  // named.
  if (!args.history.empty()) history.emplace(space, base, options);
  std::optional<ProgressLine> progressLine;
  // The progress line is drawn only when standard error is a terminal, so logs written to a file
  // get no carriage returns.
  if (hdfe::standardErrorIsTerminal()) progressLine.emplace(options.evaluations);
  const SearchResult result = runSearch(
      base, space, options, std::move(baseResult), interruptRequested,
      [&](const Trial& trial) {
        if (history) history->add(trial);
      },
      [&](const SearchResult& sofar) {
        if (progressLine) (*progressLine)(sofar);
      });
  // A carriage return followed by the ANSI erase-to-end-of-line sequence clears the progress line
  // before the summary is printed.
  if (progressLine) std::cerr << "\r\033[K" << std::flush;
  if (result.interrupted) console << "Interrupted: the best design found so far is kept.\n";
  printCounts(console, result);
  // A failed search writes only the history, never a best folder, and refuse then ends the run.
  if (!result.failure.empty()) {
    // The evaluations done are the search's trace up to its failure.
    writeHistory(args, history ? &*history : nullptr);
    refuse("the optimiser failed after " + std::to_string(result.trials.size()) + " evaluations (" +
           result.failure + "); no best design is written" +
           (history ? "; the history holds the evaluations done" : ""));
  }
  // noFeasible throws, so every line below runs only when a best design was found.
  if (!result.best) noFeasible(space, result, options);
  writeHistory(args, history ? &*history : nullptr);
  if (options.objectives.size() == 1) {
    printBest(console, space, result, options);
  } else {
    printFront(console, space, result, options);
  }
  const Trial& best = result.trials[*result.best];
  const BestFolder folder =
      makeBestFolder(base, best.changes, best.result, args.output, outputs.avoid);
  std::string report;
  if (!args.report.empty()) {
    // The base as the search saw it: its gear schedules made.
    const BestFolder baseMade =
        makeBestFolder(base, {}, result.base.result, args.output, outputs.avoid);
    // The page is built before anything is written, so a failure while building it leaves the best
    // folder unwritten.
    report = optimizeReportPage({space, options, result, base, args.spec, baseMade, folder});
  }
  writeBestFolder(folder, args.output, outputs.inputs);
  console << "Wrote the best design to " << args.output << ": " << folder.specName
          << " and the files it names; hdfe " << folder.specName << " gives " << folder.resultsName
          << ".\n";
  if (!args.report.empty()) {
    hdfe::writeAllOrNothing({{args.report, [&](std::ostream& out) { out << report; }}},
                            "report file");
    console << "Wrote the report " << args.report << ".\n";
  }
  // An interrupted search that still wrote its best design exits with 130, the usual shell status
  // for a run ended by Ctrl-C (128 plus SIGINT's 2).
  return result.interrupted ? 130 : 0;
}

}  // namespace

int run(int argc, char** argv) {
  CLI::App app{
      "Searches the drivetrain values given free for the design that maximises a figure (or "
      "the Pareto front of two), within the requirements, each candidate evaluated exactly as "
      "hdfe evaluates it with both gear schedules made by the hdfe-schedule rule. Writes the "
      "best design as a complete vehicle folder.",
      "hdfe-optimize"};
  Arguments args;
  app.add_option("BASE_SPECIFICATION_FILE", args.spec, "specification file of the base vehicle");
  app.add_option("--free", args.free,
                 "KEY=LO:HI: a numeric key free between its bounds (LO:HI:STEP: in decimal steps); "
                 "each gear ratio on its own as main_ratio_N or sub_ratio_N; repeatable")
      ->type_name("KEY=LO:HI")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--choose", args.choose,
                 "KEY=a,b,c: one of the values for any key (final ratios, gearbox files, tires, "
                 "fuel maps); repeatable")
      ->type_name("KEY=VALUES")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  auto* objective = app.add_option("--objective", args.objective,
                                   "the figure to maximise, a column of the study table "
                                   "(default average_km_per_l)")
                        ->type_name("FIGURE");
  app.add_option("--pareto", args.pareto,
                 "two figures to maximise together: the front of designs no other beats in both")
      ->type_name("FIGURE,FIGURE")
      ->delimiter(',')
      ->excludes(objective);
  app.add_option("--require", args.require,
                 "COLUMN<=VALUE (or >=, <, >, ==, !=), VALUE a number or base, as hdfe-study "
                 "--require; only designs that meet every requirement count; repeatable")
      ->type_name("EXPR")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag("--allow-behind-target", args.allowBehindTarget,
               "count designs however many seconds they fall behind the target; by default a "
               "design counts only when it falls behind on each cycle no more than the base "
               "(urban_behind_target_s<=base, highway_behind_target_s<=base, and "
               "ROUTE_behind_target_s<=base for each --cycle)");
  app.add_option("--evaluations", args.evaluations,
                 "the most candidates evaluated (300); a candidate proposed again is not "
                 "evaluated again")
      ->check(CLI::Range(std::size_t{2}, std::size_t{100000}));
  app.add_option("--seed", args.seed,
                 "the search's seed (1), a whole number from 0 to 18446744073709551615: one seed "
                 "gives one result on every machine and for every --jobs")
      ->type_name("SEED");
  app.add_option("--jobs", args.jobs, "evaluation threads (default: the hardware threads)")
      ->check(CLI::Range(1u, 1024u));
  app.add_option("-o,--output", args.output, "the folder the best design is written to")
      ->type_name("BEST_FOLDER");
  app.add_option("--history", args.history,
                 "every evaluation as a row of hdfe-study's table, with its evaluation and "
                 "generation numbers")
      ->type_name("FILE.csv");
  app.add_option("--report", args.report, "a self-contained HTML page of the search")
      ->type_name("FILE.html");
  addCo2FactorOption(app, args.co2Factor);
  addCycleOption(app, args.cycles);
  app.set_version_flag("--version", std::string("hdfe-optimize ") + hdfe::kVersionText);
  nameTheToolInUsageMessages(app, "hdfe-optimize");
  hdfe::useBinaryConsole();
  hdfe::StandardStreams streams;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help, the version or the parse error and returns 0 for help and version;
    // any other parse failure becomes status 1.
    return streams.finish(app.exit(error) == 0 ? 0 : 1, "hdfe-optimize");
  }
  const int status = hdfe::runGuarded(std::cout, std::cerr, [&] {
    try {
      return runOptimizer(args);
    } catch (hdfe::FatalStop& stop) {
      // The stop's message is reworded with the tool's name, then rethrown so that runGuarded
      // decides the exit status.
      sayAsTool(stop, "hdfe-optimize");
      throw;
    }
  });
  return streams.finish(status, "hdfe-optimize");
}

}  // namespace hdfe::tools::optimize_command
