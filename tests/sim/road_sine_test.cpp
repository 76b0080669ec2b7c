// The sine of the road angle is the system's own correctly rounded
// sin(atan(slope)), so the doubles of a run are the same on every platform.
// On Linux it must not change a bit of today's results: for every grade of
// the built-in cycles it equals what the C library gives. Elsewhere it is
// held against sine and arc tangent evaluated in quadruple precision, since
// the C library itself is not correctly rounded: it misrounds a few values
// in a thousand, and which ones depends on the processor it runs on.

#include <gtest/gtest.h>
#include <quadmath.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "base/exact_math.h"
#include "sim/cycles.h"
#include "sim/drivetrain.h"

namespace hdfe {
namespace {

std::uint64_t exactBitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

// The C library's road sine, as the solver computed it before.
double libraryRoadSine(double grade) {
  const double slope = grade / 100.0;
  return slope == 0.0 ? slope : std::sin(std::atan(slope));
}

TEST(RoadSine, EveryGradeOfTheBuiltInCyclesGivesTheCLibrarysSine) {
  for (const DriveCycle& cycle : {urbanCycle(), highwayCycle()}) {
    for (std::int32_t i = 0; i <= cycle.Seconds; ++i) {
      const double grade = cycle.Grade[static_cast<std::size_t>(i)];
      EXPECT_EQ(exactBitsOf(roadSine(grade)), exactBitsOf(libraryRoadSine(grade)))
          << cycle.Name << " second " << i << ", grade " << grade;
      // The table made while compiling holds what the computation gives.
      if (grade != 0.0) {
        EXPECT_EQ(exactBitsOf(roadSine(grade)), exactBitsOf(exact::sinOfAtan(grade / 100.0)));
      }
    }
  }
}

TEST(RoadSine, ALevelRoadKeepsTheSignOfItsZero) {
  EXPECT_EQ(exactBitsOf(roadSine(0.0)), exactBitsOf(0.0));
  EXPECT_EQ(exactBitsOf(roadSine(-0.0)), exactBitsOf(-0.0));
}

// Correctly rounded references: the quadruple-precision value rounded once.
double referenceAtan(double x) { return static_cast<double>(atanq(x)); }
double referenceSinOfAtan(double x) {
  return static_cast<double>(sinq(static_cast<__float128>(referenceAtan(x))));
}

struct Sample {
  const char* what;
  std::vector<double> slopes;
};

std::vector<Sample> randomSlopes() {
  std::mt19937_64 random(20221014);
  std::vector<Sample> samples;
  Sample grades{"grades of three decimals up to 30 %", {}};
  std::uniform_int_distribution<int> thousandths(-30000, 30000);
  for (int k = 0; k < 100000; ++k) grades.slopes.push_back(thousandths(random) / 1000.0 / 100.0);
  Sample uniform{"slopes up to 1", {}};
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int k = 0; k < 60000; ++k) uniform.slopes.push_back(unit(random));
  Sample magnitudes{"slopes of every magnitude from 1e-12 to 1e6", {}};
  std::uniform_real_distribution<double> exponent(-12.0, 6.0);
  for (int k = 0; k < 60000; ++k) {
    const double magnitude = std::pow(10.0, exponent(random));
    magnitudes.slopes.push_back(k % 2 == 0 ? magnitude : -magnitude);
  }
  samples.push_back(grades);
  samples.push_back(uniform);
  samples.push_back(magnitudes);
  return samples;
}

TEST(RoadSine, IsCorrectlyRoundedAndAgreesWithTheCLibraryWhereverThatIs) {
  for (const Sample& sample : randomSlopes()) {
    int libraryMisrounded = 0;
    int failures = 0;
    for (const double slope : sample.slopes) {
      const double expected = referenceSinOfAtan(slope);
      const bool exact = exactBitsOf(exact::atan(slope)) == exactBitsOf(referenceAtan(slope)) &&
                         exactBitsOf(exact::sinOfAtan(slope)) == exactBitsOf(expected) &&
                         exactBitsOf(slopeSine(slope)) == exactBitsOf(expected);
      const double library = std::sin(std::atan(slope));
      if (exactBitsOf(library) != exactBitsOf(expected)) ++libraryMisrounded;
      if (!exact && ++failures <= 5) {
        ADD_FAILURE() << sample.what << ": slope " << std::hexfloat << slope << " gives "
                      << exact::sinOfAtan(slope) << ", correctly rounded " << expected;
      }
    }
    EXPECT_EQ(failures, 0) << sample.what;
    // Where the C library rounds correctly, the two are the same double.
    EXPECT_LT(libraryMisrounded, static_cast<int>(sample.slopes.size()) / 100) << sample.what;
    RecordProperty(sample.what, libraryMisrounded);
  }
}

TEST(ExactMath, SineOfAnglesUpToARightAngleIsCorrectlyRounded) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> angle(-1.5707963267948966, 1.5707963267948966);
  int failures = 0;
  for (int k = 0; k < 60000; ++k) {
    const double x = angle(random);
    const double expected = static_cast<double>(sinq(static_cast<__float128>(x)));
    if (exactBitsOf(exact::sinOfAngle(x)) != exactBitsOf(expected) && ++failures <= 5) {
      ADD_FAILURE() << "sin(" << std::hexfloat << x << ") gives " << exact::sinOfAngle(x)
                    << ", correctly rounded " << expected;
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(ExactMath, EdgeValues) {
  struct Case {
    double slope;
    double atan;
  };
  const double halfPi = 1.5707963267948966;
  for (const Case& c :
       {Case{0.0, 0.0}, Case{-0.0, -0.0}, Case{1.0, 0.7853981633974483}, Case{1e300, halfPi},
        Case{-1e300, -halfPi}, Case{INFINITY, halfPi}, Case{-INFINITY, -halfPi}}) {
    EXPECT_EQ(exactBitsOf(exact::atan(c.slope)), exactBitsOf(c.atan)) << c.slope;
  }
  EXPECT_TRUE(std::isnan(exact::atan(NAN)));
  EXPECT_TRUE(std::isnan(exact::sinOfAtan(NAN)));
}

}  // namespace
}  // namespace hdfe
