// The drivetrain physics on the small vehicle: the force terms one by one,
// the road load they make up, and the engine torque and speed that meet it.

#include "sim/drivetrain.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "sim/small_vehicle.h"

namespace hdfe {
namespace {

TEST(Drivetrain, ForceTermsRoadLoadAndEngineSide) {
  VehicleSpec vehicle = testing::smallVehicle();
  vehicle.MuAir = 0.5;
  const GearboxSpec gearbox = testing::smallGearbox();
  // Gear 2 (overall ratio 7.2, efficiency 0.5) at 10 km/h from 6.4 km/h on
  // a 3 % rise.
  const Drivetrain d = drivetrainOf(vehicle, gearbox, 2, 6.4, 3.0);
  const double s = std::sin(std::atan(0.03));
  const RoadForces f = roadForces(d, 10.0);
  EXPECT_DOUBLE_EQ(f.air, 50.0);
  EXPECT_DOUBLE_EQ(f.acceleration, 3600.0);  // 1 m/s in one second of 3600 kg
  EXPECT_DOUBLE_EQ(f.rolling, 100.0);
  EXPECT_DOUBLE_EQ(f.climb, 9.8 * s * 1000.0);
  const double F = roadLoad(d, 10.0);
  EXPECT_NEAR(F, f.air + f.acceleration + f.rolling + f.climb, 1e-9);
  EXPECT_DOUBLE_EQ(engineTorque(d, F), F * 0.1);
  EXPECT_DOUBLE_EQ(engineTorque(d, -1000.0), -25.0);  // braking: losses lower it
  EXPECT_DOUBLE_EQ(engineSpeed(d, 10.0), 1200.0);
}

// A level road skips the two library calls; every grade, level or not, gives
// the very double of the sine of the arctangent, the sign of a zero included.
TEST(Drivetrain, RoadSineIsTheSineOfTheArctangentBitForBit) {
  const double grades[] = {0.0, -0.0, 1e-320, -1e-320, 0.5, -2.75, 3.0, 100.0, -1e6};
  for (const double grade : grades) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(roadSine(grade)),
              std::bit_cast<std::uint64_t>(std::sin(std::atan(grade / 100.0))))
        << grade;
  }
}

}  // namespace
}  // namespace hdfe
