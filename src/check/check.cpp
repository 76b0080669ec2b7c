#include "check/check.h"

#include <CLI/CLI.hpp>

#include "check/categories.h"
#include "check/inputs.h"
#include "check/stale_schedules.h"
#include "input/file_names.h"
#include "run/driver.h"

namespace hdfe::check {

namespace {

// The run's own loader has the last word on what loads: a stop that no
// finding above foresaw is reported as the run gives it, so the check never
// passes a vehicle that hdfe refuses.
void reportLoaderStop(const CheckedInputs& in, Findings& findings) {
  LoadedVehicle run;
  run.settings.InputName = in.specFile;
  try {
    loadVehicle(run, in.held);
  } catch (const FatalStop& stop) {
    const InputLocation& at = stop.where;
    findings.push_back({at.file.empty() ? in.specFile : at.file, at.line, at.column,
                        Severity::Error, "refused", printable(stopMessage(stop))});
  }
}

}  // namespace

Findings checkVehicle(const std::string& specName, const InputFiles& files,
                      std::vector<std::string>* named) {
  Findings findings;
  const CheckedInputs inputs = loadInputs(specName, files, findings);
  if (named != nullptr) {
    for (const std::string* name :
         {&inputs.engineFile, &inputs.transmissionFile, &inputs.shiftParamFile,
          &inputs.fullLoadFile, &inputs.motoringFile, &inputs.fuelMapFile, &inputs.urbanFile,
          &inputs.highwayFile}) {
      if (!name->empty()) named->push_back(*name);
    }
  }
  const std::int64_t coverage = checkVehicleData(inputs, findings);
  // The run is only meaningful on a vehicle that loads without an error.
  if (countOf(findings, Severity::Error) > 0) return findings;
  reportLoaderStop(inputs, findings);
  if (countOf(findings, Severity::Error) > 0) return findings;
  if (!(inputs.gridBuilt && inputs.vehicleDerived && inputs.fullLoadLoaded && inputs.urbanLoaded &&
        inputs.highwayLoaded)) {
    return findings;
  }
  const RunFindings run = checkRun(inputs, findings);
  reportStaleSchedules(inputs, run.asWritten, findings);
  const std::int32_t outside = run.outside;
  if (coverage >= 0 && outside > 0) {
    findings[static_cast<std::size_t>(coverage)].message +=
        " (" + std::to_string(outside) + " URBAN and HIGHWAY seconds run outside the measured map)";
  }
  return findings;
}

void placeFindings(Findings& findings, const std::string& specName, const InputFiles& files) {
  for (Finding& f : findings) {
    if (f.file != specName) f.file = inputPath(f.file, files);
  }
}

int runCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Checks a vehicle's input files as hdfe reads them and reports every problem at once, "
      "with file, line and column, without writing any file. Runs both cycles to find what "
      "would stop the run.",
      "hdfe-check"};
  std::string specName;
  bool json = false;
  bool categories = false;
  app.add_option("SPECIFICATION_FILE", specName, "the vehicle's specification file");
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
    out << categoryTableMarkdown();
    return 0;
  }
  if (specName.empty()) {
    err << "hdfe-check: SPECIFICATION_FILE is required\n"
        << "Run with --help for more information.\n";
    return 2;
  }
  // The vehicle's files are read in its specification file's folder.
  const InputFiles files = filesBeside(specName);
  std::vector<std::string> named;
  Findings findings = checkVehicle(specName, files, &named);
  placeFindings(findings, specName, files);
  const std::string note = folderNote(specName, namesReadElsewhere(named, files), files);
  if (!note.empty()) err << "hdfe-check: note: " << note << '\n';
  if (json) {
    writeJson(out, findings);
  } else {
    writeText(out, findings);
  }
  return exitStatus(findings);
}

}  // namespace hdfe::check
