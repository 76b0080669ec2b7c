// The fuel rate against its straightforward reference: every torque column
// evaluated along speed with the full sweep, the second stage over all of
// them, every second. Random grids and operating points, including
// extrapolation at both ends, grid points hit exactly, non-finite values and
// degenerate axes, must give the same doubles and the same failure reports
// after the same seconds.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/failure.h"
#include "fuel/fuel.h"
#include "sim/cycles.h"
#include "sim/torqat.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

using hdfe::testing::bitsOf;

// The reference: the interpolation as the routines define it, with nothing
// skipped (the derivatives along speed estimated afresh every second).
double referenceGrid(const FuelGrid& grid, double ne, double te) {
  const std::int32_t nx = grid.SpeedCount;
  const std::int32_t ny = grid.TorqueCount;
  std::vector<double> derivs(grid.Fuel.size());
  std::vector<double> atSpeed(static_cast<std::size_t>(ny));
  std::vector<double> atSpeedDerivs(static_cast<std::size_t>(ny));
  std::int32_t ierr = 0;
  for (std::int32_t k = 0; k < ny; ++k) {
    const std::size_t column = static_cast<std::size_t>(k * nx);
    DPCHIM(nx, grid.Speed.data(), grid.Fuel.data() + column, derivs.data() + column, 1, ierr);
    if (ierr < 0) HERMERR(5, ierr);
  }
  for (std::int32_t k = 0; k < ny; ++k) {
    const std::size_t column = static_cast<std::size_t>(k * nx);
    bool skip_checks = true;
    DPCHFE(nx, grid.Speed.data(), grid.Fuel.data() + column, derivs.data() + column, 1, skip_checks,
           1, &ne, &atSpeed[static_cast<std::size_t>(k)], ierr);
    if (ierr < 0) HERMERR(6, ierr);
  }
  DPCHIM(ny, grid.Torque.data(), atSpeed.data(), atSpeedDerivs.data(), 1, ierr);
  if (ierr < 0) HERMERR(7, ierr);
  double fuel = 0.0;
  bool skip_checks = true;
  DPCHFE(ny, grid.Torque.data(), atSpeed.data(), atSpeedDerivs.data(), 1, skip_checks, 1, &te,
         &fuel, ierr);
  if (ierr < 0) HERMERR(8, ierr);
  return fuel;
}

void referenceCalcfc(ModeTrace& trace, const DriveCycle& cycle, const TorqueCurve& motoring,
                     const FuelGrid& grid, const EngineSpec& engine) {
  for (std::int32_t i = 1; i <= cycle.Seconds; ++i) {
    const double ne = trace.Ne[i];
    const double te = trace.Te[i];
    if (trace.Shift[i] == 0 || (ne == engine.Nidle && te <= 0.0)) {
      trace.FC[i] = grid.IdleFuel;
    } else if (te <= TORQAT(motoring, ne)) {
      trace.FC[i] = 0.0;
    } else {
      const double fuel = referenceGrid(grid, ne, te);
      trace.FC[i] = fuel <= 0.0 ? 0.0 : fuel;
    }
  }
}

struct Outcome {
  std::vector<std::uint64_t> fc;  // the bits of every FC entry
  std::optional<std::vector<std::string>> stop;
};

template <typename Calcfc>
Outcome run(Calcfc calcfc, ModeTrace trace, const DriveCycle& cycle, const TorqueCurve& motoring,
            const FuelGrid& grid, const EngineSpec& engine) {
  Outcome outcome;
  try {
    calcfc(trace, cycle, motoring, grid, engine);
  } catch (const FatalStop& stop) {
    outcome.stop = stop.lines;
  }
  for (double fc : trace.FC) outcome.fc.push_back(bitsOf(fc));
  return outcome;
}

class RandomCase {
 public:
  explicit RandomCase(std::uint32_t seed) : random_(seed) {}

  double uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(random_); }
  int pick(int n) { return std::uniform_int_distribution<>(0, n - 1)(random_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

  // An ascending axis, now and then with a flaw: two equal neighbours, two
  // neighbours a last bit apart, a step back, a NaN or an infinite end.
  std::vector<double> axis(int count, double start, double step) {
    std::vector<double> xs;
    double x = start;
    for (int i = 0; i < count; ++i) {
      xs.push_back(x);
      x += step * uniform(0.3, 1.7);
    }
    if (count >= 2 && chance(0.15)) {
      const auto i = static_cast<std::size_t>(1 + pick(count - 1));
      switch (pick(5)) {
        case 0:
          xs[i] = xs[i - 1];
          break;
        case 1:
          xs[i] = std::nextafter(xs[i - 1], INFINITY);
          break;
        case 2:
          xs[i] = xs[i - 1] - step;
          break;
        case 3:
          xs[i] = std::numeric_limits<double>::quiet_NaN();
          break;
        default:
          xs.back() = INFINITY;
          break;
      }
    }
    return xs;
  }

  // Fuel rates: smooth, noisy, with flat stretches and turns, and now and
  // then a non-finite value.
  double fuel(double speed, double torque) {
    switch (pick(6)) {
      case 0:
        return 0.0;
      case 1:
        return uniform(-5.0, 60.0);
      case 2:
        return std::round(uniform(0.0, 4.0));  // many equal neighbours
      case 3:
        if (chance(0.05)) return chance(0.5) ? INFINITY : std::numeric_limits<double>::quiet_NaN();
        [[fallthrough]];
      default:
        return 0.5 + 1.5e-5 * speed * (torque + 300.0) + uniform(-0.2, 0.2);
    }
  }

  // An operating value: inside the axis, on a grid point, beyond either
  // end, or not a number at all.
  double around(const std::vector<double>& xs, double lo, double hi) {
    const int kind = pick(20);
    if (kind < 3 && !xs.empty())
      return xs[static_cast<std::size_t>(pick(static_cast<int>(xs.size())))];
    if (kind == 3) return std::numeric_limits<double>::quiet_NaN();
    if (kind == 4) return chance(0.5) ? INFINITY : -INFINITY;
    if (kind < 8) return uniform(lo - (hi - lo), hi + (hi - lo));
    return uniform(lo, hi);
  }

  std::mt19937& engine() { return random_; }

 private:
  std::mt19937 random_;
};

// A grid of random size and axes (empty, a single line, or up to 20 points
// each way) with the idle rate 1.3 l/h; its fuel rates are left to the case.
FuelGrid randomAxes(RandomCase& random) {
  const int counts[] = {0, 1, 2, 3, 4, 5, 20, 20, 20, 20, 20, 20};
  FuelGrid grid;
  grid.IdleFuel = 1.3;
  grid.SpeedCount = counts[random.pick(12)];
  grid.TorqueCount = counts[random.pick(12)];
  grid.Speed = random.axis(grid.SpeedCount, 500.0 + random.uniform(0, 200), 100.0);
  grid.Torque = random.axis(grid.TorqueCount, -250.0 + random.uniform(-50, 50), 110.0);
  return grid;
}

TEST(FuelRateReference, SameDoublesAndSameStopsAsTheFullSweep) {
  const TorqueCurve motoring = hdfe::testing::curveOf({{600, -300}, {2400, -450}});
  int interpolated = 0;
  int stopped = 0;
  for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
    SCOPED_TRACE(seed);
    RandomCase random(seed);
    FuelGrid grid = randomAxes(random);
    for (std::int32_t j = 0; j < grid.TorqueCount; ++j) {
      for (std::int32_t i = 0; i < grid.SpeedCount; ++i) {
        grid.Fuel.push_back(random.fuel(grid.Speed[static_cast<std::size_t>(i)],
                                        grid.Torque[static_cast<std::size_t>(j)]));
      }
    }
    EngineSpec engine;
    engine.Nidle = 600.0;

    const std::int32_t n = 40;
    const DriveCycle cycle{"TEST", n, {}, {}};
    ModeTrace trace = makeModeTrace(n);
    for (std::int32_t t = 1; t <= n; ++t) {
      trace.Shift[t] = random.chance(0.05) ? 0 : 1 + random.pick(12);
      trace.Ne[t] = random.chance(0.03) ? engine.Nidle : random.around(grid.Speed, 500.0, 2500.0);
      trace.Te[t] = random.around(grid.Torque, -250.0, 2000.0);
      if (trace.Shift[t] != 0 && trace.Te[t] > TORQAT(motoring, trace.Ne[t])) ++interpolated;
    }

    const Outcome expected = run(referenceCalcfc, trace, cycle, motoring, grid, engine);
    const Outcome actual = run(CALCFC, trace, cycle, motoring, grid, engine);
    ASSERT_EQ(actual.stop, expected.stop);
    ASSERT_EQ(actual.fc, expected.fc);
    if (expected.stop) ++stopped;
  }
  // The cases reach the grid often, and fail in a fair share of them.
  EXPECT_GT(interpolated, 30000);
  EXPECT_GT(stopped, 200);
  EXPECT_LT(stopped, 1000);
}

// The rates a plan gives, made on the motion of one grid and applied to
// another on the same axes, are CALCFC's for that other grid: the same
// doubles, the same failure after the same seconds. The traces dwell at one
// engine speed and at one operating point for runs of seconds, as a steady
// highway stretch does, with idle and fuel-cut seconds in between.
TEST(FuelRateReference, PlannedRatesAreThoseOfCalcfc) {
  const TorqueCurve motoring = hdfe::testing::curveOf({{600, -300}, {2400, -450}});
  int repeated = 0;
  int stopped = 0;
  for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
    SCOPED_TRACE(seed);
    RandomCase random(seed);
    FuelGrid planned = randomAxes(random);
    FuelGrid other = planned;
    other.IdleFuel = random.uniform(0.5, 3.0);
    for (std::int32_t j = 0; j < planned.TorqueCount; ++j) {
      for (std::int32_t i = 0; i < planned.SpeedCount; ++i) {
        const double speed = planned.Speed[static_cast<std::size_t>(i)];
        const double torque = planned.Torque[static_cast<std::size_t>(j)];
        planned.Fuel.push_back(random.fuel(speed, torque));
        other.Fuel.push_back(random.chance(0.5) ? planned.Fuel.back() * random.uniform(0.8, 1.2)
                                                : random.fuel(speed, torque));
      }
    }
    EngineSpec engine;
    engine.Nidle = 600.0;

    const std::int32_t n = 60;
    const DriveCycle cycle{"TEST", n, {}, {}};
    ModeTrace trace = makeModeTrace(n);
    for (std::int32_t t = 1; t <= n; ++t) {
      trace.Shift[t] = random.chance(0.05) ? 0 : 1 + random.pick(12);
      if (t > 1 && random.chance(0.5)) {
        trace.Ne[t] = trace.Ne[t - 1];
        // The same torque, one nearby (mostly in the same grid interval) or any.
        const int torque = random.pick(3);
        trace.Te[t] = torque == 0   ? trace.Te[t - 1]
                      : torque == 1 ? trace.Te[t - 1] + random.uniform(-20.0, 20.0)
                                    : random.around(planned.Torque, -250.0, 2000.0);
        ++repeated;
        continue;
      }
      trace.Ne[t] =
          random.chance(0.03) ? engine.Nidle : random.around(planned.Speed, 500.0, 2500.0);
      trace.Te[t] = random.around(planned.Torque, -250.0, 2000.0);
    }

    const FuelRatePlan plan = planFuelRates(trace, cycle, motoring, planned, engine);
    ASSERT_TRUE(fitsPlan(plan, other));
    const auto byPlan = [&plan](ModeTrace& t, const DriveCycle& c, const TorqueCurve&,
                                const FuelGrid& g,
                                const EngineSpec&) { fuelRatesByPlan(t.FC, c, plan, g); };
    for (const FuelGrid* grid : {&planned, &other}) {
      const Outcome expected = run(CALCFC, trace, cycle, motoring, *grid, engine);
      const Outcome actual = run(byPlan, trace, cycle, motoring, *grid, engine);
      ASSERT_EQ(actual.stop, expected.stop);
      ASSERT_EQ(actual.fc, expected.fc);
      if (expected.stop) ++stopped;
    }
  }
  EXPECT_GT(repeated, 30000);
  EXPECT_GT(stopped, 200);
}

// A plan holds for grids on its axes alone: a speed or torque one bit off,
// or one point more, is another grid.
TEST(FuelRateReference, PlanFitsTheAxesItWasMadeFor) {
  FuelGrid grid;
  grid.SpeedCount = 3;
  grid.TorqueCount = 3;
  grid.Speed = {600.0, 1200.0, 1800.0};
  grid.Torque = {-100.0, 400.0, 900.0};
  grid.Fuel.assign(9, 5.0);
  const DriveCycle cycle{"TEST", 1, {}, {}};
  ModeTrace trace = makeModeTrace(1);
  trace.Shift[1] = 3;
  trace.Ne[1] = 1000.0;
  trace.Te[1] = 500.0;
  EngineSpec engine;
  engine.Nidle = 600.0;
  const TorqueCurve motoring = hdfe::testing::curveOf({{600, -300}, {2400, -450}});
  const FuelRatePlan plan = planFuelRates(trace, cycle, motoring, grid, engine);
  EXPECT_TRUE(fitsPlan(plan, grid));
  FuelGrid richer = grid;
  richer.Fuel.assign(9, 6.0);
  richer.IdleFuel = 2.0;
  EXPECT_TRUE(fitsPlan(plan, richer));
  FuelGrid shifted = grid;
  shifted.Speed[1] = std::nextafter(1200.0, 2000.0);
  EXPECT_FALSE(fitsPlan(plan, shifted));
  FuelGrid lower = grid;
  lower.Torque[2] = -lower.Torque[2];
  EXPECT_FALSE(fitsPlan(plan, lower));
  FuelGrid longer = grid;
  longer.SpeedCount = 4;
  longer.Speed.push_back(2400.0);
  longer.Fuel.assign(12, 5.0);
  EXPECT_FALSE(fitsPlan(plan, longer));
}

}  // namespace
}  // namespace hdfe
