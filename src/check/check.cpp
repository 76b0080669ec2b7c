#include "check/check.h"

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
    findings.push_back({.file = at.file.empty() ? in.specFile : at.file,
                        .line = at.line,
                        .column = at.column,
                        .severity = Severity::Error,
                        .code = "refused",
                        .message = printable(stopMessage(stop))});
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

}  // namespace hdfe::check
