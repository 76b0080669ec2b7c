// hdfe-study BASE_SPECIFICATION_FILE [--vary KEY=VALUES]... [--variants FILE.csv]
// [-o STUDY.csv] [--schedules auto|files] [--results DIR] [--jobs N]: many variants
// of one vehicle evaluated in-process, one CSV row each.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/fields.h"
#include "base/shift_jis.h"
#include "input/file_names.h"
#include "input/reader_support.h"
#include "run/driver.h"
#include "services/output_files.h"
#include "services/platform.h"
#include "services/safe_output.h"
#include "services/top_level.h"
#include "study/evaluate.h"
#include "study/file_values.h"
#include "study/keys.h"
#include "study/plan.h"
#include "study/results_files.h"
#include "study/sampling.h"
#include "study/sensitivity.h"
#include "study/study.h"
#include "study/study_report.h"
#include "study/workers.h"
#include "tools/commands.h"
#include "tools/figure_options.h"
#include "tools/usage.h"

namespace hdfe::tools::study_command {
namespace {

namespace fs = std::filesystem;
using namespace hdfe::study;

std::atomic<bool> interruptRequested{false};

struct Arguments {
  std::string spec;
  std::vector<std::string> vary;
  std::string variantsFile;
  std::string output;
  std::string schedules;
  std::string results;
  unsigned jobs = hdfe::study::defaultJobs();
  bool keys = false;
  std::vector<std::string> require;
  std::optional<double> sensitivity;
  std::vector<std::string> sensitivityKeys;
  std::vector<std::string> sample;
  std::size_t samples = 100;
  std::string seed = "1";  // read by parseSeed, which refuses what is out of range
  std::string report;
  bool allowBehindTarget = false;
  double co2Factor = hdfe::kDieselCo2GramsPerLitre;
  std::vector<std::string> cycles;
};

[[noreturn]] void refuse(const std::string& message) {
  throw hdfe::FatalStop(hdfe::Channel::Err, {message});
}

// A stream that takes the study's rows when the table written is another
// (a sensitivity study writes its changes instead).
class DiscardBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// A study varies values in one way: a grid or variants file, a sensitivity
// around the base, or random samples.
void checkStudyKind(const Arguments& args) {
  const bool grid = !args.vary.empty() || !args.variantsFile.empty();
  if (args.sensitivity && (grid || !args.sample.empty())) {
    refuse(
        "--sensitivity moves each key alone around the base; it takes no --vary, --variants "
        "or --sample");
  }
  if (!args.sample.empty() && grid) {
    refuse("--sample draws every value of its variants; it takes no --vary or --variants");
  }
  if (args.sensitivity && !args.require.empty()) {
    refuse("--require judges the variants of a grid or a sample; a sensitivity study ranks none");
  }
  if ((args.sensitivity || !args.sample.empty()) && args.allowBehindTarget) {
    refuse(
        "--allow-behind-target lifts a requirement of the ranking of a grid or a variants "
        "file; a sensitivity or a sampled study ranks no variant");
  }
  if (!args.sensitivityKeys.empty() && !args.sensitivity) {
    refuse("--sensitivity-keys needs --sensitivity PCT");
  }
  if (args.sensitivity && !(*args.sensitivity > 0.0 && *args.sensitivity < 100.0)) {
    refuse("--sensitivity takes a percentage above 0 and below 100");
  }
}

void printKeys(std::ostream& out) {
  out << "Keys (* changes what the gear schedule rule chooses: the ratios, engine speeds, "
         "full-load "
         "torque, masses and resistances; gear schedules are made for each variant by "
         "default)\n";
  for (const StudyKey& key : studyKeys()) {
    // The curve keys change the fuel map and torque curve files as a whole.
    const std::string place =
        key.file == KeyFile::Curves ? std::string() : "value " + std::to_string(key.slot + 1);
    out << "  " << (key.drivetrain ? '*' : ' ') << ' ' << std::left << std::setw(22) << key.name
        << std::setw(15) << keyFileName(key.file) << std::setw(10) << place << key.meaning << '\n';
  }
}

StudyPlan makePlan(const Arguments& args, std::ostream& console, std::vector<std::string>& notes) {
  if (!args.sample.empty()) {
    SamplePlan samples;
    for (const std::string& option : args.sample) samples.axes.push_back(parseSample(option));
    samples.count = args.samples;
    samples.seed = parseSeed(args.seed);
    return StudyPlan(std::move(samples));
  }
  std::vector<VaryAxis> axes;
  std::size_t values = 0;
  for (const std::string& option : args.vary) {
    axes.push_back(parseVary(option, values));
    values += axes.back().values.size();
    if (!axes.back().warning.empty()) {
      console << "Warning: " << axes.back().warning << '\n';
      notes.push_back("Warning: " + axes.back().warning);
    }
  }
  std::optional<VariantTable> table;
  if (!args.variantsFile.empty()) {
    // Opened as the input files are: a FIFO or a device is refused without
    // waiting on it, and a file beyond any sensible table before it is read.
    const std::unique_ptr<std::istream> in = hdfe::openInput(
        args.variantsFile, {}, hdfe::InputKind::Variants, hdfe::NamedIn::CommandLine);
    if (!in) refuse("cannot open the variants file " + args.variantsFile);
    table = readVariantTable(*in, args.variantsFile);
  }
  return StudyPlan(std::move(axes), std::move(table));
}

// Gear schedule files are fit for one drivetrain: a study that changes it
// makes the schedules of each variant unless told otherwise.
ScheduleSource chooseSchedules(const Arguments& args, const StudyPlan& plan, std::ostream& note) {
  const StudyKey* schedule = nullptr;
  for (const StudyKey* key : plan.columns()) {
    if (key->name == "urban_schedule" || key->name == "highway_schedule") schedule = key;
  }
  if (args.schedules == "files") return ScheduleSource::Files;
  if (args.schedules == "auto") {
    if (schedule != nullptr) {
      refuse("--schedules auto makes the gear schedules, yet " + std::string(schedule->name) +
             " is varied");
    }
    return ScheduleSource::Made;
  }
  const DefaultSchedules chosen = defaultSchedules(plan.columns());
  if (chosen.source == ScheduleSource::Files) return ScheduleSource::Files;
  note << "Note: " << chosen.drivetrainKey->name
       << " changes what the gear schedule rule chooses, so both gear schedules are made for "
          "each variant (--schedules files uses the specification's schedule files).\n";
  return ScheduleSource::Made;
}

hdfe::RunSettings loadBase(const std::string& spec) {
  hdfe::VehicleRun base;
  base.settings.InputName = spec;
  try {
    hdfe::loadVehicle(base, hdfe::filesBeside(spec));
    return base.settings;
  } catch (const hdfe::FatalStop& stop) {
    refuse("the base vehicle " + spec + " does not load: " + stopMessage(stop));
  }
}

// The files the study reads for its base vehicle, as paths from the working
// directory.
std::vector<hdfe::NamedInput> studyInputs(const Arguments& args, const hdfe::RunSettings& base) {
  const hdfe::InputFiles files = hdfe::filesBeside(args.spec);
  std::vector<hdfe::NamedInput> inputs = hdfe::vehicleInputs(base, files);
  inputs.push_back({"URBAN gear schedule file", hdfe::inputPath(base.UrbanScheduleFile, files)});
  inputs.push_back(
      {"HIGHWAY gear schedule file", hdfe::inputPath(base.HighwayScheduleFile, files)});
  inputs.push_back({"variants file", args.variantsFile});
  for (const std::string& cycle : args.cycles) inputs.push_back({"route file", cycle});
  return inputs;
}

// The study table is never written over a file the study reads.
void checkOutput(const Arguments& args, const hdfe::RunSettings& base) {
  std::vector<hdfe::OutputFile> outputs;
  if (!args.output.empty()) outputs.push_back({args.output, nullptr});
  if (!args.report.empty()) outputs.push_back({args.report, nullptr});
  if (outputs.empty()) return;
  hdfe::checkOutputs(outputs, studyInputs(args, base),
                     args.report.empty() ? "study table" : "study output");
}

// The table grows row by row in a scratch file beside its target, which it
// replaces once the study ends (also when interrupted): an earlier table is
// never left half overwritten. The report is made the same way, and the two
// replace their targets together or not at all.
class TableFile {
 public:
  explicit TableFile(const std::string& name, std::string what = "study table")
      : what_(std::move(what)), output_(name) {
    if (const auto failure = output_.failure()) refuse(message(*failure));
  }
  std::ostream& stream() { return output_.stream(); }
  std::optional<std::string> failure() const { return output_.failure(); }
  std::string message(const std::string& reason) const {
    return "cannot write the " + what_ + " " + output_.name() + ": " + reason;
  }
  hdfe::ScratchOutput& output() { return output_; }

 private:
  std::string what_;
  hdfe::ScratchOutput output_;
};

// Replaces the targets of the table and the report, those there are, as one set.
void replaceTargets(std::optional<TableFile>& table, std::optional<TableFile>& report) {
  std::vector<TableFile*> files;
  for (std::optional<TableFile>* file : {&table, &report}) {
    if (*file) files.push_back(&**file);
  }
  std::vector<hdfe::ScratchOutput*> set;
  for (TableFile* file : files) set.push_back(&file->output());
  std::string reason;
  if (const std::optional<std::size_t> failed = hdfe::replaceTogether(set, reason)) {
    refuse(files[*failed]->message(reason));
  }
}

std::string clock(double seconds) {
  const long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

void showProgress(std::size_t written, std::size_t total, double seconds) {
  const double rate = seconds > 0.0 ? static_cast<double>(written) / seconds : 0.0;
  std::ostringstream line;
  line << '\r' << written << '/' << total << " variants  " << hdfe::formatFixed(rate, 1) << "/s";
  if (rate > 0.0) line << "  " << clock(static_cast<double>(total - written) / rate) << " left";
  line << "   ";
  std::cerr << line.str() << std::flush;
}

std::string bothCycles(std::int32_t urban, std::int32_t highway) {
  return std::to_string(urban) + "/" + std::to_string(highway);
}

// Rows of cells, each column as wide as its widest cell (counted in
// characters, not bytes), two blanks between columns.
void printAligned(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
  const auto width = [](const std::string& text) {
    std::size_t characters = 0;
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return characters;
  };
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], width(row[c]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      if (c + 1 < row.size()) line.append(widths[c] - width(row[c]) + 2, ' ');
    }
    out << line << '\n';
  }
}

void printBest(std::ostream& out, const StudyPlan& plan, const StudySummary& summary,
               bool withRequirements) {
  if (summary.best.empty()) {
    if (withRequirements && summary.written > 0) out << "No variant meets every requirement.\n";
    return;
  }
  out << (withRequirements ? "Best feasible variants by AVERAGE (km/l):\n"
                           : "Best variants by AVERAGE (km/l):\n");
  // How each followed the cycles, URBAN/HIGHWAY: seconds behind the target
  // and with the lack-of-torque caution.
  std::vector<std::vector<std::string>> rows{
      {"rank", "name", "AVERAGE", "URBAN", "HIGHWAY", "behind s U/H", "no torque s U/H"}};
  for (const StudyKey* key : plan.columns()) rows.front().emplace_back(key->name);
  if (summary.base && summary.base->result.complete) {
    const VariantResult& base = summary.base->result;
    rows.push_back({"base", "(base)", hdfe::formatFixed(base.derived.AverageFC, 4),
                    hdfe::formatFixed(base.urban.FuelEconomy, 4),
                    hdfe::formatFixed(base.highway.FuelEconomy, 4),
                    bothCycles(base.urbanCounts.behindTarget, base.highwayCounts.behindTarget),
                    bothCycles(base.urbanCounts.lackOfTorque, base.highwayCounts.lackOfTorque)});
    rows.back().insert(rows.back().end(), summary.base->values.begin(), summary.base->values.end());
  }
  for (std::size_t k = 0; k < summary.best.size(); ++k) {
    const RankedVariant& best = summary.best[k];
    std::vector<std::string> row{
        std::to_string(k + 1),
        hdfe::messageToUtf8(best.name),
        hdfe::formatFixed(best.average, 4),
        hdfe::formatFixed(best.urban, 4),
        hdfe::formatFixed(best.highway, 4),
        bothCycles(best.urbanCounts.behindTarget, best.highwayCounts.behindTarget),
        bothCycles(best.urbanCounts.lackOfTorque, best.highwayCounts.lackOfTorque)};
    row.insert(row.end(), best.values.begin(), best.values.end());
    rows.push_back(std::move(row));
  }
  printAligned(out, rows);
}

void printRequirements(std::ostream& out, const StudyOptions& options,
                       const StudySummary& summary) {
  if (options.requirements.empty()) return;
  if (summary.base && !summary.base->result.complete) {
    const bool byDefault = std::any_of(options.requirements.begin(), options.requirements.end(),
                                       [](const Requirement& r) { return r.byDefault; });
    const bool typed =
        std::any_of(options.requirements.begin(), options.requirements.end(),
                    [](const Requirement& r) { return r.againstBase && !r.byDefault; });
    out << "Warning: the base vehicle stopped (" << summary.base->result.message << ")";
    if (typed) out << "; every requirement of yours against base fails";
    if (byDefault) {
      out << "; every variant that completes the cycles follows them better than the base, so "
             "the default requirements hold for it: see the seconds behind the target in the "
             "ranking";
    }
    out << ".\n";
  }
  out << summary.feasible << " of " << summary.written << " variants meet every requirement";
  if (summary.stopped > 0) out << "; " << summary.stopped << " stopped";
  out << ".\n";
  for (std::size_t k = 0; k < options.requirements.size(); ++k) {
    out << "  " << options.requirements[k].text << ": failed first by " << summary.failedFirst[k];
    if (options.requirements[k].byDefault) {
      out << " (by default: no more seconds behind the target than the base; " << kAllowBehindTarget
          << " lifts it)";
    }
    out << '\n';
  }
}

void printSummary(std::ostream& out, const StudyPlan& plan, const StudyOptions& options,
                  const StudySummary& summary, bool sampledOrMoved) {
  unsigned jobs = options.jobs;
  printRequirements(out, options, summary);
  // Rankings are for grids and variants files: a sensitivity or a sample
  // has no best variant to build.
  if (!sampledOrMoved) printBest(out, plan, summary, !options.requirements.empty());
  const double rate =
      summary.seconds > 0.0 ? static_cast<double>(summary.written) / summary.seconds : 0.0;
  if (summary.threadFailure) {
    out << "Note: only " << summary.threads << " of " << jobs
        << " evaluation threads could be started (" << *summary.threadFailure
        << "; the system's limit of processes and threads per user, ulimit -u, or its memory); "
           "--jobs "
        << summary.threads << " asks for no more.\n";
    jobs = summary.threads;
  }
  out << summary.written << " of " << summary.total
      << " variants evaluated: " << summary.written - summary.stopped << " complete, "
      << summary.stopped << " stopped; " << hdfe::formatFixed(summary.seconds, 1) << " s, "
      << hdfe::formatFixed(rate, 1) << " variants/s on " << jobs
      << (jobs == 1 ? " thread" : " threads") << ".\n";
  if (summary.interrupted) out << "Interrupted: the rows of the variants done are written.\n";
}

// Changes in % of the base figure, "stopped" where the variant has none.
std::string changeText(const SensitivitySide& side, const BaseResult& base, std::size_t column) {
  if (!side.message.empty()) return "stopped";
  const double reference = base.numbers[column];
  const double change = (side.numbers[column] - reference) / reference * 100.0;
  if (!(change == change)) return "";
  return hdfe::formatSignedFixed(change, 3);
}

void printSensitivity(std::ostream& out, std::vector<SensitivityEntry> entries,
                      const StudySummary& summary, double percent) {
  if (!summary.base || !summary.base->result.complete) {
    out << "The base vehicle stopped ("
        << (summary.base ? summary.base->result.message : std::string("not evaluated"))
        << "): no change can be given.\n";
    return;
  }
  const BaseResult& base = *summary.base;
  const std::size_t average = *summary.columns.find("average_km_per_l");
  const std::size_t urban = *summary.columns.find("urban_km_per_l");
  const std::size_t highway = *summary.columns.find("highway_km_per_l");
  entries = byLargestChange(std::move(entries), base.numbers, average);
  const std::string step = hdfe::formatShortest(percent);
  out << "Sensitivity: each key alone at -" << step << " % and +" << step
      << " % of its base value; change of each figure in % of the base's (AVERAGE "
      << hdfe::formatFixed(base.result.derived.AverageFC, 4) << ", URBAN "
      << hdfe::formatFixed(base.result.urban.FuelEconomy, 4) << ", HIGHWAY "
      << hdfe::formatFixed(base.result.highway.FuelEconomy, 4) << " km/l), largest first:\n";
  std::vector<std::vector<std::string>> rows{{"key", "base", "-" + step + " %", "+" + step + " %",
                                              "AVERAGE-", "AVERAGE+", "URBAN-", "URBAN+",
                                              "HIGHWAY-", "HIGHWAY+"}};
  for (const SensitivityEntry& entry : entries) {
    rows.push_back({std::string(entry.key->name), hdfe::formatShortest(entry.base),
                    hdfe::formatShortest(entry.low.value), hdfe::formatShortest(entry.high.value),
                    changeText(entry.low, base, average), changeText(entry.high, base, average),
                    changeText(entry.low, base, urban), changeText(entry.high, base, urban),
                    changeText(entry.low, base, highway), changeText(entry.high, base, highway)});
  }
  printAligned(out, rows);
}

void printSpreads(std::ostream& out, const StudySummary& summary) {
  const std::size_t complete = summary.written - summary.stopped;
  out << "Spread over the " << complete << " complete variants (percentiles):\n";
  std::vector<std::vector<std::string>> rows{{"column", "n", "5 %", "50 %", "95 %"}};
  const auto shown = [](double value) {
    if (!(value == value)) return std::string();
    return hdfe::formatGeneral(value, 6);
  };
  for (const ColumnSpread& spread : columnSpreads(summary)) {
    rows.push_back({spread.name, std::to_string(spread.count), shown(spread.p5), shown(spread.p50),
                    shown(spread.p95)});
  }
  printAligned(out, rows);
}

int runStudyTool(const Arguments& args) {
  if (args.keys) {
    printKeys(std::cout);
    return 0;
  }
  if (args.spec.empty()) refuse("a base specification file is needed (hdfe-study --help)");
  checkStudyKind(args);
  (void)parseSeed(args.seed);
  // With the table on standard output, the tool's own lines go to standard error.
  std::ostream& console = args.output.empty() ? std::cerr : std::cout;
  std::vector<std::string> pageNotes;  // the warnings and notes, also on the report
  std::optional<StudyPlan> plan;
  std::vector<const StudyKey*> sensitivityKeys;
  if (args.sensitivity) {
    sensitivityKeys = hdfe::study::sensitivityKeys(args.sensitivityKeys);
  } else {
    plan.emplace(makePlan(args, console, pageNotes));
  }
  std::vector<Requirement> requirements;
  for (const std::string& expression : args.require) {
    requirements.push_back(parseRequirement(expression));
  }
  // A ranked variant counts only when it follows the cycles as the base
  // does. A sample spreads the inputs of one design rather than choosing
  // one: its share that meets the requirements is the user's alone.
  const bool ranked = !args.sensitivity && args.sample.empty();
  if (ranked && !args.allowBehindTarget) addFollowingTheCycles(requirements);
  if (plan) bindRequirements(requirements, numericColumns(plan->columns()));
  const hdfe::RunSettings baseSettings = loadBase(args.spec);
  checkOutput(args, baseSettings);
  const hdfe::InputFiles files = hdfe::filesBeside(args.spec);
  const std::string note = hdfe::messageToUtf8(hdfe::folderNote(
      args.spec, hdfe::namesReadElsewhere(hdfe::namesInside(baseSettings), files), files));
  if (!note.empty()) {
    console << "Note: " << note << ".\n";
    pageNotes.push_back("Note: " + note + ".");
  }
  const BaseFiles base = readBaseFiles(args.spec);
  if (args.sensitivity) {
    std::vector<std::string> notes;
    plan.emplace(sensitivityPlan(base, sensitivityKeys, *args.sensitivity, notes));
    for (const std::string& note : notes) {
      console << "Note: " << note << ".\n";
      pageNotes.push_back("Note: " + note + ".");
    }
  }
  StudyOptions options;
  options.schedules = chooseSchedules(args, *plan, console);
  options.jobs = args.jobs;
  options.requirements = requirements;
  options.evaluateBase = args.sensitivity.has_value();
  options.keepNumbers = args.sensitivity.has_value() || !args.sample.empty();
  options.scope.co2Factor = args.co2Factor;
  options.scope.routes = hdfe::study::readRoutes(args.cycles);
  for (const auto& route : options.scope.routes) {
    console << route->file << ": " << hdfe::describeRoute(*route)
            << "; its figures are not certification figures; gear schedules made for each "
               "variant.\n";
  }
  if (!args.report.empty()) {
    if (plan->size() > kMaxReportVariants) {
      refuse("--report draws at most " + std::to_string(kMaxReportVariants) +
             " variants, and this study has " + std::to_string(plan->size()) +
             "; make the grid coarser or study its parts one by one");
    }
    // The page compares with the base vehicle and draws every row.
    options.evaluateBase = true;
    options.keepNumbers = true;
    // A grid's or a variants file's best are set against the base.
    options.keepAudits = !args.sensitivity && args.sample.empty();
  }
  // Scratch files go on SIGTERM and SIGHUP; Ctrl-C only ends the study early.
  hdfe::installOutputSignalHandling();
  // The table and the report are made before anything else is (the results
  // folder) and before the first variant, so that a name that cannot be
  // written stops the study before it runs.
  std::optional<TableFile> report;
  if (!args.report.empty()) report.emplace(args.report, "study report");
  std::optional<TableFile> table;
  if (!args.output.empty()) table.emplace(args.output);
  if (!args.results.empty()) {
    std::error_code error;
    fs::create_directories(args.results, error);
    if (!fs::is_directory(args.results)) {
      refuse("cannot make the results folder " + args.results +
             (error ? ": " + error.message() : std::string()));
    }
    options.resultsFolder = args.results;
    std::vector<hdfe::NamedInput> taken = studyInputs(args, baseSettings);
    // A variant's results file never replaces the report either.
    if (!args.report.empty()) taken.push_back({"study report", args.report});
    checkResultsFolder(*plan, args.results, args.output, taken);
  }

  hdfe::requestStopOnInterrupt(interruptRequested);
  console << "Evaluating " << plan->size() << (plan->size() == 1 ? " variant" : " variants")
          << (options.evaluateBase || needsBase(requirements) ? " and the base vehicle" : "")
          << " on " << options.jobs << (options.jobs == 1 ? " thread" : " threads") << ".\n"
          << std::flush;
  const hdfe::study::ProgressReport progress =
      hdfe::standardErrorIsTerminal() ? hdfe::study::ProgressReport(showProgress) : nullptr;
  DiscardBuffer discard;
  std::ostream discarded(&discard);
  const auto writeTable = [&](std::ostream& table, StudySummary& summary) {
    summary = runStudy(base, *plan, options, args.sensitivity ? discarded : table,
                       interruptRequested, progress);
    if (progress) std::cerr << "\r\033[K" << std::flush;
    if (args.sensitivity && summary.base) {
      writeSensitivityTable(table, sensitivityEntries(*plan, summary), summary, *args.sensitivity);
      table.flush();
      if (!table) summary.tableFailure = "the table could not be written";
    }
  };
  StudySummary summary;
  if (args.output.empty()) {
    writeTable(std::cout, summary);
    if (summary.tableFailure) {
      refuse("cannot write the study table to standard output: " + *summary.tableFailure);
    }
  } else {
    writeTable(table->stream(), summary);
    // The system's reason, kept from the write that failed.
    if (const auto failure = table->failure()) refuse(table->message(*failure));
    if (summary.tableFailure) refuse(table->message(*summary.tableFailure));
  }
  if (report) {
    report->stream() << studyReportPage(
        {*plan, options, summary, args.spec, hdfe::shiftJisToUtf8(baseSettings.VehicleName),
         hdfe::shiftJisToUtf8(baseSettings.Category), pageNotes, args.sensitivity});
  }
  // The table and the report replace their targets together, once both are
  // complete.
  replaceTargets(table, report);
  if (args.sensitivity) {
    printSensitivity(console, sensitivityEntries(*plan, summary), summary, *args.sensitivity);
  }
  if (!args.sample.empty()) printSpreads(console, summary);
  printSummary(console, *plan, options, summary, args.sensitivity || !args.sample.empty());
  if (report) console << "Report: " << args.report << '\n';
  if (summary.resultsNotWritten > 0) {
    refuse("the results files of " + std::to_string(summary.resultsNotWritten) +
           (summary.resultsNotWritten == 1 ? " variant" : " variants") +
           " could not be written; the rows marked stopped say why");
  }
  return summary.interrupted ? 130 : 0;
}

}  // namespace

int run(int argc, char** argv) {
  CLI::App app{
      "Evaluates many variants of one vehicle, each exactly as hdfe evaluates the vehicle whose "
      "files say the same, and writes one CSV row per variant (UTF-8, in study order).\n"
      "Study order: the rows of --variants in file order; within a row every combination of "
      "the --vary values, the first --vary key changing slowest.",
      "hdfe-study"};
  Arguments args;
  app.add_option("BASE_SPECIFICATION_FILE", args.spec, "specification file of the base vehicle");
  app.add_option("--vary", args.vary,
                 "KEY=a,b,c or KEY=start:stop:step (inclusive, decimal steps); repeatable")
      ->type_name("KEY=VALUES")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--variants", args.variantsFile,
                 "CSV file: a header of keys and an optional name column, one variant a row; "
                 "an empty cell keeps the base value")
      ->type_name("FILE.csv");
  app.add_option("-o,--output", args.output, "the study table (default: standard output)")
      ->type_name("STUDY.csv");
  app.add_option("--schedules", args.schedules,
                 "auto: make both gear schedules of each variant; files: the specification's "
                 "(default: auto when a varied key changes what the gear schedule rule chooses, "
                 "marked * by --keys)")
      ->check(CLI::IsMember({"auto", "files"}));
  app.add_option("--results", args.results,
                 "also write each variant's results and info files into DIR, as hdfe does")
      ->type_name("DIR");
  app.add_option("--jobs", args.jobs, "evaluation threads (default: the hardware threads)")
      ->check(CLI::Range(1u, 1024u));
  app.add_option("--require", args.require,
                 "COLUMN<=VALUE (or >=, <, >, ==, !=), VALUE a number or base: a numeric column "
                 "of the table against a number or the base vehicle's value; repeatable. Each "
                 "row gets feasible and the first failed requirement; only feasible rows are "
                 "ranked")
      ->type_name("EXPR")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag("--allow-behind-target", args.allowBehindTarget,
               "rank variants however many seconds they fall behind the target; by default a "
               "variant counts only when it falls behind on each cycle no more than the base "
               "(urban_behind_target_s<=base, highway_behind_target_s<=base)");
  app.add_option("--sensitivity", args.sensitivity,
                 "move each key that holds a real (or those of --sensitivity-keys) alone by -PCT "
                 "and +PCT % of its base value; the table (-o) gives the change of every figure")
      ->type_name("PCT");
  app.add_option("--sensitivity-keys", args.sensitivityKeys,
                 "the keys --sensitivity moves, comma-separated (default: every key that holds a "
                 "real)")
      ->type_name("KEY,KEY")
      ->delimiter(',');
  app.add_option("--sample", args.sample,
                 "KEY=normal(MEAN,SD) or KEY=uniform(LO,HI): draw the key's value for each of "
                 "--samples random variants; repeatable")
      ->type_name("KEY=DIST")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--samples", args.samples, "the number of random variants of --sample (100)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{100000}));
  app.add_option("--seed", args.seed,
                 "the seed of --sample (1), a whole number from 0 to 18446744073709551615: one "
                 "seed gives the same variants on every machine and for every --jobs")
      ->type_name("SEED");
  app.add_option("--report", args.report,
                 "also write one self-contained HTML page of the study: the figures against "
                 "each varied key, URBAN against HIGHWAY with its Pareto front, the best "
                 "feasible variants against the base, the tornado charts of --sensitivity and "
                 "the histograms of --sample")
      ->type_name("STUDY.html");
  addCo2FactorOption(app, args.co2Factor);
  addCycleOption(app, args.cycles);
  app.add_flag("--keys", args.keys, "list the keys and the values that follow from each");
  app.set_version_flag("--version", std::string("hdfe-study ") + hdfe::kVersionText);
  nameTheToolInUsageMessages(app, "hdfe-study");
  hdfe::useBinaryConsole();
  hdfe::keepFreedMemory();
  hdfe::StandardStreams streams;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return streams.finish(app.exit(error) == 0 ? 0 : 1, "hdfe-study");
  }
  const int status = hdfe::runGuarded(std::cout, std::cerr, [&] {
    try {
      return runStudyTool(args);
    } catch (hdfe::FatalStop& stop) {
      // One UTF-8 line per message, whoever raised it.
      for (std::string& line : stop.lines) {
        line = "hdfe-study: " + hdfe::messageToUtf8(stopMessage(line));
      }
      throw;
    }
  });
  return streams.finish(status, "hdfe-study");
}

}  // namespace hdfe::tools::study_command
