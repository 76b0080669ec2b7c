// The drivetrain limits of the small vehicle, each against a calculation by
// hand (see small_vehicle.h): in gear g a torque T gives 25 T, 10 T or 5 T N
// at the wheels, and the vehicle runs N / 300, N / 120 or N / 60 km/h at N
// rpm.

#include "sim/limits.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/drivetrain.h"
#include "sim/small_vehicle.h"

namespace hdfe {
namespace {

using testing::smallEngine;
using testing::smallFullLoad;
using testing::smallGearbox;
using testing::smallVehicle;

// The grade of a road whose angle has the sine s, %.
double gradeOf(double s) { return 100.0 * s / std::sqrt(1.0 - s * s); }

DrivetrainLimits limitsOf(const VehicleSpec& vehicle) {
  return drivetrainLimits(vehicle, smallEngine(), smallGearbox(), smallFullLoad());
}

TEST(Limits, SmallVehicleWithoutDrag) {
  VehicleSpec vehicle = smallVehicle();
  vehicle.GVW = 2000.0;
  const DrivetrainLimits limits = limitsOf(vehicle);
  // First gear at 2000 rpm, the most torque: 25 x 500 N, less 0.1 N/kg x
  // 2000 kg rolling, lifts 9.8 x 2000 N.
  EXPECT_DOUBLE_EQ(limits.gradeability, gradeOf(12300.0 / 19600.0));
  // 80 km/h needs 24000, 9600 and 4800 rpm: no gear within 500..3000 rpm.
  EXPECT_TRUE(std::isnan(limits.gradeAt80));
  // Force to spare up to the overrun speed in every gear: third gear at
  // 3000 rpm is 50 km/h.
  EXPECT_DOUBLE_EQ(limits.topSpeed, 50.0);
  EXPECT_DOUBLE_EQ(limits.engineSpeedAt80, 4800.0);
}

TEST(Limits, SmallVehicleWithDrag) {
  VehicleSpec vehicle = smallVehicle();
  vehicle.GVW = 2000.0;
  vehicle.MuAir = 1.0;
  // Third gear on [2000, 3000] rpm: 5 (500 - 0.2 (N - 2000)) - (N / 60)^2 -
  // 100 = 0, so N^2 + 3600 N - 15840000 = 0; second gear reaches 3000 rpm
  // (25 km/h) with force to spare.
  const double top = (-3600.0 + std::sqrt(3600.0 * 3600.0 + 4.0 * 15840000.0)) / 2.0;
  EXPECT_NEAR(limitsOf(vehicle).topSpeed, top / 60.0, 1e-9);

  // Strong drag puts the steepest climb inside a span of the curve: first
  // gear on [1000, 2000] rpm spares 10000 + 2.5 (N - 1000) - 100 (N /
  // 300)^2 - 200 N, largest at N = 1125.
  vehicle.MuAir = 100.0;
  EXPECT_NEAR(limitsOf(vehicle).gradeability, gradeOf(8706.25 / 19600.0), 1e-9);

  // A 3 m circumference: 80 km/h is 1600 rpm in third gear (3200 in second,
  // beyond Nex), 460 N m there gives 2300 N, less 100 N rolling.
  vehicle.MuAir = 0.0;
  vehicle.TireCircumference = 3.0;
  const DrivetrainLimits limits = limitsOf(vehicle);
  EXPECT_DOUBLE_EQ(limits.gradeAt80, gradeOf(2200.0 / 9800.0));
  EXPECT_DOUBLE_EQ(limits.engineSpeedAt80, 1600.0);
}

TEST(Limits, GradeOfSineNeedsNoLibraryTrigonometry) {
  EXPECT_EQ(gradeOfSine(0.6), 75.0);  // a 3-4-5 triangle
  EXPECT_EQ(gradeOfSine(0.0), 0.0);
  EXPECT_EQ(gradeOfSine(1.0), HUGE_VAL);
  EXPECT_NEAR(gradeOfSine(roadSine(12.5)), 12.5, 1e-12);
}

}  // namespace
}  // namespace hdfe
