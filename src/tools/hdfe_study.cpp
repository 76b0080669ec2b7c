// hdfe-study BASE_SPECIFICATION_FILE [--vary KEY=VALUES]... [--variants FILE.csv]
// [-o STUDY.csv] [--schedules auto|files] [--results DIR] [--jobs N]: many variants
// of one vehicle evaluated in-process, one CSV row each.

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "input/reader_support.h"
#include "run/driver.h"
#include "run/output_files.h"
#include "run/platform.h"
#include "run/safe_output.h"
#include "run/top_level.h"
#include "study/evaluate.h"
#include "study/file_values.h"
#include "study/keys.h"
#include "study/plan.h"
#include "study/results_files.h"
#include "study/study.h"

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
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  bool keys = false;
};

[[noreturn]] void refuse(const std::string& message) {
  throw hdfe::FatalStop(hdfe::Channel::Err, {message});
}

void printKeys(std::ostream& out) {
  out << "Keys (* changes the drivetrain: gear schedules are made for each variant by default)\n";
  const char* files[] = {"specification", "engine", "transmission"};
  for (const StudyKey& key : studyKeys()) {
    out << "  " << (key.drivetrain ? '*' : ' ') << ' ' << std::left << std::setw(22) << key.name
        << std::setw(15) << files[static_cast<int>(key.file)] << "value " << std::setw(3)
        << key.slot + 1 << key.meaning << '\n';
  }
}

StudyPlan makePlan(const Arguments& args) {
  std::vector<VaryAxis> axes;
  std::size_t values = 0;
  for (const std::string& option : args.vary) {
    axes.push_back(parseVary(option, values));
    values += axes.back().values.size();
  }
  std::optional<VariantTable> table;
  if (!args.variantsFile.empty()) {
    // Opened as the input files are: a FIFO or a device is refused without
    // waiting on it, and a file beyond any sensible table before it is read.
    const std::unique_ptr<std::istream> in =
        hdfe::openInput(args.variantsFile, {}, hdfe::InputKind::Variants);
    if (!in) refuse("cannot open the variants file " + args.variantsFile);
    table = readVariantTable(*in, args.variantsFile);
  }
  return StudyPlan(std::move(axes), std::move(table));
}

// Gear schedule files are fit for one drivetrain: a study that changes it
// makes the schedules of each variant unless told otherwise.
ScheduleSource chooseSchedules(const Arguments& args, const StudyPlan& plan, std::ostream& note) {
  const StudyKey* drivetrain = nullptr;
  const StudyKey* schedule = nullptr;
  for (const StudyKey* key : plan.columns()) {
    if (key->drivetrain && drivetrain == nullptr) drivetrain = key;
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
  if (drivetrain == nullptr || schedule != nullptr) return ScheduleSource::Files;
  note << "Note: " << drivetrain->name
       << " changes the drivetrain, so both gear schedules are made for each variant"
          " (--schedules files uses the specification's schedule files).\n";
  return ScheduleSource::Made;
}

hdfe::RunSettings loadBase(const std::string& spec) {
  hdfe::VehicleRun base;
  base.settings.InputName = spec;
  try {
    hdfe::loadVehicle(base);
    return base.settings;
  } catch (const hdfe::FatalStop& stop) {
    std::string text;
    for (const std::string& line : stop.lines) text += line + " ";
    refuse("the base vehicle " + spec + " does not load: " + stopMessage(text));
  }
}

// The files the study reads for its base vehicle.
std::vector<hdfe::NamedInput> studyInputs(const Arguments& args, const hdfe::RunSettings& base) {
  std::vector<hdfe::NamedInput> inputs = hdfe::vehicleInputs(base);
  inputs.push_back({"URBAN gear schedule file", base.UrbanScheduleFile});
  inputs.push_back({"HIGHWAY gear schedule file", base.HighwayScheduleFile});
  inputs.push_back({"variants file", args.variantsFile});
  return inputs;
}

// The study table is never written over a file the study reads.
void checkOutput(const Arguments& args, const hdfe::RunSettings& base) {
  if (args.output.empty()) return;
  hdfe::checkOutputs({{args.output, nullptr}}, studyInputs(args, base), "study table");
}

// The table grows row by row in a scratch file beside its target, which it
// replaces once the study ends (also when interrupted): an earlier table is
// never left half overwritten.
class TableFile {
 public:
  explicit TableFile(const std::string& name)
      : name_(name), target_(hdfe::resolvedOutputName(name)) {
    std::optional<std::string> scratch = hdfe::createScratchFile(target_);
    if (!scratch) refuse("cannot write the study table " + name + ": " + std::strerror(errno));
    scratch_ = *scratch;
    file_.open(scratch_, std::ios::binary | std::ios::trunc);
  }
  ~TableFile() {
    if (!scratch_.empty()) hdfe::removeScratchFile(scratch_);
  }
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;
  std::ostream& stream() { return file_; }
  void replaceTarget() {
    errno = 0;
    file_.close();
    if (!file_) refuse("cannot write the study table " + name_ + ": " + std::strerror(errno));
    const bool replaced = hdfe::replaceByScratch(scratch_, target_);
    const int error = errno;
    scratch_.clear();
    if (!replaced) refuse("cannot write the study table " + name_ + ": " + std::strerror(error));
  }

 private:
  std::string name_;
  std::string target_;
  std::string scratch_;
  std::ofstream file_;
};

std::string clock(double seconds) {
  const long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

void showProgress(std::size_t written, std::size_t total, double seconds) {
  const double rate = seconds > 0.0 ? static_cast<double>(written) / seconds : 0.0;
  std::ostringstream line;
  line << '\r' << written << '/' << total << " variants  " << std::fixed << std::setprecision(1)
       << rate << "/s";
  if (rate > 0.0) line << "  " << clock(static_cast<double>(total - written) / rate) << " left";
  line << "   ";
  std::cerr << line.str() << std::flush;
}

std::string fixed4(double value) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(4) << value;
  return text.str();
}

void printSummary(std::ostream& out, const StudyPlan& plan, const StudySummary& summary,
                  unsigned jobs) {
  if (!summary.best.empty()) {
    out << "Best variants by AVERAGE (km/l):\n";
    out << std::left << std::setw(6) << "rank" << std::setw(16) << "name" << std::setw(10)
        << "AVERAGE" << std::setw(10) << "URBAN" << std::setw(10) << "HIGHWAY";
    for (const StudyKey* key : plan.columns()) out << "  " << key->name;
    out << '\n';
    for (std::size_t k = 0; k < summary.best.size(); ++k) {
      const RankedVariant& best = summary.best[k];
      out << std::left << std::setw(6) << k + 1 << std::setw(16) << best.name << std::setw(10)
          << fixed4(best.average) << std::setw(10) << fixed4(best.urban) << std::setw(10)
          << fixed4(best.highway);
      for (const std::string& value : best.values) out << "  " << value;
      out << '\n';
    }
  }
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
      << summary.stopped << " stopped; " << std::fixed << std::setprecision(1) << summary.seconds
      << " s, " << rate << " variants/s on " << jobs << (jobs == 1 ? " thread" : " threads")
      << ".\n";
  if (summary.interrupted) out << "Interrupted: the rows of the variants done are written.\n";
}

int runStudyTool(const Arguments& args) {
  if (args.keys) {
    printKeys(std::cout);
    return 0;
  }
  if (args.spec.empty()) refuse("a base specification file is needed (hdfe-study --help)");
  const StudyPlan plan = makePlan(args);
  // With the table on standard output, the tool's own lines go to standard error.
  std::ostream& console = args.output.empty() ? std::cerr : std::cout;
  const hdfe::RunSettings baseSettings = loadBase(args.spec);
  checkOutput(args, baseSettings);
  const BaseFiles base = readBaseFiles(args.spec);
  StudyOptions options;
  options.schedules = chooseSchedules(args, plan, console);
  options.jobs = args.jobs;
  if (!args.results.empty()) {
    std::error_code error;
    fs::create_directories(args.results, error);
    if (!fs::is_directory(args.results)) {
      refuse("cannot make the results folder " + args.results +
             (error ? ": " + error.message() : std::string()));
    }
    options.resultsFolder = args.results;
    checkResultsFolder(plan, args.results, args.output, studyInputs(args, baseSettings));
  }

  // Scratch files go on SIGTERM and SIGHUP; Ctrl-C only ends the study early.
  hdfe::installOutputSignalHandling();
  hdfe::requestStopOnInterrupt(interruptRequested);
  const hdfe::study::ProgressReport progress =
      hdfe::standardErrorIsTerminal() ? hdfe::study::ProgressReport(showProgress) : nullptr;
  StudySummary summary;
  if (args.output.empty()) {
    summary = runStudy(base, plan, options, std::cout, interruptRequested, progress);
    if (progress) std::cerr << "\r\033[K" << std::flush;
    if (summary.tableFailure) {
      refuse("cannot write the study table to standard output: " + *summary.tableFailure);
    }
  } else {
    TableFile table(args.output);
    summary = runStudy(base, plan, options, table.stream(), interruptRequested, progress);
    if (progress) std::cerr << "\r\033[K" << std::flush;
    if (summary.tableFailure) {
      refuse("cannot write the study table " + args.output + ": " + *summary.tableFailure);
    }
    table.replaceTarget();
  }
  printSummary(console, plan, summary, options.jobs);
  if (summary.resultsNotWritten > 0) {
    refuse("the results files of " + std::to_string(summary.resultsNotWritten) +
           (summary.resultsNotWritten == 1 ? " variant" : " variants") +
           " could not be written; the rows marked stopped say why");
  }
  return summary.interrupted ? 130 : 0;
}

}  // namespace

int main(int argc, char** argv) {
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
                 "(default: auto when a varied key changes the drivetrain)")
      ->check(CLI::IsMember({"auto", "files"}));
  app.add_option("--results", args.results,
                 "also write each variant's results and info files into DIR, as hdfe does")
      ->type_name("DIR");
  app.add_option("--jobs", args.jobs, "evaluation threads (default: the hardware threads)")
      ->check(CLI::Range(1u, 1024u));
  app.add_flag("--keys", args.keys, "list the keys and the values that follow from each");
  app.set_version_flag("--version", std::string("hdfe-study ") + hdfe::kVersionText);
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
      for (std::string& line : stop.lines) line = "hdfe-study: " + stopMessage(line);
      throw;
    }
  });
  return streams.finish(status, "hdfe-study");
}
