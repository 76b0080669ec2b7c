// hdfe-schedule SPEC URBAN_OUT HIGHWAY_OUT: writes the two gear schedule files
// of a vehicle from its own data.

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "report/output.h"
#include "run/driver.h"
#include "run/output_files.h"
#include "run/platform.h"
#include "run/safe_output.h"
#include "run/top_level.h"
#include "run/version.h"
#include "schedule/gear_schedule.h"
#include "sim/cycles.h"

namespace {

struct Names {
  std::string spec;
  std::string urban;
  std::string highway;
};

// Both schedules are computed first and written together: either both files
// are replaced or neither is, and never a file the vehicle is read from.
int writeSchedules(const Names& names) {
  hdfe::VehicleRun vehicle;
  vehicle.settings.InputName = names.spec;
  hdfe::loadVehicle(vehicle);
  const hdfe::DriveCycle urban = hdfe::urbanCycle();
  const hdfe::DriveCycle highway = hdfe::highwayCycle();
  const auto urbanShift = hdfe::makeGearSchedule(urban, vehicle);
  const auto highwayShift = hdfe::makeGearSchedule(highway, vehicle);
  const std::vector<hdfe::OutputFile> outputs = {
      {names.urban, [&](std::ostream& file) { hdfe::writeGearSchedule(file, urban, urbanShift); }},
      {names.highway,
       [&](std::ostream& file) { hdfe::writeGearSchedule(file, highway, highwayShift); }}};
  hdfe::checkOutputs(outputs, hdfe::vehicleInputs(vehicle.settings), "schedule file");
  hdfe::writeAllOrNothing(outputs, "schedule file");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  hdfe::useBinaryConsole();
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
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : 1;
  }
  return hdfe::runGuarded(std::cout, std::cerr, [&] { return writeSchedules(names); });
}
