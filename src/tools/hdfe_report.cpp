// hdfe-report SPECIFICATION_FILE [-o REPORT.html] [--json FIGURES.json]
//   [--csv TRACE.csv] [--vs OTHER_SPECIFICATION_FILE]
//   [--what-if PAGE.html [--what-if-range KEY=LO:HI:STEP]...]
// Evaluates a vehicle with the evaluation's own routines and shows why it gets
// its figures: an HTML report, the figures as JSON, both traces as CSV, or two
// vehicles side by side; or a page that evaluates variants of the vehicle
// in the browser as its sliders move.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/comparison_page.h"
#include "analysis/console_table.h"
#include "analysis/figures_json.h"
#include "analysis/html_report.h"
#include "analysis/trace_csv.h"
#include "analysis/vehicle_analysis.h"
#include "base/failure.h"
#include "base/shift_jis.h"
#include "check/check.h"
#include "input/file_names.h"
#include "page/svg_plot.h"
#include "services/output_files.h"
#include "services/platform.h"
#include "services/safe_output.h"
#include "services/top_level.h"
#include "services/version.h"
#include "study/evaluate.h"
#include "study/file_values.h"
#include "study/vehicle_values.h"
#include "tools/commands.h"
#include "tools/figure_options.h"
#include "tools/report_lineup.h"
#include "tools/stop_lines.h"
#include "tools/usage.h"
#include "whatif/module_text.h"
#include "whatif/page.h"

namespace hdfe::tools::report_command {
namespace {

// A stop the tool says itself, whole: its line already says that nothing
// was written. Any other stop is a reader's or the evaluation's, which gets
// that line below its own. Every line is said as the tool's (sayAsTool).
struct ReportStop : hdfe::FatalStop {
  explicit ReportStop(std::string line) : FatalStop(hdfe::Channel::Err, {std::move(line)}) {}
};

struct Options {
  std::vector<std::string> specs;  // one vehicle, or a line-up of several
  std::string spec;
  std::string html;
  std::string json;
  std::string csv;
  std::string other;
  std::string whatIf;
  std::vector<std::string> whatIfRanges;
  double fuelDensity = hdfe::kDefaultFuelDensity;
  double co2Factor = hdfe::kDieselCo2GramsPerLitre;
  std::vector<std::string> cycles;
};

// A vehicle's part of the default page name: the name of its folder, since
// vehicles are kept one a folder with a specification file of one name
// (t5-truck/spec.txt gives t5-truck), then the file's own stem when it is
// not "spec" (two vehicles of one folder). A vehicle in the root folder goes
// by its stem alone.
std::string vehicleName(const std::string& spec) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(spec), error);
  if (error) absolute = fs::path(spec);
  const std::string folder = absolute.lexically_normal().parent_path().filename().string();
  const std::string stem = fs::path(spec).stem().string();
  if (folder.empty()) return stem;
  return stem == "spec" ? folder : folder + "_" + stem;
}

// t5-truck_report.html, t5-truck_vs_br4-city-bus_report.html: the reports
// of many spec.txt vehicles written into one folder keep apart.
std::string defaultReportName(const Options& o) {
  std::string name = vehicleName(o.spec);
  if (!o.other.empty()) name += "_vs_" + vehicleName(o.other);
  return name + "_report.html";
}

// Every file the evaluation of a vehicle read, schedules included: none of
// them may be overwritten by the report's outputs.
void addInputs(const hdfe::VehicleAnalysis& a, std::vector<hdfe::NamedInput>& inputs) {
  for (const hdfe::InputFile& f : a.vehicle.inputs) inputs.push_back({f.role + " file", f.name});
}

// One vehicle of the report: its specification file, the folder its files are
// read in, what the input check found and the evaluation.
struct Vehicle {
  std::string spec;
  hdfe::InputFiles files;
  hdfe::check::Findings findings;
  std::optional<hdfe::VehicleAnalysis> analysis;
};

// A finding that the run stops: on a vehicle's own report the stop is what
// the page shows, not a reason to show nothing.
bool runStops(const hdfe::check::Finding& f) { return f.code == "run-stops"; }

// The input check, run first: its errors stop the report with every finding
// on the console (but the run's stop on a vehicle's own report, `stopShown`);
// its warnings are shown there and go into the page.
void checkInputs(Vehicle& v, bool stopShown) {
  std::vector<std::string> named;
  v.findings = hdfe::check::checkVehicle(v.spec, v.files, &named);
  hdfe::check::placeFindings(v.findings, v.spec, v.files);
  const std::string note = hdfe::messageToUtf8(
      hdfe::folderNote(v.spec, hdfe::namesReadElsewhere(named, v.files), v.files));
  if (!note.empty()) std::cerr << "hdfe-report: note: " << note << "\n";
  for (const hdfe::check::Finding& f : v.findings) {
    std::cerr << hdfe::check::formatFinding(f) << "\n";
  }
  const bool stops = std::any_of(v.findings.begin(), v.findings.end(), [&](const auto& f) {
    return f.severity == hdfe::check::Severity::Error && !(stopShown && runStops(f));
  });
  if (stops) {
    // A comparison stopped by a run that stops alone: that vehicle's own
    // report shows it.
    const bool onlyTheRun = std::all_of(v.findings.begin(), v.findings.end(), [&](const auto& f) {
      return f.severity != hdfe::check::Severity::Error || runStops(f);
    });
    const std::string alone =
        onlyTheRun ? "; a comparison needs both runs complete, and hdfe-report " +
                         hdfe::commandWord(v.spec) + " alone shows this one up to its stop"
                   : "";
    throw ReportStop("stopped: the input check found " + hdfe::check::summaryLine(v.findings) +
                     " in " + v.spec + " (see above)" + alone + "; no file written");
  }
}

std::vector<hdfe::CheckFinding> pageFindings(const hdfe::check::Findings& findings) {
  std::vector<hdfe::CheckFinding> shown;
  for (const hdfe::check::Finding& f : findings) {
    shown.push_back({f.file, f.line,
                     f.severity == hdfe::check::Severity::Error ? "error" : "warning", f.message});
  }
  return shown;
}

// The input values of A and B that are not the same, as their files hold them.
std::vector<hdfe::InputDifference> inputDifferences(const Vehicle& a, const Vehicle& b) {
  std::vector<hdfe::InputDifference> rows;
  for (const hdfe::study::ValueDifference& d : hdfe::study::differingValues(
           hdfe::study::keyedValues(a.spec, a.files), hdfe::study::keyedValues(b.spec, b.files))) {
    rows.push_back({d.key, d.a, d.b});
  }
  return rows;
}

// The what-if page of the vehicle, its sliders' ranges as asked for.
std::string whatIfPage(const Options& o) {
  const hdfe::study::BaseFiles base = hdfe::study::readBaseFiles(o.spec);
  std::vector<hdfe::whatif::Slider> sliders = hdfe::whatif::defaultSliders(base);
  for (const std::string& range : o.whatIfRanges) {
    if (const std::string problem = hdfe::whatif::applyRange(range, sliders); !problem.empty()) {
      throw ReportStop("stopped: --what-if-range " + hdfe::messageToUtf8(range) + ": " + problem +
                       "; no file written");
    }
  }
  return hdfe::whatif::whatIfPage(base, sliders, *hdfe::whatif::whatIfModule());
}

int run(const Options& o, std::vector<Vehicle>& vehicles) {
  if (!o.whatIf.empty() && !hdfe::whatif::whatIfModule()) {
    throw ReportStop("stopped: --what-if: " + std::string(hdfe::whatif::kModuleMissing) +
                     "; no file written");
  }
  if (o.whatIf.empty() && !o.whatIfRanges.empty()) {
    throw ReportStop(
        "stopped: --what-if-range sets a slider of the --what-if page; give "
        "--what-if PAGE.html too; no file written");
  }
  vehicles.push_back({o.spec, hdfe::filesBeside(o.spec), {}, {}});
  if (!o.other.empty()) vehicles.push_back({o.other, hdfe::filesBeside(o.other), {}, {}});
  // A vehicle's own report shows a run that stops up to its stop; a
  // comparison needs both runs whole.
  const bool single = vehicles.size() == 1;
  const auto routes = hdfe::study::readRoutes(o.cycles);
  for (Vehicle& v : vehicles) {
    checkInputs(v, single);
    v.analysis = hdfe::analyseVehicle(v.spec, v.files, true, routes);
    if (!single && !v.analysis->complete()) {
      throw hdfe::FatalStop(hdfe::Channel::Err,
                            {"the run stops: " + hdfe::describeStop(*v.analysis->vehicle.stop()) +
                             "; a comparison needs both runs complete: hdfe-report " +
                             hdfe::commandWord(v.spec) + " shows this one up to its stop"});
    }
    v.analysis->vehicle.figures.co2Factor = o.co2Factor;
  }
  const hdfe::VehicleAnalysis& a = *vehicles[0].analysis;
  const hdfe::VehicleAnalysis* b = vehicles.size() > 1 ? &*vehicles[1].analysis : nullptr;

  // The contents are made before any file is touched; then all of them are
  // written together or none is.
  hdfe::ReportOptions options;
  options.fuelDensity = o.fuelDensity;
  const hdfe::ReportVehicle va{a, o.spec, pageFindings(vehicles[0].findings)};
  // With --what-if alone, the what-if page is the one page written.
  const bool reportPage = o.whatIf.empty() || !o.html.empty();
  const std::string html = o.html.empty() ? defaultReportName(o) : o.html;
  const std::string page =
      !reportPage ? std::string()
      : b         ? hdfe::htmlComparison(
                        va, hdfe::ReportVehicle{*b, o.other, pageFindings(vehicles[1].findings)},
                        inputDifferences(vehicles[0], vehicles[1]), options)
          : hdfe::htmlReport(va, options);
  std::vector<hdfe::OutputFile> files;
  if (reportPage) files.push_back({html, [&](std::ostream& out) { out << page; }});
  if (!o.whatIf.empty()) {
    const std::string whatIf = whatIfPage(o);
    files.push_back({o.whatIf, [whatIf](std::ostream& out) { out << whatIf; }});
  }
  if (!o.json.empty()) {
    const std::string json = b ? hdfe::figuresJson(a, *b, o.other) : hdfe::figuresJson(a);
    files.push_back({o.json, [json](std::ostream& out) { out << json; }});
  }
  if (!o.csv.empty()) {
    files.push_back({o.csv, [&](std::ostream& out) { hdfe::writeTraceCsv(out, a); }});
  }
  std::vector<hdfe::NamedInput> inputs;
  addInputs(a, inputs);
  if (b) addInputs(*b, inputs);
  for (const std::string& cycle : o.cycles) inputs.push_back({"route file", cycle});
  hdfe::checkOutputs(files, inputs, "report output");
  hdfe::writeAllOrNothing(files, "report output");

  std::cout << hdfe::figuresConsoleTable(a, b ? "A " + o.spec : o.spec);
  if (b) std::cout << hdfe::figuresConsoleTable(*b, "B " + o.other);
  for (const hdfe::OutputFile& f : files) std::cout << "wrote " << f.name << "\n";
  if (!a.complete()) {
    // Written, but the vehicle has no figures: a failed run all the same.
    std::cerr << "hdfe-report: the run stops at " << hdfe::cycleName(a.vehicle.stop()->cycle)
              << " second " << a.vehicle.stop()->second
              << "; wrote the stop and the run up to it, and no figures\n";
    return 1;
  }
  return 0;
}

// A stop ends with one line saying that nothing was written, and where in
// which input file the cause is when the reader knows it: a name written
// inside an input file is given as the path it was read from.
int runReporting(const Options& o) {
  std::vector<Vehicle> vehicles;
  try {
    return run(o, vehicles);
  } catch (ReportStop&) {
    throw;
  } catch (hdfe::FatalStop& stop) {
    std::string last = "stopped";
    if (!stop.where.file.empty()) {
      std::string file = stop.where.file;
      // A route is named on the command line, as the specification is: only
      // the names inside the vehicle's files are taken in its folder.
      const bool given = std::find(o.cycles.begin(), o.cycles.end(), file) != o.cycles.end();
      if (!vehicles.empty() && file != vehicles.back().spec && !given) {
        file = hdfe::inputPath(file, vehicles.back().files);
      }
      last += " at " + hdfe::messageToUtf8(file);
      if (stop.where.line > 0) last += " line " + std::to_string(stop.where.line);
    }
    stop.lines.push_back(last + "; no file written");
    throw;
  }
}

}  // namespace

int run(int argc, char** argv) {
  hdfe::useBinaryConsole();
  hdfe::StandardStreams streams;
  hdfe::installOutputSignalHandling();
  CLI::App app{
      "Evaluates a vehicle exactly as hdfe does and shows why it gets its figures: an HTML\n"
      "report with plots, the figures as JSON, both traces as CSV, or a comparison of two\n"
      "vehicles. Writes no results file. Runs the input check first: an error stops the\n"
      "report, warnings are shown in it. File names inside a vehicle's files are taken in\n"
      "its specification file's folder, as hdfe takes them when run there, so vehicles in\n"
      "different folders compare as they are. JSON and CSV describe the first vehicle;\n"
      "with --vs the JSON adds the comparison.",
      "hdfe-report"};
  Options o;
  std::string lineup;
  std::string targets;
  app.add_option("SPECIFICATION_FILE", o.specs,
                 "the vehicle's specification file; several make a line-up on one page");
  app.add_option("--lineup", lineup,
                 "a line-up on one page: a CSV file with the column specification (names taken "
                 "in its folder) and, optionally, shipments")
      ->type_name("FILE.csv");
  app.add_option("--targets", targets,
                 "the user's targets of a line-up: a CSV file with the columns category and "
                 "target_km_per_l (compared with AVERAGE)")
      ->type_name("FILE.csv");
  app.add_option(
      "-o,--output", o.html,
      "the HTML report to write (default: FOLDER_report.html after the specification file's "
      "folder, e.g. t5-truck_report.html, or FOLDER_vs_OTHER_report.html)");
  app.add_option("--json", o.json,
                 "also write the figures, energy audit and input digests as JSON");
  app.add_option("--csv", o.csv, "also write both traces as one CSV table");
  app.add_option("--vs", o.other, "compare with the vehicle of this specification file");
  app.add_option("--what-if", o.whatIf,
                 "write a self-contained page that evaluates variants of the vehicle in the "
                 "browser as its sliders move (alone: instead of the report page)");
  app.add_option("--what-if-range", o.whatIfRanges,
                 "a slider's range on the --what-if page, KEY=LO:HI:STEP (repeatable; KEY "
                 "also main_ratio_N or sub_ratio_N for one gear ratio)")
      ->type_name("KEY=LO:HI:STEP")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--fuel-density", o.fuelDensity,
                 "fuel density in kg/l for the specific fuel consumption (g/kWh) of the fuel "
                 "map plot (default " +
                     hdfe::fixed(hdfe::kDefaultFuelDensity, 2) + ", diesel)")
      ->check(CLI::Range(0.5, 1.2));
  addCo2FactorOption(app, o.co2Factor);
  addCycleOption(app, o.cycles);
  app.set_version_flag("--version", std::string("hdfe-report ") + hdfe::kVersionText);
  nameTheToolInUsageMessages(app, "hdfe-report");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return streams.finish(app.exit(e) == 0 ? 0 : 1, "hdfe-report");
  }
  const bool isLineup = o.specs.size() > 1 || !lineup.empty() || !targets.empty();
  if (!isLineup && o.specs.empty()) {
    std::cerr << "hdfe-report: SPECIFICATION_FILE is required\n"
              << "Run with --help for more information.\n";
    return streams.finish(1, "hdfe-report");
  }
  if (isLineup && (!o.other.empty() || !o.csv.empty())) {
    std::cerr << "hdfe-report: a line-up takes no --vs or --csv (they show one vehicle); no "
                 "file written\n";
    return streams.finish(1, "hdfe-report");
  }
  if (!isLineup) o.spec = o.specs.front();
  const int status = hdfe::runGuarded(std::cout, std::cerr, [&] {
    try {
      if (isLineup) {
        return runLineup({o.specs, lineup, targets, o.html, o.json, o.co2Factor, o.cycles});
      }
      return runReporting(o);
    } catch (hdfe::FatalStop& stop) {
      sayAsTool(stop, "hdfe-report");
      throw;
    }
  });
  return streams.finish(status, "hdfe-report");
}

}  // namespace hdfe::tools::report_command
