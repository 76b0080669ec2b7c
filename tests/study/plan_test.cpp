// The study grammar: --vary lists and decimal ranges, the variants file, and
// the order and names of the variants.

#include "study/plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>

#include "base/failure.h"
#include "study/csv.h"
#include "study/requirements.h"
#include "study/sampling.h"

namespace hdfe::study {
namespace {

// Runs the action and returns the first line of a FatalStop, "(no text)" for a stop with no lines,
// or "(accepted)" if nothing is thrown. Exceptions of any other type propagate.
std::string refusal(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalStop& stop) {
    return stop.lines.empty() ? "(no text)" : stop.lines.front();
  }
  return "(accepted)";
}

// Maps each value to its display text, so that whole lists compare as strings.
std::vector<std::string> shown(const std::vector<Value>& values) {
  std::vector<std::string> texts;
  for (const Value& value : values) texts.push_back(displayValue(value));
  return texts;
}

// expandRange steps in decimal and writes each value with as many places as the range's most
// precise number: "4:5:0.25" gives two places, so 4 is "4.00". The stop is reached only if a step
// lands on it.
TEST(Range, StepsInDecimalWithoutDrift) {
  struct Case {
    const char* range;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"0.1:0.5:0.1", {"0.1", "0.2", "0.3", "0.4", "0.5"}},
      {"4:5:0.25", {"4.00", "4.25", "4.50", "4.75", "5.00"}},
      {"5:4:-0.5", {"5.0", "4.5", "4.0"}},
      {"-0.2:0.2:0.2", {"-0.2", "0.0", "0.2"}},
      {"1:2:0.3", {"1.0", "1.3", "1.6", "1.9"}},  // the stop is not reached exactly
      {"3:3:1", {"3"}},
  };
  // A range whose start equals its stop gives the single value.
  for (const Case& c : cases) EXPECT_EQ(expandRange(c.range), c.values) << c.range;
}

TEST(Range, ValuesAreTheDoublesOfTheTypedDecimals) {
  // 0.1 + 0.1 + 0.1 is not 0.3 in binary; the third value must be 0.3 as typed.
  const VaryAxis axis = parseVary("tire_radius=0.1:0.5:0.1");
  ASSERT_EQ(axis.values.size(), 5u);
  // The exact comparison with the literal 0.3 fails for a value summed in binary, which is
  // 0.30000000000000004.
  EXPECT_EQ(std::get<double>(axis.values[2]), 0.3);
  EXPECT_EQ(std::get<double>(axis.values[4]), 0.5);
}

TEST(Vary, ListsRangesAndRatioLists) {
  // Blanks after commas are trimmed, and "4.50" is shown as "4.5", so the display is the value's
  // own shortest form, not the typed text.
  EXPECT_EQ(shown(parseVary("final_ratio=4.1,4.50, 5").values),
            (std::vector<std::string>{"4.1", "4.5", "5"}));
  // A list and a range mix in one option, and the range value 4 is shown as "4", not as the
  // range's "4.0".
  EXPECT_EQ(shown(parseVary("final_ratio=3.9,4:4.2:0.1").values),
            (std::vector<std::string>{"3.9", "4", "4.1", "4.2"}));
  EXPECT_EQ(shown(parseVary("idle_stop_wait=1:7:3").values),
            (std::vector<std::string>{"1", "4", "7"}));
  // For ratio lists, blanks separate the ratios of one value and commas separate the variants.
  EXPECT_EQ(shown(parseVary("main_ratios=6.5 4.2 1.0,5 3").values),
            (std::vector<std::string>{"6.5 4.2 1", "5 3"}));
  // A colon in a file name does not make a range.
  EXPECT_EQ(shown(parseVary("engine_file=a.txt,b:c.txt").values),
            (std::vector<std::string>{"a.txt", "b:c.txt"}));
}

TEST(Vary, RefusesWithTheReason) {
  struct Case {
    const char* option;
    const char* message;
  };
  // A range with a step of 0.5 is expanded first with one decimal place, so the refusal quotes
  // "1.0". From 0 to 10 in steps of 0.000001 gives ten million and one values, over the limit.
  const Case cases[] = {
      {"final_ratio", "--vary final_ratio: expected KEY=VALUES"},
      {"final_gear=4", "--vary final_gear=4: unknown key 'final_gear'"},
      {"final_ratio=4.x", "--vary final_ratio=4.x: '4.x' is not a number"},
      {"final_ratio=4,,5", "--vary final_ratio=4,,5: '' is not a number"},
      {"final_ratio=inf", "'inf' is not a number"},
      {"idle_stop_wait=2.5", "'2.5' is not a whole number"},
      {"idle_stop_wait=1:2:0.5", "'1.0' is not a whole number"},
      {"final_ratio=4:5:0", "the range '4:5:0' has a step of 0"},
      {"final_ratio=5:4:0.1", "the range '5:4:0.1' steps away from its stop"},
      {"final_ratio=1e1:2:1", "the range '1e1:2:1' needs plain decimal numbers"},
      {"final_ratio=1:2", "the range '1:2' is not start:stop:step"},
      {"final_ratio=0:10:0.000001", "has more than 1000000 values"},
      {"main_ratios=6 x", "'x' is not a number"},
      {"engine_file=", "an empty name"},
  };
  for (const Case& c : cases) {
    // The second refusal call sits in the failure message, so it runs only when the check fails,
    // to show what was said instead.
    EXPECT_NE(refusal([&] { parseVary(c.option); }).find(c.message), std::string::npos)
        << c.option << " gave " << refusal([&] { parseVary(c.option); });
  }
}

TEST(Vary, WarnsOfWhatLooksLikeADecimalComma) {
  // Two whole values around a comma look like one decimal with a comma, so the option still makes
  // two variants but warns.
  const VaryAxis comma = parseVary("final_ratio=4,1");
  EXPECT_EQ(shown(comma.values), (std::vector<std::string>{"4", "1"}));
  EXPECT_EQ(comma.warning,
            "--vary final_ratio=4,1: '4,1' looks like a decimal comma and makes two variants, 4 "
            "and 1; write final_ratio=4.1 for one value, or final_ratio=4.0,1.0 for two");
  // Blanks around the value are trimmed before the check.
  EXPECT_NE(parseVary("tire_radius= 0,39 ").warning.find("'0,39' looks like"), std::string::npos);
  // Not for three values, whole-number keys, values with a point or large
  // numbers no one writes with a decimal comma.
  for (const char* plain :
       {"final_ratio=4,5,6", "final_ratio=4.0,1.0", "idle_stop_wait=3,5", "nidle=600,700"}) {
    EXPECT_EQ(parseVary(plain).warning, "") << plain;
  }
}

TEST(Require, ReadsComparisonsAgainstNumbersAndTheBase) {
  // Blanks are dropped from the stored text, and the column name is split off at the comparison.
  const Requirement below = parseRequirement(" highway_lack_of_torque_s <= 0 ");
  EXPECT_EQ(below.text, "highway_lack_of_torque_s<=0");
  EXPECT_EQ(below.column, "highway_lack_of_torque_s");
  EXPECT_EQ(below.comparison, Comparison::LessOrEqual);
  EXPECT_FALSE(below.againstBase);
  // "base" as the value sets againstBase instead of a number.
  const Requirement base = parseRequirement("urban_km_per_l>base");
  EXPECT_EQ(base.comparison, Comparison::Greater);
  EXPECT_TRUE(base.againstBase);
  // The value may have an exponent: 2.5e1 is read as 25.
  EXPECT_EQ(parseRequirement("gradeability_pct>=2.5e1").value, 25.0);
  EXPECT_EQ(parseRequirement("kf1=1").comparison, Comparison::Equal);
  EXPECT_EQ(parseRequirement("kf1!=-1").value, -1.0);
}

TEST(Require, RefusesWithTheReason) {
  struct Case {
    const char* expression;
    const char* message;
  };
  // Values are read whole: a decimal comma, "Base" with a capital, inf, or two numbers with a
  // blank between them are each refused.
  const Case cases[] = {
      {"average_km_per_l", "--require average_km_per_l: expected COLUMN<=VALUE"},
      {"<=3", "no column before the comparison"},
      {"average km<=3", "'average km' is not a column name"},
      {"average-km<=3", "'average-km' is not a column name"},
      {"average_km_per_l=>3", "'=>' is not a comparison"},
      {"average_km_per_l!3", "'!' is not a comparison"},
      {"average_km_per_l<=", "no value after the comparison"},
      {"average_km_per_l<=7,5", "'7,5' is neither a number nor base (write decimals with a point)"},
      {"average_km_per_l<=Base", "'Base' is neither a number nor base"},
      {"average_km_per_l<=inf", "'inf' is neither a number nor base"},
      {"average_km_per_l<=<3", "'<=<' is not a comparison"},
      {"average_km_per_l<=3 4", "'3 4' is neither a number nor base"},
  };
  for (const Case& c : cases) {
    const std::string message = refusal([&] { parseRequirement(c.expression); });
    EXPECT_NE(message.find(c.message), std::string::npos) << c.expression << " gave " << message;
  }
  // Parsing knows nothing of columns; binding checks the names and stops on one that is unknown.
  std::vector<Requirement> unknown{parseRequirement("final_ratio<5")};
  const std::string message =
      refusal([&] { bindRequirements(unknown, numericColumns({findKey("kf1")})); });
  // The message lists the numeric columns, starting with the varied key kf1 and then the result
  // columns.
  EXPECT_NE(
      message.find("unknown column 'final_ratio'; the numeric columns are kf1, urban_km_per_l"),
      std::string::npos)
      << message;
}

TEST(Require, FirstFailedInOrderAndMissingValuesFail) {
  // Requirement 0 is on kf1, column 0 of the rows below; requirement 1 compares the average with
  // the base's own value.
  std::vector<Requirement> requirements{parseRequirement("kf1<=1.1"),
                                        parseRequirement("average_km_per_l>=base")};
  const NumericColumns columns = numericColumns({findKey("kf1")});
  bindRequirements(requirements, columns);
  const std::size_t average = *columns.find("average_km_per_l");
  std::vector<double> row(columns.names.size(), 0.0);
  std::vector<double> base(columns.names.size(), 0.0);
  row[0] = 1.1;
  row[average] = 7.0;
  base[average] = 7.0;
  // Row 1.1 <= 1.1 and 7 >= 7 both hold, so nothing fails.
  EXPECT_EQ(firstFailed(requirements, row, base), std::nullopt);
  base[average] = 7.5;
  // With the base at 7.5 the average of 7 falls short, and firstFailed gives index 1.
  EXPECT_EQ(firstFailed(requirements, row, base), 1u);
  row[0] = 1.2;
  // Both requirements fail now, and the index of the first in order, 0, is given.
  EXPECT_EQ(firstFailed(requirements, row, base), 0u);
  row[0] = 1.0;
  base[average] = NAN;  // a base that stopped
  // A comparison against a missing base value counts as a failure.
  EXPECT_EQ(firstFailed(requirements, row, base), 1u);
  row[0] = NAN;
  // A missing value in the row fails its own requirement.
  EXPECT_EQ(firstFailed(requirements, row, base), 0u);
}

// Following the cycles is added unless the user requires something of the
// column; a miss is told in the column's own digits, a key's too.
TEST(Require, DefaultsFollowTheCyclesAndMissesSayByHowMuch) {
  std::vector<Requirement> requirements{parseRequirement("highway_behind_target_s<=5")};
  // The user named only the highway column, so the urban default is added, flagged byDefault and
  // measured against the base.
  addFollowingTheCycles(requirements);
  ASSERT_EQ(requirements.size(), 2u);
  EXPECT_FALSE(requirements[0].byDefault);
  EXPECT_EQ(requirements[1].text, "urban_behind_target_s<=base");
  EXPECT_TRUE(requirements[1].byDefault && requirements[1].againstBase);

  const NumericColumns columns = numericColumns({findKey("final_ratio")});
  // A base that stops follows the cycles worse than any variant that
  // completes them: the defaults hold; a typed "<=base" fails.
  requirements.push_back(parseRequirement("urban_km_per_l>=base"));
  bindRequirements(requirements, columns);
  std::vector<double> complete(columns.names.size(), 3.0);
  const std::vector<double> stopped(columns.names.size(), NAN);
  // Every value of the stopped base is NaN: the typed urban_km_per_l>=base at index 2 fails, while
  // the default against the base holds.
  EXPECT_EQ(firstFailed(requirements, complete, stopped), 2u);
  requirements.pop_back();
  EXPECT_EQ(firstFailed(requirements, complete, stopped), std::nullopt);
  // Builds a row in which every column is NaN except the named one.
  const auto row = [&](const std::string& name, double value) {
    std::vector<double> numbers(columns.names.size(), NAN);
    numbers[*columns.find(name)] = value;
    return numbers;
  };
  struct Case {
    std::string requirement;
    std::string column;
    double value;
    double base;
    std::string miss;
  };
  // missText gives the row's value in the column's own digits (final_ratio to six significant,
  // gradeability to three, km per litre to four places), then the distance: 4.875 - 4 is 0.875, 90
  // - 22.3375 is shown as 67.66. A requirement that holds gives an empty text.
  const Case cases[] = {
      {"final_ratio<4", "final_ratio", 4.875, NAN, "is 4.875, 0.875 above 4"},
      {"final_ratio<4", "final_ratio", 4.0, NAN, "is 4, not below 4"},
      {"final_ratio<4", "final_ratio", 3.5551429464354670, NAN, ""},
      {"final_ratio>=4", "final_ratio", 3.5551429464354670, NAN, "is 3.55514, 0.4449 below 4"},
      {"gradeability_pct>=90", "gradeability_pct", 22.337506510783257, NAN,
       "is 22.3, 67.66 below 90"},
      {"highway_behind_target_s<=base", "highway_behind_target_s", 17, 0,
       "is 17, 17 above the base's 0"},
      {"highway_behind_target_s<=base", "highway_behind_target_s", 17, NAN,
       "is 17, and the base has no value"},
      {"average_km_per_l==7", "average_km_per_l", 7.359768331082192, NAN,
       "is 7.3598, 0.3598 off 7"},
      {"average_km_per_l!=7", "average_km_per_l", 7.0, NAN, "is 7.0000, equal to 7"},
      {"average_km_per_l>=7", "average_km_per_l", NAN, NAN, "has no value"},
  };
  for (const Case& c : cases) {
    std::vector<Requirement> one{parseRequirement(c.requirement)};
    bindRequirements(one, columns);
    EXPECT_EQ(missText(one[0], row(c.column, c.value), row(c.column, c.base), columns), c.miss)
        << c.requirement << " " << c.value;
  }
}

TEST(Sample, ReadsNormalAndUniformDistributions) {
  // The key is stored as the same pointer that findKey gives, with a and b holding the mean and
  // the standard deviation.
  const SampleAxis normal = parseSample("fuel_map_scale=normal(1, 0.02)");
  EXPECT_EQ(normal.key, findKey("fuel_map_scale"));
  EXPECT_EQ(normal.distribution, Distribution::Normal);
  EXPECT_EQ(normal.a, 1.0);
  EXPECT_EQ(normal.b, 0.02);
  // Blanks around the key and the =, and an exponent in a bound, are taken.
  const SampleAxis uniform = parseSample(" air_coefficient = uniform(0.027,3e-2) ");
  EXPECT_EQ(uniform.distribution, Distribution::Uniform);
  EXPECT_EQ(uniform.a, 0.027);
  EXPECT_EQ(uniform.b, 0.03);
}

TEST(Sample, RefusesWithTheReason) {
  struct Case {
    const char* option;
    const char* message;
  };
  // Only keys holding real numbers can be sampled, the parameters must be exactly two
  // comma-separated numbers, and a negative deviation or inverted bounds are refused.
  const Case cases[] = {
      {"kf1", "--sample kf1: expected KEY=normal(MEAN,SD) or KEY=uniform(LO,HI)"},
      {"kf3=normal(1,0.1)", "unknown key 'kf3'"},
      {"idle_stop_wait=normal(3,1)", "idle_stop_wait does not hold a real number"},
      {"main_ratios=normal(3,1)", "main_ratios does not hold a real number"},
      {"kf1=normal(1,0.1", "expected normal(MEAN,SD) or uniform(LO,HI) after the ="},
      {"kf1=1.1", "expected normal(MEAN,SD) or uniform(LO,HI) after the ="},
      {"kf1=gauss(1,0.1)", "'gauss' is not a distribution (normal or uniform)"},
      {"kf1=normal(1)", "normal takes two numbers separated by a comma"},
      {"kf1=normal(1,0,1)", "normal takes two numbers separated by a comma"},
      {"kf1=normal(1;0.1)", "normal takes two numbers separated by a comma"},
      {"kf1=normal(x,0.1)", "'x' is not a number"},
      {"kf1=uniform(1,)", "'' is not a number"},
      {"kf1=normal(1,nan)", "'nan' is not a number"},
      {"kf1=normal(1,-0.1)", "the standard deviation is negative"},
      {"kf1=uniform(1.2,1.1)", "the upper bound lies below the lower bound"},
      // Spreads whose draws would overflow the doubles.
      {"final_ratio=uniform(-1e308,1e308)", "the bounds are too far apart"},
      {"final_ratio=uniform(-1e308,8e307)", "the bounds are too far apart"},
      {"final_ratio=normal(4,1e308)", "the spread is too wide"},
      {"final_ratio=normal(1e308,1e307)", "the spread is too wide"},
      {"final_ratio=normal(-1.7976931348623157e308,1e292)", "the spread is too wide"},
  };
  for (const Case& c : cases) {
    const std::string message = refusal([&] { parseSample(c.option); });
    EXPECT_NE(message.find(c.message), std::string::npos) << c.option << " gave " << message;
  }
}

// The widest spreads that are taken draw finite values however far the
// generator strays: normal values stay within 12.01 deviations.
TEST(Sample, WidestSpreadsTakenDrawFiniteValues) {
  for (const char* option : {"final_ratio=uniform(-8e307,8e307)", "final_ratio=normal(0,1e306)",
                             "final_ratio=normal(1.7e308,1e290)"}) {
    const SampleAxis axis = parseSample(option);
    // 2000 variants of seed 7 each get their own stream, standing in for a generator that strays
    // far.
    for (std::uint64_t variant = 0; variant < 2000; ++variant) {
      VariantRandom random(7, variant);
      EXPECT_TRUE(std::isfinite(draw(axis, random))) << option << " variant " << variant;
    }
  }
}

// A seed is the whole numbers 0 to 2^64 - 1 as typed: a sign, an exponent
// or a number past the range is refused, never wrapped to another seed.
TEST(Seed, ReadsTheWholeRangeAndRefusesTheRest) {
  // Blanks around the digits are taken, and the largest value, 2^64 - 1, is read exactly.
  EXPECT_EQ(parseSeed("0"), 0u);
  EXPECT_EQ(parseSeed(" 42 "), 42u);
  EXPECT_EQ(parseSeed("18446744073709551615"), 18446744073709551615u);
  // One past the largest value, a sign, an exponent, a point, hexadecimal, two numbers, empty text
  // and a huge number all get the same message.
  for (const char* text : {"18446744073709551616", "-1", "+1", "1e23", "1.0", "", "0x10", "7 7",
                           "99999999999999999999999"}) {
    const std::string message = refusal([&] { parseSeed(text); });
    EXPECT_EQ(message, "--seed " + std::string(text) +
                           ": a seed is a whole number from 0 to 18446744073709551615")
        << text;
  }
}

// The generator's algorithm is fixed: these values are the same on every
// platform and must never change, or a seed would give other variants.
TEST(Sample, TheGeneratorGivesTheSameNumbersEverywhere) {
  VariantRandom random(1, 0);
  // Exact expected values from a fixed seed and variant; any change to the algorithm changes them.
  EXPECT_EQ(random.bits(), 4720248854425330031ULL);
  EXPECT_EQ(random.uniform(), 0.088323857011483375);
  EXPECT_EQ(random.normal(), -1.7289946697829648);
  EXPECT_EQ(VariantRandom(42, 7).normal(), 0.34284655486993787);
  // Each variant has its own stream.
  EXPECT_NE(VariantRandom(1, 1).bits(), VariantRandom(1, 0).bits());
  EXPECT_NE(VariantRandom(2, 0).bits(), VariantRandom(1, 0).bits());
}

TEST(Sample, DrawsFollowTheirDistribution) {
  const SampleAxis normal = parseSample("kf1=normal(1,0.1)");
  const SampleAxis uniform = parseSample("kf1=uniform(2,3)");
  constexpr int kDraws = 20000;
  double sum = 0.0;
  double squares = 0.0;
  for (int k = 0; k < kDraws; ++k) {
    // Each draw uses a fresh stream for its own variant, so the test checks the spread across
    // variants. The normal and the uniform come one after the other from the same stream.
    VariantRandom random(5, static_cast<std::uint64_t>(k));
    const double value = draw(normal, random);
    sum += value;
    squares += (value - 1.0) * (value - 1.0);
    const double flat = draw(uniform, random);
    // Uniform draws take the lower bound but never the upper one.
    ASSERT_TRUE(flat >= 2.0 && flat < 3.0) << flat;
  }
  // The standard error of the mean is 0.1 / sqrt(20000), about 0.000707, and four of them make
  // about 0.0028, within the 0.003 allowed.
  EXPECT_NEAR(sum / kDraws, 1.0, 0.003);  // 4 standard errors
  // The root mean square around the true mean of 1 estimates the deviation of 0.1.
  EXPECT_NEAR(std::sqrt(squares / kDraws), 0.1, 0.002);
}

// The logarithm of our own against the library's, over every binade and
// the awkward places (near 1, the ends of the reduced range).
TEST(Sample, FixedLogarithmAgreesWithTheLibrary) {
  std::mt19937_64 bits(11);
  std::vector<double> values{1.0,         0.5,         2.0,    std::sqrt(0.5), std::sqrt(2.0),
                             1.0 + 1e-15, 1.0 - 1e-16, 1e-300, 1e300,          0.1,
                             10.0};
  for (int k = 0; k < 100000; ++k) {
    const double mantissa = std::uniform_real_distribution<double>(0.5, 1.0)(bits);
    // Mantissas in [0.5, 1) times 2 to a power from -100 to 99 cover 200 binades at random.
    values.push_back(std::ldexp(mantissa, static_cast<int>(bits() % 200) - 100));
  }
  for (const double x : values) {
    const double expected = std::log(x);
    const double error = std::fabs(fixedLog(x) - expected);
    // The bound is relative to the logarithm's size, but never tighter than 4e-16 absolute,
    // because near x = 1 the logarithm itself nears zero.
    ASSERT_LE(error, 4e-16 * std::max(1.0, std::fabs(expected))) << x;
  }
  // At 1 the result must be exactly zero, not merely within the bound.
  EXPECT_EQ(fixedLog(1.0), 0.0);
}

// The rank is p/100 times (n - 1): 5 percent of 4 is 0.2, so 1 + 0.2 gives 1.2; 95 percent gives
// rank 3.8 and 4.8. One value gives itself for any percentile, and no values give NaN.
TEST(Sample, PercentilesLinearBetweenRanks) {
  const std::vector<double> sorted{1.0, 2.0, 3.0, 4.0, 5.0};
  EXPECT_EQ(percentile(sorted, 50.0), 3.0);
  EXPECT_EQ(percentile(sorted, 5.0), 1.2);
  EXPECT_EQ(percentile(sorted, 95.0), 4.8);
  EXPECT_EQ(percentile(sorted, 100.0), 5.0);
  EXPECT_EQ(percentile({7.0}, 5.0), 7.0);
  EXPECT_TRUE(std::isnan(percentile({}, 50.0)));
}

TEST(Plan, SamplesAreMadeFromTheirPositionAlone) {
  // Two sampled axes and a plan of 12 variants.
  SamplePlan samples{{parseSample("kf1=normal(1,0.1)"), parseSample("kf2=uniform(1,2)")}, 12, 9};
  const StudyPlan plan(samples);
  ASSERT_EQ(plan.size(), 12u);
  // Names are padded to the digits of the largest index, so variant 0 of 12 is "s01".
  EXPECT_EQ(plan.variant(0).name, "s01");
  // Made in any order, a variant is the same.
  const Variant late = plan.variant(11);
  const Variant first = plan.variant(0);
  // Variants made again in another order keep their changes, so a variant's values depend only on
  // its position.
  EXPECT_EQ(plan.variant(11).changes, late.changes);
  EXPECT_EQ(plan.variant(0).changes, first.changes);
  EXPECT_NE(first.changes, late.changes);
  // Adding a second axis on kf1 makes the plan refuse at construction.
  samples.axes.push_back(parseSample("kf1=uniform(1,2)"));
  EXPECT_EQ(refusal([&] { StudyPlan twice(samples); }), "kf1 is sampled twice");
}

TEST(Plan, FirstKeyChangesSlowestAndNamesArePadded) {
  std::vector<VaryAxis> axes{parseVary("final_ratio=4,5,6"), parseVary("tire_radius=0.3:0.4:0.1"),
                             parseVary("kf1=1,1.1")};
  // The grid has 3 × 2 × 2 = 12 variants, since the range 0.3:0.4:0.1 gives 0.3 and 0.4.
  const StudyPlan plan(std::move(axes), std::nullopt);
  ASSERT_EQ(plan.size(), 12u);
  // Index 1 is final_ratio 4, tire_radius 0.3, kf1 1.1: the last key changes fastest.
  const Variant second = plan.variant(1);
  EXPECT_EQ(second.name, "v02");
  EXPECT_EQ(displayValue(*second.values[0]), "4");
  EXPECT_EQ(displayValue(*second.values[1]), "0.3");
  EXPECT_EQ(displayValue(*second.values[2]), "1.1");
  // Index 11 is the last value of every axis: 6, 0.4 and 1.1, named "v12".
  const Variant last = plan.variant(11);
  EXPECT_EQ(last.name, "v12");
  EXPECT_EQ(displayValue(*last.values[0]), "6");
  EXPECT_EQ(displayValue(*last.values[1]), "0.4");
  EXPECT_EQ(last.changes.size(), 3u);
  EXPECT_EQ(last.changes[0].first->name, "final_ratio");
}

TEST(Plan, TableRowsEachWithTheWholeGrid) {
  // Two table rows times the two tire radii make four variants. The name column is not counted
  // among the three columns, and the --vary key follows the table's keys.
  std::istringstream file("name,engine_file,final_ratio\nsmall,e1.txt,\nbig,e2.txt,4.5\n");
  std::vector<VaryAxis> axes{parseVary("tire_radius=0.35,0.38")};
  const StudyPlan plan(std::move(axes), readVariantTable(file, "v.csv"));
  ASSERT_EQ(plan.size(), 4u);
  ASSERT_EQ(plan.columns().size(), 3u);
  const Variant first = plan.variant(0);
  // The name is the row's name, a dash and the grid position counted from 1.
  EXPECT_EQ(first.name, "small-1");
  EXPECT_FALSE(first.values[1].has_value());  // an empty cell keeps the base value
  // Only engine_file and tire_radius change here, because the empty final_ratio cell adds no
  // change.
  EXPECT_EQ(first.changes.size(), 2u);
  const Variant last = plan.variant(3);
  EXPECT_EQ(last.name, "big-2");
  EXPECT_EQ(displayValue(*last.values[0]), "e2.txt");
  EXPECT_EQ(displayValue(*last.values[2]), "0.38");

  // A quoted name may hold a comma, and a row may end in a carriage return. The row with only an
  // empty kf1 cell gives no changes.
  std::istringstream named("name,kf1\nbase,\n\"with, comma\",1.1\r\n");
  const StudyPlan rows({}, readVariantTable(named, "v.csv"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.variant(1).name, "with, comma");
  EXPECT_TRUE(rows.variant(0).changes.empty());
}

TEST(Plan, KeyVariedTwiceIsRefused) {
  std::istringstream file("final_ratio\n4\n");
  std::vector<VaryAxis> axes{parseVary("final_ratio=4,5")};
  // A key both in the table and in --vary is refused when the plan is built.
  EXPECT_EQ(refusal([&] { StudyPlan(std::move(axes), readVariantTable(file, "v.csv")); }),
            "final_ratio is varied twice");
}

TEST(VariantsFile, RefusesWithLineAndColumn) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Positions are line:column counted from 1; in "name,final_gear" the unknown key starts at
  // column 6. A field count error gives the line only.
  const Case cases[] = {
      {"", "v.csv: no header line of keys"},
      {"final_ratio\n", "v.csv: no variants below the header"},
      {"name,final_gear\na,4\n", "v.csv:1:6: unknown key 'final_gear'"},
      {"kf1,kf1\n1,1\n", "v.csv:1:5: the column 'kf1' is repeated"},
      {"name,final_ratio\na,4\nb,4.x\n", "v.csv:3:3: final_ratio: '4.x' is not a number"},
      {"name,final_ratio\na,4,5\n", "v.csv:2: 3 fields, the header has 2"},
      {"name,final_ratio\n\"a,4\n", "v.csv:2:1: a quoted field is not closed"},
      {"name,final_ratio\n\"a\"b,4\n", "v.csv:2:4: text after the closing quote of a field"},
      {"name,final_ratio\na\"b,4\n", "v.csv:2:2: a quote inside an unquoted field"},
      {"name,final_ratio\na,4\na,5\n", "v.csv:3:1: the name 'a' is repeated"},
      {"name,final_ratio\na/b,4\n", "v.csv:2:1: name 'a/b': a slash"},
      {"name,final_ratio\n,4\n", "v.csv:2:1: name '': empty"},
  };
  for (const Case& c : cases) {
    std::istringstream file(c.text);
    const std::string message = refusal([&] { readVariantTable(file, "v.csv"); });
    // rfind from position 0 makes this a prefix check, so the message must start with the expected
    // text.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.text << " gave " << message;
  }
}

TEST(Csv, FieldsQuotedOnlyWhenTheyMustBe) {
  std::ostringstream out;
  // Only fields with a comma, a quote or a line break are quoted, inner quotes are doubled, an
  // empty field stays bare, and the record ends in CRLF.
  writeCsvRecord(out, {"plain", "a,b", "say \"hi\"", "two\nlines", ""});
  EXPECT_EQ(out.str(), "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\r\n");
  // With three extra bytes before the record, the reader still finds exactly one record of five
  // fields, with the quotes undoubled and the line break kept.
  std::istringstream in("\xEF\xBB\xBF" + out.str());
  const std::vector<CsvRecord> records = readCsv(in, "x.csv");
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].size(), 5u);
  EXPECT_EQ(records[0][2].text, "say \"hi\"");
  EXPECT_EQ(records[0][3].text, "two\nlines");
  EXPECT_EQ(records[0][4].text, "");
}

}  // namespace
}  // namespace hdfe::study
