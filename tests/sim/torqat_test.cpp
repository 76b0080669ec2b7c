// Torque curve lookup: linear between points, end segments extended.

#include "sim/torqat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "sim/small_vehicle.h"

namespace hdfe {
namespace {

using testing::curveOf;

struct LookupCase {
  const char* what;
  double x;
  double torque;
};

TEST(TorqatTest, InterpolatesAndExtendsTheEndSegments) {
  const TorqueCurve curve = testing::smallFullLoad();  // 500:300 1000:400 2000:500 3000:300
  const LookupCase cases[] = {
      {"below the table, first segment extended", 250.0, 250.0},
      {"at the first point", 500.0, 300.0},
      {"inside the first segment", 750.0, 350.0},
      {"at an inner point: the segment starting there", 1000.0, 400.0},
      {"just below the last point", 2999.0, 300.2},
      {"at the last point", 3000.0, 300.0},
      {"above the table, falling to zero", 4500.0, 0.0},
      {"above the table, below zero", 5000.0, -100.0},
  };
  for (const LookupCase& c : cases) {
    EXPECT_DOUBLE_EQ(TORQAT(curve, c.x), c.torque) << c.what;
  }
}

TEST(TorqatTest, NeverUsesTwoEqualSpeedsAsASegment) {
  // A step in the curve: both points at 1000 rpm.
  const TorqueCurve curve =
      curveOf({{500.0, 100.0}, {1000.0, 200.0}, {1000.0, 600.0}, {2000.0, 700.0}});
  EXPECT_DOUBLE_EQ(TORQAT(curve, 999.0), 199.8);
  EXPECT_DOUBLE_EQ(TORQAT(curve, 1000.0), 600.0);
  EXPECT_DOUBLE_EQ(TORQAT(curve, 1500.0), 650.0);
}

TEST(TorqatTest, TwoPointCurveIsOneLine) {
  const TorqueCurve curve = curveOf({{1000.0, 100.0}, {2000.0, 300.0}});
  EXPECT_DOUBLE_EQ(TORQAT(curve, 500.0), 0.0);
  EXPECT_DOUBLE_EQ(TORQAT(curve, 1500.0), 200.0);
  EXPECT_DOUBLE_EQ(TORQAT(curve, 2500.0), 400.0);
}

TEST(TorqatTest, MultipliesByTheTorqueRiseBeforeDividingByTheSpeedStep) {
  // Dividing the rise by the step first would give 564.4274.
  const TorqueCurve curve = curveOf({{800.0, 412.7}, {1300.0, 587.3}});
  EXPECT_EQ(TORQAT(curve, 1234.5), 564.4273999999999);
}

// The binary search against the plain scan: random ascending curves, often
// with runs of equal speeds, looked up at their points, just beside them,
// between them, beyond both ends and at an undefined speed; the doubles must
// be equal.
TEST(TorqatTest, AgreesWithThePlainScanOnRandomCurves) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 2000; ++trial) {
    const auto n = static_cast<std::int32_t>(2 + random() % 30);
    TorqueCurve curve;
    curve.Count = n;
    curve.Speed.assign(static_cast<std::size_t>(n) + 1, 0.0);
    curve.Torque.assign(static_cast<std::size_t>(n) + 1, 0.0);
    double speed = 400.0 * unit(random);
    for (std::int32_t k = 1; k <= n; ++k) {
      if (k == 1 || k == n || random() % 4 != 0) speed += 1.0 + 300.0 * unit(random);
      curve.Speed[static_cast<std::size_t>(k)] = speed;
      curve.Torque[static_cast<std::size_t>(k)] = 1000.0 * unit(random) - 100.0;
    }
    std::vector<double> points = {-1.0e9, 0.0, speed + 1.0e6, std::nan("")};
    for (std::int32_t k = 1; k <= n; ++k) {
      const double s = curve.Speed[static_cast<std::size_t>(k)];
      points.insert(points.end(), {s, std::nextafter(s, 0.0), std::nextafter(s, 1.0e9),
                                   s + 150.0 * unit(random)});
    }
    for (const double x : points) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(TORQAT(curve, x)),
                std::bit_cast<std::uint64_t>(torqueAtByScan(curve, x)))
          << "n " << n << " x " << x;
    }
  }
}

}  // namespace
}  // namespace hdfe
