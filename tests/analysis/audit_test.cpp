// The energy audit and the fuel difference attribution on the hand-checkable
// small vehicle (tests/sim/small_vehicle.h): in gear 1 the overall ratio is 18,
// the efficiency 0.5, the equivalent mass 3600 kg and the engine speed 300 V
// rpm; on a level road the force is 3600 (V - Vprev) / 3.6 + 100 N.

#include "analysis/audit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "analysis/attribution.h"
#include "sim/small_vehicle.h"

namespace hdfe {
namespace {

using hdfe::testing::smallGearbox;
using hdfe::testing::smallVehicle;

constexpr double kJ = 1.0 / 3.6e6;  // kWh per joule
constexpr double kRadPerSecPerRpm = 2.0 * std::numbers::pi / 60.0;

// Five seconds: moving off to 1.8 km/h with the engine held at 700 rpm (the
// road gives 540), speeding up to 5.4, braking to 1.8 with the engine idling,
// a standstill with the engine off and one idling at standstill.
struct SmallRun {
  std::array<double, 6> vtarget{0.0, 1.8, 5.4, 1.8, 0.0, 0.0};
  std::array<double, 6> grade{};
  DriveCycle cycle{"TEST", 5, vtarget, grade};
  ModeTrace trace = makeModeTrace(5);
  FuelGrid grid;
  SmallRun() {
    trace.Shift = {0, 1, 1, 1, 0, 0};
    trace.Vreal = {0.0, 1.8, 5.4, 1.8, 0.0, 0.0};
    trace.Ne = {0.0, 700.0, 1620.0, 500.0, 0.0, 500.0};
    trace.Te = {0.0, 76.0, 148.0, 0.0, 0.0, 0.0};
    trace.FC = {0.0, 3.6, 7.2, 1.8, 0.0, 1.8};
    grid.IdleFuel = 1.8;
  }
};

TEST(EnergyAudit, SplitsTheWheelWorkOfAHandCheckableRun) {
  SmallRun run;
  const EnergyAudit a =
      auditCycle(run.cycle, run.trace, 0.0, smallVehicle(), smallGearbox(), run.grid);
  // Forces 1900, 3700 and -3500 N over 0.5, 1.5 and 0.5 m.
  EXPECT_DOUBLE_EQ(a.air, 0.0);
  EXPECT_DOUBLE_EQ(a.rolling, 250.0 * kJ);
  EXPECT_DOUBLE_EQ(a.gradient, 0.0);
  EXPECT_DOUBLE_EQ(a.acceleration, (900.0 + 5400.0 - 1800.0) * kJ);
  EXPECT_DOUBLE_EQ(a.braking, 1750.0 * kJ);
  EXPECT_DOUBLE_EQ(a.traction, (950.0 + 5550.0) * kJ);
  EXPECT_DOUBLE_EQ(a.drivelineLoss, 6500.0 * kJ);  // efficiency 0.5
  EXPECT_DOUBLE_EQ(a.slipLoss, 76.0 * (700.0 - 540.0) * kRadPerSecPerRpm * kJ);
  EXPECT_DOUBLE_EQ(a.enginePositiveWork, (76.0 * 700.0 + 148.0 * 1620.0) * kRadPerSecPerRpm * kJ);
  EXPECT_DOUBLE_EQ(a.closure, a.enginePositiveWork - (a.traction + a.drivelineLoss + a.slipLoss));
  EXPECT_DOUBLE_EQ(a.distance, 9.0 / 3600.0);

  EXPECT_DOUBLE_EQ(a.fuel, 14.4 / 3600.0);
  EXPECT_DOUBLE_EQ(a.drivingFuel, 10.8 / 3600.0);
  EXPECT_DOUBLE_EQ(a.noLoadFuel, 3.6 / 3600.0);
  EXPECT_EQ(a.engineOffSeconds, 1);
  EXPECT_DOUBLE_EQ(a.idleStopSaved, 1.8 / 3600.0);
  EXPECT_DOUBLE_EQ(a.kwhPerLitre, a.enginePositiveWork / a.fuel);
}

// With the tire circumference 2 pi r the engine's torque times speed is the
// wheel work divided by the efficiency: the balance closes to rounding, and a
// start speed other than standstill changes the acceleration term.
TEST(EnergyAudit, BalanceClosesForAConsistentDriveline) {
  SmallRun run;
  VehicleSpec vehicle = smallVehicle();
  vehicle.TireCircumference = 2.0 * std::numbers::pi * vehicle.TireRadius;
  const GearboxSpec gearbox = smallGearbox();
  for (const double start : {0.0, 1.0}) {
    double Vprev = start;
    for (std::int32_t t = 1; t <= 3; ++t) {
      const RoadLoad load = roadLoadOf(vehicle, gearbox, 1, 0.0, Vprev, run.trace.Vreal[t]);
      run.trace.Ne[t] = load.engineSpeed;
      run.trace.Te[t] = load.total >= 0.0 ? load.total * vehicle.TireRadius / (0.5 * 18.0) : 0.0;
      Vprev = run.trace.Vreal[t];
    }
    const EnergyAudit a = auditCycle(run.cycle, run.trace, start, vehicle, gearbox, run.grid);
    EXPECT_NEAR(a.closurePercent, 0.0, 1e-9) << "start " << start;
    EXPECT_DOUBLE_EQ(a.slipLoss, 0.0);
    // (1.8 - start) / 3.6 x 3600 N over 0.5 m, then 3600 N over 1.5 m, -3600 N over 0.5 m.
    EXPECT_NEAR(a.acceleration / kJ, 4500.0 - 500.0 * start, 1e-9) << "start " << start;
  }
}

// The road load of a second is the solver's force bit for bit, and its terms
// add up to it on a climb with air drag.
TEST(EnergyAudit, RoadLoadTermsAddUpToTheSolverForce) {
  VehicleSpec vehicle = smallVehicle();
  vehicle.MuAir = 0.05;
  const RoadLoad load = roadLoadOf(vehicle, smallGearbox(), 2, 4.0, 36.0, 39.6);
  EXPECT_DOUBLE_EQ(load.air, 0.05 * 39.6 * 39.6);
  EXPECT_DOUBLE_EQ(load.acceleration, 3600.0);
  EXPECT_DOUBLE_EQ(load.rolling, 100.0);
  EXPECT_DOUBLE_EQ(load.climb, 9.8 * std::sin(std::atan(0.04)) * 1000.0);
  EXPECT_NEAR(load.total, load.air + load.acceleration + load.rolling + load.climb, 1e-9);
  EXPECT_DOUBLE_EQ(load.efficiency, 0.5);
  EXPECT_DOUBLE_EQ(load.engineSpeed, 39.6 * 120.0);
}

EnergyAudit auditOf(double air, double rolling, double work, double drivingFuel,
                    double noLoadFuel) {
  EnergyAudit a;
  a.air = air;
  a.rolling = rolling;
  a.traction = air + rolling;
  a.drivelineLoss = 0.1 * a.traction;
  a.enginePositiveWork = work;
  a.drivingFuel = drivingFuel;
  a.noLoadFuel = noLoadFuel;
  a.fuel = drivingFuel + noLoadFuel;
  return a;
}

TEST(FuelAttribution, NamesTheCauseAndAddsUpToTheDifference) {
  // A: 10 kWh of air drag, 10 of rolling, 22 at the engine, 5.5 l (4 kWh/l).
  const EnergyAudit a = auditOf(10.0, 10.0, 22.0, 5.5, 0.5);
  const struct {
    const char* name;
    EnergyAudit b;
    double FuelAttribution::*cause;
  } cases[] = {
      // 2 kWh more air drag and 0.2 more driveline loss at the same efficiency.
      {"air", auditOf(12.0, 10.0, 24.2, 6.05, 0.5), &FuelAttribution::air},
      // Same work, a less efficient engine.
      {"efficiency", auditOf(10.0, 10.0, 22.0, 6.0, 0.5), &FuelAttribution::engineEfficiency},
      // Only the idling differs.
      {"idling", auditOf(10.0, 10.0, 22.0, 5.5, 0.2), &FuelAttribution::idling},
  };
  for (const auto& c : cases) {
    const FuelAttribution f = attributeFuel(a, c.b);
    EXPECT_DOUBLE_EQ(f.total, c.b.fuel - a.fuel) << c.name;
    EXPECT_NEAR(f.air + f.rolling + f.gradient + f.acceleration + f.driveline + f.residual +
                    f.engineEfficiency + f.idling,
                f.total, 1e-12)
        << c.name;
    if (c.cause == &FuelAttribution::air) {
      EXPECT_NEAR(f.air, 2.0 * 0.25, 1e-12);
      EXPECT_NEAR(f.driveline, 0.2 * 0.25, 1e-12);
      EXPECT_NEAR(f.engineEfficiency, 0.0, 1e-12);
    } else {
      EXPECT_NEAR(f.*(c.cause), f.total, 1e-12) << c.name;
    }
    EXPECT_NEAR(f.rolling, 0.0, 1e-12) << c.name;
  }
  const FuelAttribution same = attributeFuel(a, a);
  EXPECT_EQ(same.total, 0.0);
  EXPECT_EQ(same.air, 0.0);
  EXPECT_EQ(same.engineEfficiency, 0.0);
}

}  // namespace
}  // namespace hdfe
