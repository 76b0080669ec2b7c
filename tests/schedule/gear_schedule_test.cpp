// The gear schedule generator: its rule on the example vehicles, and the
// command line of hdfe-schedule.

#include "schedule/gear_schedule.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "base/failure.h"
#include "run/driver.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;

LoadedVehicle loadExample(const std::string& name) {
  hdfe::testing::WorkingDirectory inside(fs::path(HDFE_SOURCE_DIR) / "examples" / name);
  LoadedVehicle vehicle;
  vehicle.settings.InputName = "spec.txt";
  loadVehicle(vehicle);
  return vehicle;
}

TEST(GearSchedule, FollowsItsRuleOnEveryExample) {
  for (const std::string name : {"t5-truck", "tt2-tractor", "br4-city-bus"}) {
    SCOPED_TRACE(name);
    const LoadedVehicle vehicle = loadExample(name);
    for (const DriveCycle& cycle : {urbanCycle(), highwayCycle()}) {
      SCOPED_TRACE(std::string(cycle.Name));
      const auto shift = makeGearSchedule(cycle, vehicle);
      ASSERT_EQ(shift.size(), static_cast<std::size_t>(cycle.Seconds) + 1);
      std::int32_t changes = 0;
      for (std::int32_t t = 1; t <= cycle.Seconds; ++t) {
        const auto g = shift[static_cast<std::size_t>(t)];
        // Gear 0 exactly at standstill, a gear of the table everywhere else.
        EXPECT_EQ(g == 0, cycle.Vtarget[t] == 0.0) << "second " << t;
        EXPECT_LE(g, vehicle.gearbox.GearCount) << "second " << t;
        // Moving off in one of the start gears.
        if (t > 1 && cycle.Vtarget[t] > 0.0 && cycle.Vtarget[t - 1] == 0.0) {
          EXPECT_LE(g, vehicle.gearbox.StartGearLimit) << "moving off at second " << t;
        }
        if (t > 1 && g != shift[static_cast<std::size_t>(t - 1)]) ++changes;
      }
      // No hunting: far fewer changes than seconds.
      EXPECT_LT(changes, cycle.Seconds / 4);
    }
  }
}

TEST(GearSchedule, HighwayCruiseIsInTopGearOnTheLevel) {
  const LoadedVehicle truck = loadExample("t5-truck");
  const auto shift = makeGearSchedule(highwayCycle(), truck);
  EXPECT_EQ(shift[1], truck.gearbox.GearCount);  // entries 1..4 are level road at 80 km/h
}

// A schedule, or the lines of the stop that ended it.
using Made = std::variant<std::vector<std::int32_t>, std::vector<std::string>>;

template <typename Make>
Made madeBy(Make make, const DriveCycle& cycle, const LoadedVehicle& v) {
  try {
    return make(cycle, v);
  } catch (const FatalStop& stop) {
    return stop.lines;
  }
}

// The example vehicle changed at random where the rule looks: weight and
// road load, gearing, the engine's speeds and torque (weak enough that many
// seconds find no gear that qualifies and the speed searches run), the
// margins and the start gears. Some of them stop.
LoadedVehicle shaken(LoadedVehicle v, std::mt19937& random) {
  const auto factor = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  v.vehicle.Wtest *= factor(0.6, 1.8);
  v.vehicle.MuAir *= factor(0.5, 2.0);
  v.vehicle.MuRoll *= factor(0.5, 2.0);
  v.gearbox.FinalRatio *= factor(0.7, 1.4);
  for (std::int32_t g = 1; g <= v.gearbox.GearCount; ++g) {
    GearEntry& gear = v.gearbox.Gears[static_cast<std::size_t>(g)];
    gear.Ratio *= factor(0.9, 1.1);
    gear.TorqueMargin = factor(1.0, 1.4);
    gear.DW *= factor(0.5, 2.0);
    v.engine.GearMinSpeed[static_cast<std::size_t>(g)] *= factor(0.8, 1.2);
  }
  const double torque = factor(0.3, 1.2);
  for (double& t : v.fullLoad.Torque) t *= torque;
  v.engine.Nex *= factor(0.85, 1.1);
  v.engine.Nes *= factor(0.8, 1.2);
  v.gearbox.StartGearLimit =
      std::uniform_int_distribution<std::int32_t>(1, v.gearbox.GearCount)(random);
  return v;
}

// Working out each second once, keeping the answers of seconds met before
// and giving up speed searches that cannot win must not change one gear:
// the rule's plain statement is the oracle.
TEST(GearSchedule, MadeAsTheRulePlainlyStatedOnRandomVehicles) {
  std::mt19937 random(20240611);
  std::int32_t schedules = 0;
  std::int32_t stops = 0;
  for (const std::string name : {"t5-truck", "tt2-tractor", "br4-city-bus"}) {
    const LoadedVehicle example = loadExample(name);
    for (int k = 0; k < 25; ++k) {
      const LoadedVehicle v = k == 0 ? LoadedVehicle(example) : shaken(example, random);
      for (const DriveCycle& cycle : {urbanCycle(), highwayCycle()}) {
        SCOPED_TRACE(name + " variant " + std::to_string(k) + " " + std::string(cycle.Name));
        const Made fast = madeBy(makeGearSchedule, cycle, v);
        ASSERT_EQ(fast, madeBy(makeGearScheduleByTrials, cycle, v));
        ++(fast.index() == 0 ? schedules : stops);
      }
    }
  }
  // The random vehicles reach both ends.
  EXPECT_GT(schedules, 50);
  EXPECT_GT(stops, 5);
}

int runTool(const std::string& arguments) {
  const std::string command =
      std::string(HDFE_BINARY_DIR) + "/hdfe-schedule " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GearScheduleTool, RefusesBadCommandLinesAndMissingFiles) {
  hdfe::testing::ScratchDir scratch;
  EXPECT_EQ(runTool(""), 1);
  EXPECT_EQ(runTool("only-one"), 1);
  EXPECT_EQ(runTool("--help"), 0);
  EXPECT_EQ(runTool("--version"), 0);
  EXPECT_EQ(
      runTool(scratch.file("missing-spec") + " " + scratch.file("u") + " " + scratch.file("h")), 1);
  EXPECT_FALSE(fs::exists(scratch.file("u")));
}

// A run that writes says what it wrote, one line per file.
TEST(GearScheduleTool, ReportsEachFileItWrote) {
  hdfe::testing::ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  const std::string out = scratch.file("console");
  const std::string command = "cd '" + scratch.path().string() + "' && " +
                              std::string(HDFE_BINARY_DIR) +
                              "/hdfe-schedule spec.txt u.txt h.txt >console 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(hdfe::testing::readFile(out),
            "hdfe-schedule: wrote u.txt: URBAN, 1830 seconds, gears 1 to 6, 185 gear changes\n"
            "hdfe-schedule: wrote h.txt: HIGHWAY, 3120 seconds, gears 5 to 6, 192 gear changes\n");
  EXPECT_EQ(hdfe::testing::readFile(scratch.path() / "u.txt"),
            hdfe::testing::readFile(scratch.path() / "urban_shift.txt"));
}

}  // namespace
}  // namespace hdfe
