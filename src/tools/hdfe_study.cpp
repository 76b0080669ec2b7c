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
#include "study/console_summary.h"
#include "study/evaluate.h"
#include "study/file_values.h"
#include "study/keys.h"
#include "study/notes.h"
#include "study/plan.h"
#include "study/policy.h"
#include "study/results_files.h"
#include "study/sampling.h"
#include "study/sensitivity.h"
#include "study/study.h"
#include "study/study_report.h"
#include "study/workers.h"
#include "tools/commands.h"
#include "tools/figure_options.h"
#include "tools/stop_lines.h"
#include "tools/usage.h"

namespace hdfe::tools::study_command {
namespace {

namespace fs = std::filesystem;
using namespace hdfe::study;

// Raised when an interrupt asks the study to end early. requestStopOnInterrupt gets it just before
// the first variant, and runStudy reads it, so a study that ends this way still replaces its
// targets and returns 130.
std::atomic<bool> interruptRequested{false};

// The command line as parsed. runStudyTool reads every choice from here. askOf reduces it to which
// options were given, and the study's policy judges that reduced form.
struct Arguments {
  std::string spec;
  std::vector<std::string> vary;
  std::string variantsFile;
  std::string output;
  std::string schedules;
  std::string results;
  // CLI11 keeps --jobs within 1 to 1024. Without the option, the default comes from defaultJobs.
  unsigned jobs = hdfe::study::defaultJobs();
  // With --keys set, runStudyTool prints the keys and returns before anything else is checked,
  // even with no specification file.
  bool keys = false;
  std::vector<std::string> require;
  // Set means a sensitivity study. Its plan can only be made once the base files are read, unlike
  // a grid or sample plan.
  std::optional<double> sensitivity;
  std::vector<std::string> sensitivityKeys;
  std::vector<std::string> sample;
  // CLI11 keeps this between 1 and 100000. It counts the random variants of --sample.
  std::size_t samples = 100;
  std::string seed = "1";      // read by parseSeed, which refuses what is out of range
  bool samplesOrSeed = false;  // --samples or --seed given
  std::string report;
  bool allowBehindTarget = false;
  double co2Factor = hdfe::kDieselCo2GramsPerLitre;
  std::vector<std::string> cycles;
};

// Every refusal of the tool goes through here. It becomes a FatalStop on the error channel, which
// run's lambda hands to sayAsTool and then rethrows to runGuarded.
[[noreturn]] void refuse(const std::string& message) {
  throw hdfe::FatalStop(hdfe::Channel::Err, {message});
}

// A stream that takes the study's rows when the table written is another
// (a sensitivity study writes its changes instead).
class DiscardBuffer : public std::streambuf {
 protected:
  // Reports every character as taken: not_eof never signals failure, and xsputn claims the whole
  // count. The discarding stream therefore never turns bad, and runStudy sees no write error.
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// What the command line asks of the study, for the study's option policy.
StudyAsk askOf(const Arguments& args) {
  // Records mostly whether each option was given, so refusedCombination and refusedReport can
  // judge the mix. The sensitivity percentage is copied as it stands.
  StudyAsk ask;
  ask.grid = !args.vary.empty() || !args.variantsFile.empty();
  ask.sensitivity = args.sensitivity;
  ask.sensitivityKeys = !args.sensitivityKeys.empty();
  ask.sample = !args.sample.empty();
  ask.require = !args.require.empty();
  ask.allowBehindTarget = args.allowBehindTarget;
  ask.report = !args.report.empty();
  ask.samplesOrSeed = args.samplesOrSeed;
  return ask;
}

// Says a note on the console and keeps it for the page.
void say(const StudyNote& note, std::ostream& console, std::vector<StudyNote>& notes) {
  // The note goes to the console at once and is also kept for the report page, in the order the
  // notes are said.
  console << noteLine(note) << '\n';
  notes.push_back(note);
}

// A --sample plan is built from the --sample options, --samples and the seed alone. --vary and
// --variants are not read on that path.
StudyPlan makePlan(const Arguments& args, std::ostream& console, std::vector<StudyNote>& notes) {
  if (!args.sample.empty()) {
    SamplePlan samples;
    for (const std::string& option : args.sample) samples.axes.push_back(parseSample(option));
    samples.count = args.samples;
    samples.seed = parseSeed(args.seed);
    return StudyPlan(std::move(samples));
  }
  std::vector<VaryAxis> axes;
  // The count of values of the axes parsed so far, handed to parseVary. For example, after
  // KEY=a,b,c it is 3 when the second --vary is parsed.
  std::size_t values = 0;
  for (const std::string& option : args.vary) {
    axes.push_back(parseVary(option, values));
    values += axes.back().values.size();
    // A --vary that parses with a warning still counts. Its warning is said on the console and
    // kept for the page.
    if (!axes.back().warning.empty()) {
      say({NoteSeverity::Warning, axes.back().warning}, console, notes);
    }
  }
  std::optional<VariantTable> table;
  if (!args.variantsFile.empty()) {
    // Opened as the input files are: a FIFO or a device is refused without
    // waiting on it, and a file beyond any sensible table before it is read.
    const std::unique_ptr<std::istream> in = hdfe::openInput(
        args.variantsFile, {}, hdfe::InputKind::Variants, hdfe::NamedIn::CommandLine);
    // A null stream means openInput refused or failed to open the file, and the study stops before
    // anything is loaded.
    if (!in) refuse("cannot open the variants file " + args.variantsFile);
    table = readVariantTable(*in, args.variantsFile);
  }
  // Either part may be empty. Without a variants table the plan is the --vary axes alone.
  return StudyPlan(std::move(axes), std::move(table));
}

// Gear schedule files are fit for one drivetrain: a study that changes it
// makes the schedules of each variant unless told otherwise.
ScheduleSource chooseSchedules(const Arguments& args, const StudyPlan& plan, std::ostream& note) {
  // Scans every varied column and keeps the last schedule key found. It is used only to name that
  // key when --schedules auto is refused.
  const StudyKey* schedule = nullptr;
  for (const StudyKey* key : plan.columns()) {
    if (key->name == "urban_schedule" || key->name == "highway_schedule") schedule = key;
  }
  // The order matters. An explicit "files" is taken as is, and an explicit "auto" is refused when
  // a schedule file is itself varied. Only an unset --schedules falls to defaultSchedules.
  if (args.schedules == "files") return ScheduleSource::Files;
  if (args.schedules == "auto") {
    if (schedule != nullptr) {
      refuse("--schedules auto makes the gear schedules, yet " + std::string(schedule->name) +
             " is varied");
    }
    return ScheduleSource::Made;
  }
  // defaultSchedules picks from the varied columns. When it picks made schedules, the note names
  // the drivetrain key that caused it, so the user knows why the schedule files are ignored.
  const DefaultSchedules chosen = defaultSchedules(plan.columns());
  if (chosen.source == ScheduleSource::Files) return ScheduleSource::Files;
  note << "Note: " << chosen.drivetrainKey->name
       << " changes what the gear schedule rule chooses, so both gear schedules are made for "
          "each variant (--schedules files uses the specification's schedule files).\n";
  return ScheduleSource::Made;
}

// Loads the base vehicle from its specification's folder. refuse never returns, so the catch needs
// no return of its own. A load failure becomes one refusal line built with describeFailure.
hdfe::RunSettings loadBase(const std::string& spec) {
  hdfe::LoadedVehicle base;
  base.settings.InputName = spec;
  try {
    hdfe::loadVehicle(base, hdfe::filesBeside(spec));
    return base.settings;
  } catch (const hdfe::FatalStop& stop) {
    refuse("the base vehicle " + spec + " does not load: " + hdfe::describeFailure(stop));
  }
}

// The files the study reads for its base vehicle, as paths from the working
// directory.
std::vector<hdfe::NamedInput> studyInputs(const Arguments& args, const hdfe::RunSettings& base) {
  // The gear schedule names inside the specification are turned into paths from the working
  // directory with inputPath. Route files stay as the command line gave them.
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
  // The writers are null because nothing is written here. Only the names are checked against the
  // inputs, before any variant runs.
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
  // The scratch file is opened at construction. A name that cannot be written therefore refuses
  // the study before its first variant.
  explicit TableFile(const std::string& name, std::string what = "study table")
      : what_(std::move(what)), output_(name) {
    if (const auto failure = output_.failure()) refuse(message(*failure));
  }
  std::ostream& stream() { return output_.stream(); }
  std::optional<std::string> failure() const { return output_.failure(); }
  // Builds lines such as "cannot write the study report out.html: REASON".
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
  // Keeps the table first and the report second, so the index replaceTogether returns picks the
  // right file for the message.
  std::vector<TableFile*> files;
  for (std::optional<TableFile>* file : {&table, &report}) {
    if (*file) files.push_back(&**file);
  }
  std::vector<hdfe::ScratchOutput*> set;
  for (TableFile* file : files) set.push_back(&file->output());
  std::string reason;
  // replaceTogether gives the index of the output that failed and fills in the reason. That
  // output's own message is then refused.
  if (const std::optional<std::size_t> failed = hdfe::replaceTogether(set, reason)) {
    refuse(files[*failed]->message(reason));
  }
}

std::string clock(double seconds) {
  // Rounds to the nearest second and prints minutes and seconds, with minutes unbounded. For
  // example, 125.6 gives 126, which prints "2:06", and 3725 prints "62:05".
  const long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

void showProgress(std::size_t written, std::size_t total, double seconds) {
  // The rate is variants per second, 0 before any time has passed. The time left is the remaining
  // count over that rate. For example, 50 of 200 done in 10 s gives 5.0/s and 150/5 = 30 s, shown
  // as "0:30 left".
  const double rate = seconds > 0.0 ? static_cast<double>(written) / seconds : 0.0;
  std::ostringstream line;
  line << '\r' << written << '/' << total << " variants  " << hdfe::formatFixed(rate, 1) << "/s";
  if (rate > 0.0) line << "  " << clock(static_cast<double>(total - written) / rate) << " left";
  // The leading carriage return rewrites one line. These trailing spaces cover what a longer
  // earlier line left behind.
  line << "   ";
  std::cerr << line.str() << std::flush;
}

int runStudyTool(const Arguments& args) {
  // --keys needs no base vehicle, so it is answered before the specification file is required.
  if (args.keys) {
    printKeys(std::cout);
    return 0;
  }
  if (args.spec.empty()) refuse("a base specification file is needed (hdfe-study --help)");
  const StudyAsk ask = askOf(args);
  (void)parseSeed(args.seed);
  if (const auto refused = refusedCombination(ask, kCommandLineOptions)) refuse(*refused);
  // With the table on standard output, the tool's own lines go to standard error.
  std::ostream& console = args.output.empty() ? std::cerr : std::cout;
  std::vector<StudyNote> pageNotes;  // the warnings and notes, also on the report
  std::optional<StudyPlan> plan;
  std::vector<const StudyKey*> sensitivityKeys;
  // A sensitivity study only resolves its keys now. Any other plan is made now, so a bad --vary or
  // variants file stops the tool before the base vehicle is loaded.
  if (args.sensitivity) {
    sensitivityKeys = hdfe::study::sensitivityKeys(args.sensitivityKeys);
  } else {
    plan.emplace(makePlan(args, console, pageNotes));
  }
  std::vector<Requirement> requirements;
  for (const std::string& expression : args.require) {
    requirements.push_back(parseRequirement(expression));
  }
  // The own routes' columns can be required too, and are followed as the
  // cycles are.
  hdfe::study::FigureScope scope;
  scope.co2Factor = args.co2Factor;
  scope.routes = hdfe::study::readRoutes(args.cycles);
  // Adds the requirements the ask implies by default, scoped to the cycles and own routes read
  // above.
  addDefaultRequirements(ask, requirements, scope);
  // Only a plan made by now binds the requirements to its numeric columns. A sensitivity plan does
  // not exist yet at this point.
  if (plan) bindRequirements(requirements, numericColumns(plan->columns(), scope));
  // The base must load before the output names can be checked, because its files are among the
  // inputs they may not overwrite.
  const hdfe::RunSettings baseSettings = loadBase(args.spec);
  checkOutput(args, baseSettings);
  const hdfe::InputFiles files = hdfe::filesBeside(args.spec);
  const std::string note = hdfe::messageToUtf8(hdfe::folderNote(
      args.spec, hdfe::namesReadElsewhere(hdfe::namesInside(baseSettings), files), files));
  if (!note.empty()) say(noteOf(note), console, pageNotes);
  const BaseFiles base = readBaseFiles(args.spec);
  // The sensitivity plan moves each chosen key by the percentage around the base files' values.
  // Its notes join the others for the console and page.
  if (args.sensitivity) {
    std::vector<StudyNote> notes;
    plan.emplace(sensitivityPlan(base, sensitivityKeys, *args.sensitivity, notes));
    for (const StudyNote& note : notes) say(note, console, pageNotes);
  }
  StudyOptions options;
  // By this point plan is always set: by makePlan, or by the sensitivity branch just above.
  options.schedules = chooseSchedules(args, *plan, console);
  options.jobs = args.jobs;
  options.requirements = requirements;
  options.scope = scope;
  // A non-empty note means a varied key changes the loads. The table then gets a certification
  // column, and --results is refused.
  if (const std::string loads = hdfe::study::loadKeysNote(plan->columns()); !loads.empty()) {
    options.certificationColumn = true;
    say(noteOf(loads), console, pageNotes);
    // The results files are hdfe's, which holds the certification figures.
    if (!args.results.empty()) {
      refuse(
          "--results writes hdfe's results files, which hold certification figures; a "
          "load key's figures are none: study the loads without --results");
    }
  }
  for (const auto& route : options.scope.routes) say(routeNote(*route), console, pageNotes);
  // Whether a report can be made depends on the size of the plan, which is only known now.
  if (ask.report) {
    if (const auto refused = refusedReport(plan->size(), kCommandLineOptions)) refuse(*refused);
  }
  keepForOutputs(ask, options);
  // Scratch files go on SIGTERM and SIGHUP; Ctrl-C only ends the study early.
  hdfe::installOutputSignalHandling();
  // The table and the report are made before anything else is (the results
  // folder) and before the first variant, so that a name that cannot be
  // written stops the study before it runs.
  std::optional<TableFile> report;
  // The report is opened before the table, and both are opened before the results folder is made,
  // as the comment above requires.
  if (!args.report.empty()) report.emplace(args.report, "study report");
  std::optional<TableFile> table;
  if (!args.output.empty()) table.emplace(args.output);
  if (!args.results.empty()) {
    std::error_code error;
    // An error here is only reported if the folder still is not a directory afterward. An existing
    // folder passes.
    fs::create_directories(args.results, error);
    if (!fs::is_directory(args.results)) {
      refuse("cannot make the results folder " + args.results +
             (error ? ": " + error.message() : std::string()));
    }
    options.resultsFolder = args.results;
    std::vector<hdfe::NamedInput> taken = studyInputs(args, baseSettings);
    // A variant's results file never replaces the report either.
    if (!args.report.empty()) taken.push_back({"study report", args.report});
    // Each variant's results files are checked against the study's inputs, the table and the
    // report before any variant writes them.
    checkResultsFolder(*plan, args.results, args.output, taken);
  }

  hdfe::requestStopOnInterrupt(interruptRequested);
  // Prints a line such as "Evaluating 12 variants and the base vehicle on 8 threads."
  console << "Evaluating " << plan->size() << (plan->size() == 1 ? " variant" : " variants")
          << (options.evaluateBase || needsBase(requirements) ? " and the base vehicle" : "")
          << " on " << options.jobs << (options.jobs == 1 ? " thread" : " threads") << ".\n"
          << std::flush;
  // Progress lines are drawn only on a terminal. Elsewhere, such as a redirected log, the report
  // stays null and no carriage-return lines are written.
  const hdfe::study::ProgressReport progress =
      hdfe::standardErrorIsTerminal() ? hdfe::study::ProgressReport(showProgress) : nullptr;
  DiscardBuffer discard;
  std::ostream discarded(&discard);
  // In a sensitivity study, runStudy's rows go to the discarding stream and the table gets the
  // change table instead. That table is only written when the base was evaluated. The escape
  // sequence clears the last progress line.
  const auto writeTable = [&](std::ostream& table, StudySummary& summary) {
    summary = runStudy(base, *plan, options, args.sensitivity ? discarded : table,
                       interruptRequested, progress);
    if (progress) std::cerr << "\r\033[K" << std::flush;
    if (args.sensitivity && summary.base) {
      writeSensitivityTable(table, sensitivityEntries(*plan, summary), summary, *args.sensitivity);
      table.flush();
      // The flush makes a late write error show in the stream's state, so it is reported rather
      // than lost.
      if (!table) summary.tableFailure = "the table could not be written";
    }
  };
  StudySummary summary;
  // Standard output has no scratch file. A failed write is refused after the whole study has run.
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
    // The page is built from the plan, options, summary and the notes kept along the way. The
    // vehicle's name and category are converted from Shift JIS to UTF-8 for it.
    report->stream() << studyReportPage(
        {*plan, options, summary, args.spec, hdfe::shiftJisToUtf8(baseSettings.VehicleName),
         hdfe::shiftJisToUtf8(baseSettings.Category), pageNotes, args.sensitivity});
  }
  // The table and the report replace their targets together, once both are
  // complete.
  replaceTargets(table, report);
  // The console summaries come only after both targets are replaced, so a replacement failure
  // stops the tool before they print.
  if (args.sensitivity) {
    printSensitivity(console, sensitivityEntries(*plan, summary), summary, *args.sensitivity);
  }
  if (!args.sample.empty()) printSpreads(console, summary);
  printSummary(console, *plan, options, summary, args.sensitivity || !args.sample.empty());
  if (report) console << "Report: " << args.report << '\n';
  // The table and report are already in place by now. Unwritten results files still end the run as
  // a failure.
  if (summary.resultsNotWritten > 0) {
    refuse(resultsNotWritten(summary.resultsNotWritten).text);
  }
  // 130 for a study cut short by an interrupt, as shells report a run ended by SIGINT.
  return summary.interrupted ? 130 : 0;
}

}  // namespace

// Only builds and parses the command line. Every check beyond CLI11's own is left to runStudyTool.
int run(int argc, char** argv) {
  CLI::App app{
      "Evaluates many variants of one vehicle, each exactly as hdfe evaluates the vehicle whose "
      "files say the same, and writes one CSV row per variant (UTF-8, in study order).\n"
      "Study order: the rows of --variants in file order; within a row every combination of "
      "the --vary values, the first --vary key changing slowest.",
      "hdfe-study"};
  Arguments args;
  // This is not marked required, so that --keys works without it. runStudyTool refuses its absence
  // otherwise.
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
               "(urban_behind_target_s<=base, highway_behind_target_s<=base, and "
               "ROUTE_behind_target_s<=base for each --cycle)");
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
  // Output signal handling is not installed here. runStudyTool installs it just before the scratch
  // files are made.
  hdfe::useBinaryConsole();
  hdfe::keepFreedMemory();
  hdfe::StandardStreams streams;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return streams.finish(app.exit(error) == 0 ? 0 : 1, "hdfe-study");
  }
  // Counted from CLI11, because the default values of --samples and --seed cannot tell given from
  // not given.
  args.samplesOrSeed = app.count("--samples") > 0 || app.count("--seed") > 0;
  // A FatalStop is named as this tool's by sayAsTool and then rethrown, so runGuarded reports it
  // and sets the status.
  const int status = hdfe::runGuarded(std::cout, std::cerr, [&] {
    try {
      return runStudyTool(args);
    } catch (hdfe::FatalStop& stop) {
      sayAsTool(stop, "hdfe-study");
      throw;
    }
  });
  return streams.finish(status, "hdfe-study");
}

}  // namespace hdfe::tools::study_command
