// hdfe-check SPECIFICATION_FILE [--json]: every problem of a vehicle's input
// files at once, with file, line and column.

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/shift_jis.h"
#include "check/categories.h"
#include "check/check.h"
#include "input/file_names.h"
#include "input/route_file.h"
#include "services/output_files.h"
#include "services/top_level.h"
#include "services/version.h"
#include "tools/commands.h"

namespace hdfe::tools::check_command {

using namespace hdfe::check;

namespace {

// Each route file read as the tools read it: a refusal is an error finding
// at its place; a route that reads is described in one line.
std::vector<std::string> checkRoutes(const std::vector<std::string>& cycles, Findings& findings) {
  std::vector<std::string> lines;
  if (const std::string refusal = routeNamesRefusal(cycles); !refusal.empty()) {
    findings.push_back({.file = cycles.front(),
                        .severity = Severity::Error,
                        .code = "route-name",
                        .message = refusal});
  }
  for (const std::string& file : cycles) {
    try {
      lines.push_back("hdfe-check: " + file + ": " + describeRoute(readRouteFile(file)));
    } catch (const hdfe::FatalStop& stop) {
      // The finding has the place in its own fields: the message is what is wrong.
      const std::string message = !stop.problem.empty() ? stop.problem
                                  : stop.lines.empty()  ? "the route is refused"
                                                        : stop.lines.front();
      findings.push_back({.file = file,
                          .line = stop.where.line,
                          .column = stop.where.column,
                          .severity = Severity::Error,
                          .code = "route-refused",
                          .message = message});
    }
  }
  return lines;
}

}  // namespace

int runCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Checks a vehicle's input files as hdfe reads them and reports every problem at once, "
      "with file, line and column, without writing any file. Runs both cycles to find what "
      "would stop the run.",
      "hdfe-check"};
  std::string specName;
  bool json = false;
  bool categories = false;
  std::vector<std::string> cycles;
  app.add_option("SPECIFICATION_FILE", specName, "the vehicle's specification file");
  app.add_option("--cycle", cycles,
                 "also check an own route file (CSV: second, speed_km_per_h and grade_pct or "
                 "altitude_m); repeatable; without SPECIFICATION_FILE only the routes")
      ->type_name("ROUTE.csv")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag("--json", json,
               "print the findings as a JSON array (file, line, column, severity, code, message)");
  app.add_flag("--categories", categories,
               "print what each category code stands for (body data, masses) and exit");
  app.set_version_flag("--version", std::string("hdfe-check ") + kVersionText);
  app.footer(
      "Exit status: 0 when there is no error (warnings allowed), 1 when there is at least one "
      "error, 2 for a usage problem.");
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForVersion&) {
    out << app.version() << '\n';
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "hdfe-check: " << error.what() << '\n' << "Run with --help for more information.\n";
    return 2;
  }
  if (categories) {
    // The table is all --categories prints: a file or --json beside it would
    // be silently left unchecked.
    if (!specName.empty() || json) {
      err << "hdfe-check: --categories prints the table of category codes and takes no "
          << (specName.empty() ? "--json" : "SPECIFICATION_FILE")
          << "; check a vehicle with hdfe-check SPECIFICATION_FILE\n"
          << "Run with --help for more information.\n";
      return 2;
    }
    out << categoryTableMarkdown();
    return 0;
  }
  if (specName.empty() && cycles.empty()) {
    err << "hdfe-check: SPECIFICATION_FILE is required\n"
        << "Run with --help for more information.\n";
    return 2;
  }
  Findings findings;
  if (!specName.empty()) {
    // The vehicle's files are read in its specification file's folder.
    const InputFiles files = filesBeside(specName);
    std::vector<std::string> named;
    findings = checkVehicle(specName, files, &named);
    placeFindings(findings, specName, files);
    const std::string note = folderNote(specName, namesReadElsewhere(named, files), files);
    if (!note.empty()) err << "hdfe-check: note: " << messageToUtf8(note) << '\n';
  }
  const std::vector<std::string> routeLines = checkRoutes(cycles, findings);
  if (json) {
    writeJson(out, findings);
  } else {
    for (const std::string& line : routeLines) out << line << '\n';
    writeText(out, findings);
  }
  return exitStatus(findings);
}

int run(int argc, char** argv) {
  // A file-size limit on the output is then a write failure to report.
  installOutputSignalHandling();
  StandardStreams streams;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status =
      runGuarded(std::cout, std::cerr, [&] { return runCheck(args, std::cout, std::cerr); });
  return streams.finish(status, "hdfe-check");
}

}  // namespace hdfe::tools::check_command
