// hdfe-schedule SPEC URBAN_OUT HIGHWAY_OUT: writes the two gear schedule files
// of a vehicle from its own data.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <string>

#include "base/failure.h"
#include "base/output.h"
#include "base/shift_jis.h"
#include "check/scan.h"
#include "eval/evaluate.h"
#include "input/file_names.h"
#include "run/driver.h"
#include "schedule/gear_schedule.h"
#include "services/output_files.h"
#include "services/platform.h"
#include "services/safe_output.h"
#include "services/top_level.h"
#include "services/version.h"
#include "sim/cycles.h"
#include "tools/commands.h"
#include "tools/stop_lines.h"
#include "tools/usage.h"

namespace hdfe::tools::schedule_command {
namespace {

struct Names {
  std::string spec;
  std::string urban;
  std::string highway;
};

// "wrote u.txt: URBAN, 1830 seconds, gears 1 to 6, 212 gear changes"
std::string writtenLine(const std::string& name, const hdfe::DriveCycle& cycle,
                        const std::vector<std::int32_t>& shift) {
  std::int32_t lowest = 0, highest = 0, changes = 0;
  for (std::int32_t i = 1; i <= cycle.Seconds; ++i) {
    const std::int32_t g = shift[static_cast<std::size_t>(i)];
    if (g == 0) continue;
    lowest = lowest == 0 ? g : std::min(lowest, g);
    highest = std::max(highest, g);
    const std::int32_t before = i > 1 ? shift[static_cast<std::size_t>(i - 1)] : 0;
    if (before != 0 && before != g) ++changes;
  }
  return "wrote " + hdfe::check::printable(name) + ": " + std::string(cycle.Name) + ", " +
         std::to_string(cycle.Seconds) + " seconds, gears " + std::to_string(lowest) + " to " +
         std::to_string(highest) + ", " + std::to_string(changes) + " gear changes";
}

// Both schedules are computed first and written together: either both files
// are replaced or neither is, and never a file the vehicle is read from.
int writeSchedules(const Names& names) {
  hdfe::LoadedVehicle vehicle;
  vehicle.settings.InputName = names.spec;
  // The vehicle's files are read in its specification file's folder.
  const hdfe::InputFiles files = hdfe::filesBeside(names.spec);
  hdfe::loadVehicle(vehicle, files);
  const std::string note = hdfe::folderNote(
      names.spec, hdfe::namesReadElsewhere(hdfe::namesInside(vehicle.settings), files), files);
  if (!note.empty()) std::cerr << "hdfe-schedule: note: " << hdfe::messageToUtf8(note) << "\n";
  const hdfe::DriveCycle urban = hdfe::urbanCycle();
  const hdfe::DriveCycle highway = hdfe::highwayCycle();
  const auto urbanShift = hdfe::makeGearSchedule(urban, vehicle);
  const auto highwayShift = hdfe::makeGearSchedule(highway, vehicle);
  const std::vector<hdfe::OutputFile> outputs = {
      {names.urban, [&](std::ostream& file) { hdfe::writeGearSchedule(file, urban, urbanShift); }},
      {names.highway,
       [&](std::ostream& file) { hdfe::writeGearSchedule(file, highway, highwayShift); }}};
  hdfe::checkOutputs(outputs, hdfe::vehicleInputs(vehicle.settings, files), "schedule file");
  hdfe::writeAllOrNothing(outputs, "schedule file");
  std::cout << "hdfe-schedule: " << writtenLine(names.urban, urban, urbanShift) << '\n'
            << "hdfe-schedule: " << writtenLine(names.highway, highway, highwayShift) << '\n';
  return 0;
}

// A stop, as every message of this tool: a UTF-8 line of its own that
// names the tool (the readers' messages quote the input files' names, shown
// decoded), LF line ends, and where in which file when the reader knows it;
// then that nothing was written.
void sayStopped(hdfe::FatalStop stop) {
  sayAsTool(stop, "hdfe-schedule");
  for (const std::string& line : stop.lines) std::cerr << line << "\n";
  std::string last = "hdfe-schedule: stopped";
  if (!stop.where.file.empty()) {
    last += " at " + hdfe::messageToUtf8(stop.where.file);
    if (stop.where.line > 0) last += " line " + std::to_string(stop.where.line);
  }
  std::cerr << last << "; no schedule file written\n";
}

}  // namespace

int run(int argc, char** argv) {
  hdfe::useBinaryConsole();
  hdfe::StandardStreams streams;
  hdfe::installOutputSignalHandling();
  CLI::App app("Writes the URBAN and HIGHWAY gear schedule files of a vehicle from its own data.",
               "hdfe-schedule");
  Names names;
  app.add_option("SPECIFICATION_FILE", names.spec, "the vehicle's specification file")->required();
  app.add_option("URBAN_SCHEDULE_OUT", names.urban, "the URBAN gear schedule file to write")
      ->required();
  app.add_option("HIGHWAY_SCHEDULE_OUT", names.highway, "the HIGHWAY gear schedule file to write")
      ->required();
  app.set_version_flag("--version", std::string("hdfe-schedule ") + hdfe::kVersionText);
  nameTheToolInUsageMessages(app, "hdfe-schedule");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return streams.finish(app.exit(error) == 0 ? 0 : 1, "hdfe-schedule");
  }
  const int status = hdfe::runGuarded(std::cout, std::cerr, [&] {
    try {
      return writeSchedules(names);
    } catch (const hdfe::FatalStop& stop) {
      sayStopped(stop);
      return 1;
    }
  });
  return streams.finish(status, "hdfe-schedule");
}

}  // namespace hdfe::tools::schedule_command
