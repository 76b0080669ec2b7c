#include "study/results_files.h"

#include <mutex>
#include <sstream>

#include "report/output.h"
#include "report/reports.h"
#include "run/safe_output.h"

namespace hdfe::study {
namespace {

// The table of scratch files that a signal removes is one per process and
// not made for several writers at once: variants write their files in turn.
std::mutex& writingInTurn() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void writeVariantResults(const VehicleRun& run, const std::filesystem::path& folder,
                         const std::string& name) {
  // Both contents are made before the turn to write, on the variant's thread.
  std::ostringstream info;
  writeFree(info, {kVersionText});
  const std::string dateTime = localDateTime();
  writeFree(info, {std::string_view(dateTime)});
  std::ostringstream results;
  WRITERESULT(results, run.settings, run.vehicle, run.gearbox, run.urbanFigures, run.midTownFigures,
              run.highwayFigures);
  if (run.settings.TraceOutput == 1) {
    WRITETRACE(results, run.urban, run.urbanTrace, run.urban.Name);
    WRITETRACE(results, run.highway, run.highwayTrace, run.highway.Name);
  }
  const std::string resultsText = results.str();
  const std::string infoText = info.str();
  const std::vector<OutputFile> outputs{
      {(folder / (name + "_info.txt")).string(), [&](std::ostream& out) { out << infoText; }},
      {(folder / name).string(), [&](std::ostream& out) { out << resultsText; }}};
  const std::lock_guard turn(writingInTurn());
  std::vector<NamedInput> inputs = vehicleInputs(run.settings);
  inputs.push_back({"URBAN gear schedule file", run.settings.UrbanScheduleFile});
  inputs.push_back({"HIGHWAY gear schedule file", run.settings.HighwayScheduleFile});
  checkOutputs(outputs, inputs, "output file");
  writeAllOrNothing(outputs, "output file");
}

}  // namespace hdfe::study
