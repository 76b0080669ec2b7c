// Input texts held in memory stand in for files of those names: a vehicle
// read from them is the vehicle read from the files, and any name they do
// not hold is read from the file system.

#include "input/input_files.h"

#include <gtest/gtest.h>

#include <string>

#include "base/failure.h"
#include "run/driver.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

TEST(InputFiles, HeldTextsAreReadAsTheFilesWouldBe) {
  testing::ScratchDir dir;
  testing::copyExample("t5-truck", dir.path());
  const testing::WorkingDirectory inside(dir.path());

  LoadedVehicle fromFiles;
  fromFiles.settings.InputName = "spec.txt";
  loadVehicle(fromFiles);

  // The same spec and engine texts held in memory under other names the
  // files do not have: the result is the same vehicle.
  std::string spec = testing::readFile(dir.path() / "spec.txt");
  const std::string engineName = "engine.txt";
  spec.replace(spec.find(engineName), engineName.size(), "held-engine");
  InputFiles files;
  files.texts["held-spec"] = spec;
  files.texts["held-engine"] = testing::readFile(dir.path() / "engine.txt");
  LoadedVehicle fromMemory;
  fromMemory.settings.InputName = "held-spec";
  loadVehicle(fromMemory, files);
  EXPECT_EQ(fromMemory.vehicle.MuRoll, fromFiles.vehicle.MuRoll);
  EXPECT_EQ(fromMemory.engine.Nes, fromFiles.engine.Nes);
  EXPECT_EQ(fromMemory.gearbox.Gears.back().DW, fromFiles.gearbox.Gears.back().DW);
  EXPECT_EQ(fromMemory.fuelMap.Count, fromFiles.fuelMap.Count);

  // A variant changes only what its held text changes; its failures name
  // the held file.
  files.texts["held-engine"] = "fuelmap.txt\nfullload.txt\nmotoring.txt\n650\n2800\n600\n";
  LoadedVehicle variant;
  variant.settings.InputName = "held-spec";
  try {
    loadVehicle(variant, files);
    ADD_FAILURE() << "the variant was accepted";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.lines.front(),
              " Invalid engine file [ held-engine ]: overrun limit speed 600 is not above idle "
              "speed 650");
    EXPECT_EQ(stop.where.file, "held-engine");
    EXPECT_EQ(stop.where.line, 6);
  }
}

}  // namespace
}  // namespace hdfe
