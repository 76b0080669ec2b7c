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
#include "analysis/output_file.h"
#include "analysis/trace_csv.h"
#include "analysis/vehicle_analysis.h"
#include "input/failure.h"
#include "run/driver.h"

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

std::vector<std::string> inputNames(const hdfe::VehicleAnalysis& a) {
  std::vector<std::string> names;
  for (const hdfe::InputFile& f : a.vehicle.inputs) names.push_back(f.Name);
  return names;
}

int run(const Options& o) {
  const hdfe::VehicleAnalysis a = hdfe::analyseVehicle(o.spec);
  std::optional<hdfe::VehicleAnalysis> b;
  if (!o.other.empty()) b = hdfe::analyseVehicle(o.other);

  const hdfe::ReportVehicle va{a, o.spec, {}};
  std::vector<hdfe::OutputFile> files;
  const std::string html = o.html.empty() ? defaultReportName(o) : o.html;
  if (b) {
    const hdfe::ReportVehicle vb{*b, o.other, {}};
    files.push_back({html, hdfe::htmlComparison(va, vb)});
  } else {
    files.push_back({html, hdfe::htmlReport(va)});
  }
  if (!o.json.empty()) {
    files.push_back({o.json, b ? hdfe::figuresJson(a, *b, o.other) : hdfe::figuresJson(a)});
  }
  if (!o.csv.empty()) {
    std::ostringstream csv;
    hdfe::writeTraceCsv(csv, a);
    files.push_back({o.csv, csv.str()});
  }
  std::vector<std::string> inputs = inputNames(a);
  if (b) {
    for (const std::string& name : inputNames(*b)) inputs.push_back(name);
  }
  hdfe::writeOutputs(files, inputs);

  std::cout << hdfe::figuresConsoleTable(a, b ? "A " + o.spec : o.spec);
  if (b) std::cout << hdfe::figuresConsoleTable(*b, "B " + o.other);
  for (const hdfe::OutputFile& f : files) std::cout << "wrote " << f.Name << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
    const int status = app.exit(e);
    return status == 0 ? 0 : 1;
  }
  try {
    return run(o);
  } catch (const hdfe::FatalStop& stop) {
    for (const std::string& line : stop.lines) std::cerr << line << "\n";
    std::cerr << "hdfe-report: the evaluation stopped; no file written\n";
    return 1;
  } catch (const std::exception& failure) {
    std::cerr << "hdfe-report: " << failure.what() << "; no file written\n";
    return 1;
  }
}
