// hdfe-report SPECIFICATION_FILE [-o REPORT.html] [--json FIGURES.json]
//   [--csv TRACE.csv] [--vs OTHER_SPECIFICATION_FILE]
// Evaluates a vehicle with the evaluation's own routines and shows why it gets
// its figures: an HTML report, the figures as JSON, both traces as CSV, or two
// vehicles side by side.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/console_table.h"
#include "analysis/figures_json.h"
#include "analysis/html_report.h"
#include "analysis/trace_csv.h"
#include "analysis/vehicle_analysis.h"
#include "base/failure.h"
#include "run/output_files.h"
#include "run/platform.h"
#include "run/safe_output.h"
#include "run/top_level.h"
#include "run/version.h"

namespace {

struct Options {
  std::string spec;
  std::string html;
  std::string json;
  std::string csv;
  std::string other;
};

std::string defaultReportName(const Options& o) {
  namespace fs = std::filesystem;
  std::string name = fs::path(o.spec).stem().string();
  if (!o.other.empty()) name += "_vs_" + fs::path(o.other).stem().string();
  return name + "_report.html";
}

// Every file the evaluation of a vehicle read, schedules included: none of
// them may be overwritten by the report's outputs.
void addInputs(const hdfe::VehicleAnalysis& a, std::vector<hdfe::NamedInput>& inputs) {
  for (const hdfe::InputFile& f : a.vehicle.inputs) inputs.push_back({f.Role + " file", f.Name});
}

// Names inside a specification file are taken relative to the working
// directory. A specification read from another folder that holds files of
// the same names most likely meant those: its vehicle is then made of other
// files than its author's, which the user must hear about.
void warnOfForeignFiles(const hdfe::VehicleAnalysis& a, const std::string& spec) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(spec).parent_path();
  std::error_code error;
  if (folder.empty() || fs::equivalent(folder, fs::current_path(), error)) return;
  for (const hdfe::InputFile& f : a.vehicle.inputs) {
    if (f.Name == spec || fs::path(f.Name).is_absolute()) continue;
    const fs::path beside = folder / f.Name;
    if (fs::exists(beside, error) && !fs::equivalent(beside, f.Name, error)) {
      std::cerr << "hdfe-report: warning: " << spec << " names " << f.Name << "; read " << f.Name
                << " of the working directory, not " << beside.string()
                << " (names are taken relative to the working directory)\n";
    }
  }
}

int run(const Options& o) {
  const hdfe::VehicleAnalysis a = hdfe::analyseVehicle(o.spec);
  std::optional<hdfe::VehicleAnalysis> b;
  if (!o.other.empty()) b = hdfe::analyseVehicle(o.other);

  // The contents are made before any file is touched; then all of them are
  // written together or none is.
  const hdfe::ReportVehicle va{a, o.spec, {}};
  const std::string html = o.html.empty() ? defaultReportName(o) : o.html;
  const std::string page =
      b ? hdfe::htmlComparison(va, hdfe::ReportVehicle{*b, o.other, {}}) : hdfe::htmlReport(va);
  std::vector<hdfe::OutputFile> files;
  files.push_back({html, [&](std::ostream& out) { out << page; }});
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
  hdfe::checkOutputs(files, inputs, "report output");
  hdfe::writeAllOrNothing(files, "report output");

  warnOfForeignFiles(a, o.spec);
  if (b) warnOfForeignFiles(*b, o.other);
  std::cout << hdfe::figuresConsoleTable(a, b ? "A " + o.spec : o.spec);
  if (b) std::cout << hdfe::figuresConsoleTable(*b, "B " + o.other);
  for (const hdfe::OutputFile& f : files) std::cout << "wrote " << f.name << "\n";
  return 0;
}

// Names inside a specification file are taken relative to the working
// directory. When a file the run could not find is there beside the
// specification file, the user most likely ran the tool from elsewhere.
std::string folderHint(const Options& o, const std::string& missing) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (missing.empty() || fs::path(missing).is_absolute() || fs::exists(missing, error)) return {};
  for (const std::string& spec : {o.spec, o.other}) {
    const fs::path folder = fs::path(spec).parent_path();
    if (spec.empty() || folder.empty() || !fs::exists(folder / missing, error)) continue;
    return "hdfe-report: " + missing + " is in " + folder.string() +
           ": names in a specification file are taken relative to the working directory, as "
           "hdfe takes them; run hdfe-report in " +
           folder.string();
  }
  return {};
}

// A stop ends with one line saying that nothing was written, and where in
// which input file the cause is when the reader knows it.
int runReporting(const Options& o) {
  try {
    return run(o);
  } catch (hdfe::FatalStop& stop) {
    const std::string hint = folderHint(o, stop.where.file);
    if (!hint.empty()) stop.lines.push_back(hint);
    std::string last = "hdfe-report: stopped";
    if (!stop.where.file.empty()) {
      last += " at " + stop.where.file;
      if (stop.where.line > 0) last += " line " + std::to_string(stop.where.line);
    }
    stop.lines.push_back(last + "; no file written");
    throw;
  }
}

}  // namespace

int main(int argc, char** argv) {
  hdfe::useBinaryConsole();
  hdfe::StandardStreams streams;
  hdfe::installOutputSignalHandling();
  CLI::App app{
      "Evaluates a vehicle exactly as hdfe does and shows why it gets its figures: an HTML\n"
      "report with plots, the figures as JSON, both traces as CSV, or a comparison of two\n"
      "vehicles. Writes no results file. File names inside the specification file are taken\n"
      "relative to the working directory, as hdfe takes them. JSON and CSV describe the\n"
      "first vehicle; with --vs the JSON adds the comparison.",
      "hdfe-report"};
  Options o;
  app.add_option("SPECIFICATION_FILE", o.spec, "the vehicle's specification file")->required();
  app.add_option(
      "-o,--output", o.html,
      "the HTML report to write (default: SPEC_report.html, or SPEC_vs_OTHER_report.html)");
  app.add_option("--json", o.json,
                 "also write the figures, energy audit and input digests as JSON");
  app.add_option("--csv", o.csv, "also write both traces as one CSV table");
  app.add_option("--vs", o.other, "compare with the vehicle of this specification file");
  app.set_version_flag("--version", std::string("hdfe-report ") + hdfe::kVersionText);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return streams.finish(app.exit(e) == 0 ? 0 : 1, "hdfe-report");
  }
  const int status = hdfe::runGuarded(std::cout, std::cerr, [&] { return runReporting(o); });
  return streams.finish(status, "hdfe-report");
}
