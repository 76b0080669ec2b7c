// The drivetrain physics on the small vehicle: the force terms one by one,
// the road load they make up, and the engine torque and speed that meet it.

#include "sim/drivetrain.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
}  // namespace hdfe
