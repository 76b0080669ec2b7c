// The values of the specification, engine and transmission files are written
// back so that the readers take them to the very same values.

#include "study/file_values.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "input/readers.h"
#include "run/driver.h"
#include "study/curve_files.h"
#include "study/evaluate.h"
#include "study/plan.h"
#include "study/study.h"
#include "support/test_support.h"

namespace hdfe::study {
namespace {

// Parses the text with the reader for the given file kind into a fresh FileValues. A failed read
// counts as a non-fatal test failure that shows the text, and whatever values were read are still
// returned, so the caller's own checks also run and report.
FileValues readBack(KeyFile file, const std::string& text) {
  std::istringstream in(text);
  FileValues values;
  EXPECT_TRUE(readFileValues(file, in, values)) << text;
  return values;
}

// The names hold a blank, an apostrophe, a slash, a comma, an asterisk and double quotes, which
// the rendering must carry through. The doubles have no short decimal form (0.1 + 0.2), sit near
// the bottom of the range (1e-300), or are negative zero.
TEST(FileValues, RenderedFilesReadBackToTheSameValues) {
  const FileValues engine{std::string("fuel map.txt"),
                          std::string("it's/full,load*.txt"),
                          std::string("\"motoring\".txt"),
                          0.1 + 0.2,
                          1e-300,
                          -0.0};
  const FileValues again = readBack(KeyFile::Engine, renderFile(KeyFile::Engine, engine));
  ASSERT_EQ(again.size(), engine.size());
  // Entries 0 to 2 are the three file names, compared as whole values.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(again[k], engine[k]) << k;
  for (std::size_t k = 3; k < 6; ++k) {
    const double expected = std::get<double>(engine[k]);
    const double actual = std::get<double>(again[k]);
    EXPECT_EQ(actual, expected) << k;
    // Negative zero equals positive zero under ==, so a rendering that lost the sign would pass
    // the check above; the sign bit is checked on its own.
    EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << k;
  }

  // A count, a ratio list with a value of no short decimal form (1/3), a one-element list and a
  // trailing count, compared as a whole after the round trip.
  const FileValues transmission{2, std::vector<double>{6.5, 4.2, 1.0 / 3.0}, std::vector<double>{1},
                                1};
  EXPECT_EQ(readBack(KeyFile::Transmission, renderFile(KeyFile::Transmission, transmission)),
            transmission);
}

// The second line's count of 3 sets how many ratios follow. The empty line between them is
// skipped, the label "x" after 3.434 is dropped, and "extra line" after the last value does not
// make the read fail.
TEST(FileValues, ReadsAFileAsItsReaderDoes) {
  // Labels after the values, an empty line, a quoted name with blanks.
  const std::string text =
      "2   low gears\n3   main\n5.979\n\n3.434 x\n1.0\n1   sub\n1.0\n0   kind\nextra line\n";
  const FileValues values = readBack(KeyFile::Transmission, text);
  EXPECT_EQ(std::get<std::int32_t>(values[0]), 2);
  EXPECT_EQ(std::get<std::vector<double>>(values[1]), (std::vector<double>{5.979, 3.434, 1.0}));
  EXPECT_EQ(std::get<std::int32_t>(values[3]), 0);

  // The file stops before all its values are given, so the reader reports failure instead of
  // returning partial values.
  std::istringstream shortFile("2\n3\n5.979\n");
  FileValues ignored;
  EXPECT_FALSE(readFileValues(KeyFile::Transmission, shortFile, ignored));
}

// A curve or map as its reader leaves it, rendered and read again, is the
// same doubles in the same order: unsorted points, equal speeds, values with
// no short decimal form.
TEST(CurveFiles, RenderedCurvesAndMapsReadBackBitForBit) {
  std::istringstream curveText("h1\nh2\n1200 0.1\n800 0.30000000000000004\n800 -7\n1e-7 3\n");
  TorqueCurve curve;
  // The reader skips the two header lines and keeps the points as given: unsorted, with speed 800
  // twice. Scaling by 1/3 leaves torques with no short decimal form, so the rendering needs enough
  // digits for the reader to rebuild the same doubles.
  READTORQUE(curveText, "curve", curve);
  scaleTorques(curve, 1.0 / 3.0);
  std::istringstream curveAgain(renderTorqueCurve(curve));
  TorqueCurve again;
  READTORQUE(curveAgain, "again", again);
  EXPECT_EQ(again.Speed, curve.Speed);
  EXPECT_EQ(again.Torque, curve.Torque);

  // After the two header lines each row is speed, torque and rate. The row at 600 and 0 supplies
  // IdleFuel, and the point at 800 and 50 is given twice with different rates.
  std::istringstream mapText(
      "a\nb\n600 0 0.5\n1200 300 9.1\n800 100 2.2\n1200 100 4.4\n800 50 1.1\n800 50 1.3\n");
  FuelMap map;
  READFMAP(mapText, "map", map);
  scaleFuelRates(map, 1.1);
  // Exact equality with 0.5 * 1.1 shows that the idle rate is scaled by a single multiplication,
  // with no rounding step.
  EXPECT_EQ(map.IdleFuel, 0.5 * 1.1);
  std::istringstream mapAgain(renderFuelMap(map));
  FuelMap read;
  READFMAP(mapAgain, "again", read);
  EXPECT_EQ(read.IdleFuel, map.IdleFuel);
  EXPECT_EQ(read.Speed, map.Speed);
  EXPECT_EQ(read.Torque, map.Torque);
  EXPECT_EQ(read.Fuel, map.Fuel);
}

// Comparing bit patterns instead of doubles tells negative zero from positive zero, which ==
// treats as equal.
std::vector<std::uint64_t> bitsOfValues(const std::vector<double>& values) {
  std::vector<std::uint64_t> bits;
  for (double value : values) bits.push_back(std::bit_cast<std::uint64_t>(value));
  return bits;
}

// A scaled map that readsBackAsRendered says the reader takes back is the
// map the reader makes of its text, bit for bit: the study gives it with the
// text and the text is not read again. Scales that leave a rate the reader
// refuses (negative, infinite, not a number) are left for the reader.
TEST(CurveFiles, MapsThatReadBackAsRenderedAreTheReadersMaps) {
  // The last row adds a negative-zero torque and a zero rate, so the scales below also meet signed
  // zeros.
  std::istringstream mapText(
      "a\nb\n600 0 0.568\n1200 300 9.1\n800 100 2.2\n1200 100 4.4\n800 50 1.1\n800 50 1.3\n"
      "2000 -0 0\n");
  FuelMap base;
  READFMAP(mapText, "map", base);
  std::mt19937 random(7);
  // The fixed scales include a product that underflows to a subnormal value (1e-310), both zeros
  // and a plain 1. The loop then adds 200 scales with a mantissa in [0.5, 1) times a power of two
  // from -60 to 60.
  std::vector<double> scales{1.1, 1.0 / 3.0, 1e-300, 1e-310, 7.77e10, 0.0, -0.0, 1.0};
  for (int k = 0; k < 200; ++k) {
    scales.push_back(std::ldexp(std::uniform_real_distribution<>(0.5, 1.0)(random),
                                std::uniform_int_distribution<>(-60, 60)(random)));
  }
  for (const double scale : scales) {
    SCOPED_TRACE(scale);
    FuelMap map = base;
    scaleFuelRates(map, scale);
    // Fatal, so the bitwise comparisons below run only for maps the check accepts.
    ASSERT_TRUE(readsBackAsRendered(map));
    std::istringstream again(renderFuelMap(map));
    FuelMap read;
    READFMAP(again, "again", read);
    EXPECT_EQ(read.Count, map.Count);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read.IdleFuel),
              std::bit_cast<std::uint64_t>(map.IdleFuel));
    EXPECT_EQ(bitsOfValues(read.Speed), bitsOfValues(map.Speed));
    EXPECT_EQ(bitsOfValues(read.Torque), bitsOfValues(map.Torque));
    EXPECT_EQ(bitsOfValues(read.Fuel), bitsOfValues(map.Fuel));
  }
  // Each scale gives rates the reader refuses: -1 makes them negative, 1e308 takes 9.1 past the
  // largest double to infinity, and NaN makes every rate NaN.
  for (const double scale : {-1.0, 1e308, std::nan("")}) {
    SCOPED_TRACE(scale);
    FuelMap map = base;
    scaleFuelRates(map, scale);
    EXPECT_FALSE(readsBackAsRendered(map));
  }
}

// Builds the changes of one variant: each option is parsed as a --vary option, and only the first
// value of its axis is paired with its key. Further values in an option are dropped.
Assignment changesOf(std::initializer_list<std::string> options) {
  Assignment changes;
  for (const std::string& option : options) {
    const VaryAxis axis = parseVary(option);
    changes.emplace_back(axis.key, axis.values.front());
  }
  return changes;
}

// The variant's files give a scaled map with its text, a refused scale its
// text alone: its reader reports it. For evaluating, the scaled map stands
// alone, unless another file the variant reads has its name.
TEST(VariantFiles, AScaledMapComesWithItsText) {
  const BaseFiles base = readBaseFiles(
      (std::filesystem::path(HDFE_SOURCE_DIR) / "examples/t5-truck/spec.txt").string());
  // A scaled fuel map comes back as one map entry under its file name, and the texts hold its
  // rendering under the same name.
  const InputFiles scaled = variantFiles(base, changesOf({"fuel_map_scale=1.07"}));
  ASSERT_EQ(scaled.fuelMaps.size(), 1u);
  const auto& [name, map] = *scaled.fuelMaps.begin();
  ASSERT_TRUE(scaled.texts.contains(name));
  EXPECT_EQ(scaled.texts.at(name), renderFuelMap(map));
  // A refused scale (-1) gives no map, and a change that does not touch the fuel map (kf1) gives
  // no map either.
  EXPECT_TRUE(variantFiles(base, changesOf({"fuel_map_scale=-1"})).fuelMaps.empty());
  EXPECT_TRUE(variantFiles(base, changesOf({"kf1=0.9"})).fuelMaps.empty());

  // In AsRead mode the scaled map comes without text, and its rendering equals the text that the
  // default mode gives.
  const InputFiles asRead =
      variantFiles(base, changesOf({"fuel_map_scale=1.07"}), ChangedMaps::AsRead);
  ASSERT_EQ(asRead.fuelMaps.size(), 1u);
  EXPECT_TRUE(asRead.texts.empty());
  EXPECT_EQ(renderFuelMap(asRead.fuelMaps.at(name)), scaled.texts.at(name));
  // A refused scale still gives the map's text, so the reader meets the bad rates and reports them
  // itself.
  const InputFiles refused =
      variantFiles(base, changesOf({"fuel_map_scale=-1"}), ChangedMaps::AsRead);
  EXPECT_TRUE(refused.fuelMaps.empty());
  EXPECT_TRUE(refused.texts.contains(name));
  // When transmission_file names the same file, that reader reads the file as text, so the text is
  // kept alongside the map and matches the default rendering.
  const InputFiles namedTwice = variantFiles(
      base, changesOf({"transmission_file=" + name, "fuel_map_scale=1.07"}), ChangedMaps::AsRead);
  EXPECT_EQ(namedTwice.fuelMaps.size(), 1u);
  EXPECT_EQ(namedTwice.texts.at(name), scaled.texts.at(name));
}

TEST(VariantFiles, OnlyChangedFilesAndTheEngineTheVariantNames) {
  // The example is copied into a scratch directory, and the working directory is moved there so
  // that the relative names in spec.txt resolve to the copies.
  testing::ScratchDir scratch;
  testing::copyExample("t5-truck", scratch.path());
  testing::writeFile(scratch.path() / "engine2.txt",
                     "fuelmap.txt\nfullload.txt\nmotoring.txt\n600\n2600\n2900\n");
  testing::WorkingDirectory inside(scratch.path());
  const BaseFiles base = readBaseFiles("spec.txt");

  // With no changes no file is rewritten, so the variant reads the files as they stand.
  EXPECT_TRUE(variantFiles(base, {}).texts.empty());
  // Changing kind touches only the transmission, so that file is the only text, rendered whole
  // from its values.
  const InputFiles gearbox = variantFiles(base, changesOf({"kind=1"}));
  ASSERT_EQ(gearbox.texts.size(), 1u);
  EXPECT_EQ(gearbox.texts.at("transmission.txt"),
            "2\n6\n5.979\n3.434\n2.001\n1.358\n1\n0.765\n1\n1\n1\n");

  // The other engine's own values, with the changed idle speed.
  const InputFiles files = variantFiles(base, changesOf({"engine_file=engine2.txt", "nidle=650"}));
  // The variant rewrites two files: engine2.txt with the new idle speed in place of 600 and its
  // own 2600 and 2900 kept, and spec.txt, which now names engine2.txt.
  ASSERT_EQ(files.texts.size(), 2u);
  EXPECT_EQ(files.texts.at("engine2.txt"),
            "fuelmap.txt\nfullload.txt\nmotoring.txt\n650\n2600\n2900\n");
  EXPECT_NE(files.texts.at("spec.txt").find("\nengine2.txt\n"), std::string::npos);
  // The rewritten specification keeps its quoted title line as it was.
  EXPECT_EQ(files.texts.at("spec.txt").substr(0, 42),
            "'T5 light-medium truck, 6-speed manual'\nT5");
}

TEST(VariantFiles, TwoScalesOnOneFileAreRefused) {
  testing::ScratchDir scratch;
  testing::copyExample("t5-truck", scratch.path());
  // This engine file names fullload.txt for both curves, so one file is reached through two keys.
  testing::writeFile(scratch.path() / "engine2.txt",
                     "fuelmap.txt\nfullload.txt\nfullload.txt\n650\n2800\n3000\n");
  testing::WorkingDirectory inside(scratch.path());
  const BaseFiles base = readBaseFiles("spec.txt");
  // Scaling only the full-load curve would need two different texts for the one file, so
  // variantFiles stops with FatalStop.
  EXPECT_THROW(variantFiles(base, changesOf({"engine_file=engine2.txt", "full_load_scale=0.9"})),
               FatalStop);
  // When both curves are scaled by the same 0.9 the texts agree, and the file gets a single text.
  const InputFiles same = variantFiles(
      base, changesOf({"engine_file=engine2.txt", "full_load_scale=0.9", "motoring_scale=0.9"}));
  EXPECT_TRUE(same.texts.contains("fullload.txt"));
}

TEST(VariantFiles, StopsNameTheFileTheVariantStandsFor) {
  testing::ScratchDir scratch;
  testing::copyExample("t5-truck", scratch.path());
  testing::WorkingDirectory inside(scratch.path());
  const BaseFiles base = readBaseFiles("spec.txt");
  struct Case {
    const char* change;
    const char* message;
  };
  const Case cases[] = {
      {"category=X1", "Category Error : [ X1 ] is not defined."},
      {"flat_tire_radius=-2", "spec.txt ]: flat-road tire radius -2 is not above -1"},
      {"fuel_map_file=none.txt", "none.txt"},
  };
  // Each bad change must give an incomplete result, not an exception, with a message naming the
  // category, the specification file or the missing file.
  for (const Case& c : cases) {
    LoadedVehicle run;
    const VariantResult result = evaluateVariant(
        run, "spec.txt", variantFiles(base, changesOf({c.change})), ScheduleSource::Files);
    EXPECT_FALSE(result.complete) << c.change;
    EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
  }
}

TEST(VariantFiles, EveryVariantReadsTheFilesAsTheStudyFoundThem) {
  testing::ScratchDir scratch;
  testing::copyExample("t5-truck", scratch.path());
  testing::WorkingDirectory inside(scratch.path());
  const BaseFiles base = readBaseFiles("spec.txt");
  LoadedVehicle first;
  // The first evaluation, made while the files are untouched, sets the figures every later variant
  // must match.
  const VariantResult before =
      evaluateVariant(first, "spec.txt", variantFiles(base, {}), ScheduleSource::Files);
  ASSERT_TRUE(before.complete) << before.message;

  // Files edited or removed while the study runs change no variant.
  for (const char* name : {"spec.txt", "engine.txt", "fuelmap.txt", "urban_shift.txt"})
    testing::writeFile(name, "garbage\n");
  std::filesystem::remove("highway_shift.txt");
  for (const Assignment& changes : {Assignment{}, changesOf({"kf2=1.5"})}) {
    LoadedVehicle run;
    const VariantResult after =
        evaluateVariant(run, "spec.txt", variantFiles(base, changes), ScheduleSource::Files);
    ASSERT_TRUE(after.complete) << after.message;
    EXPECT_EQ(after.urban.FuelEconomy, before.urban.FuelEconomy);
    EXPECT_EQ(after.highway.FuelEconomy, before.highway.FuelEconomy);
  }
}

// The bits of a double, every NaN alike.
std::uint64_t resultBits(double x) {
  // Any NaN, whatever its sign or payload, maps to one fixed pattern, so two stopped results
  // compare equal bit for bit.
  return std::isnan(x) ? 0x7ff8000000000000u : std::bit_cast<std::uint64_t>(x);
}

// A random chain of variants evaluated as a study's thread evaluates them
// (the scaled map as read, the known schedules, the motion and the vehicle
// of the variant before, no traces) gives each variant the result of the
// plain route: its files rendered as texts and evaluated alone (the oracle).
// Most variants change only what cannot move the vehicle; some change the
// specification, the engine file, the motoring or full-load curve or the
// final ratio, so the chain also takes the drivetrain records, the grid or
// the motion of the variant before where they are not its own.
TEST(VariantFiles, AThreadsChainOfVariantsGivesThePlainResults) {
  testing::ScratchDir scratch;
  testing::copyExample("t5-truck", scratch.path());
  testing::WorkingDirectory inside(scratch.path());
  // The second engine differs in idle speed and in both speed values, so a variant that switches
  // to it changes the vehicle.
  testing::writeFile("engine2.txt", "fuelmap.txt\nfullload.txt\nmotoring.txt\n650\n2750\n3100\n");
  const BaseFiles base = readBaseFiles("spec.txt");
  // The schedules are read once and shared by every chained evaluation, as a thread would share
  // them.
  const KnownSchedules known = readKnownSchedules(base);
  std::mt19937 random(11);
  // Draws a uniform index into the options, so each option in a pair is equally likely.
  const auto pick = [&](const std::vector<std::string>& options) {
    return options[std::uniform_int_distribution<std::size_t>(0, options.size() - 1)(random)];
  };
  const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  // The cache outlives the loop, so each chained evaluation can meet whatever motion the variant
  // before it left there.
  MotionCache motions;
  // Each of the 60 variants draws its options group by group with the given chance, so some
  // variants have no changes at all.
  for (int k = 0; k < 60; ++k) {
    std::vector<std::string> options;
    if (chance(0.6)) options.push_back(pick({"fuel_map_scale=0.97", "fuel_map_scale=1.04"}));
    if (chance(0.3)) options.push_back(pick({"idle_fuel=1.1", "idle_fuel=2.3"}));
    if (chance(0.3)) options.push_back(pick({"kf1=0.96", "kf2=1.05"}));
    if (chance(0.2)) options.push_back(pick({"idle_stop=1", "idle_stop_wait=3"}));
    if (chance(0.1)) options.push_back("motoring_scale=1.1");
    if (chance(0.1)) options.push_back("full_load_scale=0.9");
    if (chance(0.1)) options.push_back("final_ratio=5.1");
    if (chance(0.1)) options.push_back("engine_file=engine2.txt");
    Assignment changes;
    for (const std::string& option : options) {
      const VaryAxis axis = parseVary(option);
      changes.emplace_back(axis.key, axis.values.front());
    }
    std::string what;
    for (const std::string& option : options) what += option + " ";
    SCOPED_TRACE(what);
    // The oracle uses a fresh vehicle, the default mode that renders the scaled map as text, no
    // known schedules and no shared cache.
    LoadedVehicle plainRun;
    const VariantResult plain =
        evaluateVariant(plainRun, "spec.txt", variantFiles(base, changes), ScheduleSource::Files);
    LoadedVehicle run;
    const VariantResult chained =
        evaluateVariant(run, "spec.txt", variantFiles(base, changes, ChangedMaps::AsRead),
                        ScheduleSource::Files, &known, nullptr, &motions, false);
    ASSERT_EQ(chained.complete, plain.complete);
    EXPECT_EQ(chained.message, plain.message);
    const double numbers[][2] = {{chained.urban.FuelEconomy, plain.urban.FuelEconomy},
                                 {chained.urban.AveSpeed, plain.urban.AveSpeed},
                                 {chained.midTown.FuelEconomy, plain.midTown.FuelEconomy},
                                 {chained.highway.FuelEconomy, plain.highway.FuelEconomy},
                                 {chained.derived.UrbanKf, plain.derived.UrbanKf},
                                 {chained.derived.HighwayKf, plain.derived.HighwayKf},
                                 {chained.derived.AverageFC, plain.derived.AverageFC},
                                 {chained.urbanCounts.worstDeficit, plain.urbanCounts.worstDeficit},
                                 {chained.limits.gradeability, plain.limits.gradeability},
                                 {chained.limits.topSpeed, plain.limits.topSpeed},
                                 {chained.limits.engineSpeedAt80, plain.limits.engineSpeedAt80}};
    // Compared through resultBits, so the figures must agree to the bit, and two NaNs count as
    // equal.
    for (const auto& [x, y] : numbers) EXPECT_EQ(resultBits(x), resultBits(y));
    for (auto [x, y] : {std::pair{&chained.urbanCounts, &plain.urbanCounts},
                        std::pair{&chained.highwayCounts, &plain.highwayCounts}}) {
      EXPECT_EQ(x->behindTarget, y->behindTarget);
      EXPECT_EQ(x->lackOfTorque, y->lackOfTorque);
      EXPECT_EQ(x->outsideMap, y->outsideMap);
    }
  }
  // At least one chained evaluation must have stored a motion in the cache.
  EXPECT_TRUE(motions.loaded.has_value());
}

TEST(KnownSchedules, VariantsGetTheGearsTheirScheduleFilesGive) {
  testing::ScratchDir scratch;
  testing::copyExample("t5-truck", scratch.path());
  testing::WorkingDirectory inside(scratch.path());
  // Another urban schedule: the T5's own with one second in another gear.
  std::ifstream original("urban_shift.txt", std::ios::binary);
  std::string other(std::istreambuf_iterator<char>(original), {});
  // Finds the line whose first field is 700; the assertion stops the test if the file has no such
  // line.
  const std::size_t line = other.find("\n700\t");
  ASSERT_NE(line, std::string::npos);
  // The first character after that line's tab becomes '0'.
  other[other.find('\t', line) + 1] = '0';
  testing::writeFile("other_urban.txt", other);
  // A schedule whose gear is not a number, so evaluating a variant that uses it fails.
  testing::writeFile("broken_urban.txt", "time gear\n1 x\n");

  const BaseFiles base = readBaseFiles("spec.txt");
  const KnownSchedules known = readKnownSchedules(base);
  // The two schedule files of the base are read ahead.
  EXPECT_EQ(known.gears.size(), 2u);
  // An unrelated change, another urban file, a broken file, and a highway that uses the urban
  // file. Whether the schedules come from the known set or are read from disk, completion,
  // message, shift trace and fuel economy must agree.
  for (const char* change :
       {"kf1=1.2", "urban_schedule=other_urban.txt", "urban_schedule=broken_urban.txt",
        "highway_schedule=urban_shift.txt"}) {
    LoadedVehicle plainVehicle;
    Evaluation plain;
    const VariantResult read =
        evaluateVariant(plainVehicle, "spec.txt", variantFiles(base, changesOf({change})),
                        ScheduleSource::Files, nullptr, &plain);
    LoadedVehicle fastVehicle;
    Evaluation fast;
    const VariantResult taken =
        evaluateVariant(fastVehicle, "spec.txt", variantFiles(base, changesOf({change})),
                        ScheduleSource::Files, &known, &fast);
    EXPECT_EQ(taken.complete, read.complete) << change;
    EXPECT_EQ(taken.message, read.message) << change;
    EXPECT_EQ(fast.urban.trace.Shift, plain.urban.trace.Shift) << change;
    EXPECT_EQ(fast.highway.trace.Shift, plain.highway.trace.Shift) << change;
    EXPECT_EQ(taken.urban.FuelEconomy, read.urban.FuelEconomy) << change;
  }
}

// The load keys at the category's own values give the category's figures to
// the last bit (a truck and a bus), other values other figures; a load the
// vehicle cannot have is refused with the key's name.
TEST(LoadKeys, CategoryValuesGiveTheCategoryFiguresBitForBit) {
  struct Case {
    const char* example;
    std::initializer_list<std::string> own;
    std::initializer_list<std::string> other;
  };
  // The own values are each category's figures, typed as changes; the other values differ from
  // them.
  const Case cases[] = {
      {"t5-truck",
       {"curb_weight=3473", "payload=4239", "riders=2", "load_factor=0.5"},
       {"payload=2000"}},
      {"br4-city-bus",
       {"curb_weight=8654", "payload=0", "riders=77", "load_factor=0.35"},
       {"riders=40", "load_factor=0.6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    testing::ScratchDir scratch;
    testing::copyExample(c.example, scratch.path());
    testing::WorkingDirectory inside(scratch.path());
    const BaseFiles base = readBaseFiles("spec.txt");
    // The base with no changes is the reference for both other runs.
    const VariantResult plain = evaluateChanges(base, {}, ScheduleSource::Made);
    const VariantResult own = evaluateChanges(base, changesOf(c.own), ScheduleSource::Made);
    const VariantResult other = evaluateChanges(base, changesOf(c.other), ScheduleSource::Made);
    ASSERT_TRUE(plain.complete && own.complete && other.complete) << own.message << other.message;
    // Typing the category's own values must give the unchanged figures to the last bit, compared
    // as bit patterns.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(own.derived.AverageFC),
              std::bit_cast<std::uint64_t>(plain.derived.AverageFC));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(own.urban.FuelEconomy),
              std::bit_cast<std::uint64_t>(plain.urban.FuelEconomy));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(own.highway.FuelEconomy),
              std::bit_cast<std::uint64_t>(plain.highway.FuelEconomy));
    EXPECT_NE(other.derived.AverageFC, plain.derived.AverageFC);
    // No changes keep the certification loads, while the other values do not.
    EXPECT_TRUE(certificationLoads({}));
    EXPECT_FALSE(certificationLoads(changesOf(c.other)));
    // The values used where the variant keeps the category's.
    const std::vector<const StudyKey*> keys = {findKey("payload"), findKey("riders")};
    // With no changes, valuesUsed gives the base's values for the two keys: 2 riders for the
    // truck, 77 for the bus, as in each own list.
    const auto used = valuesUsed(base, keys, {});
    ASSERT_TRUE(used[0] && used[1]);
    EXPECT_EQ(std::get<std::int32_t>(*used[1]), c.example[0] == 't' ? 2 : 77);
  }
  testing::ScratchDir scratch;
  testing::copyExample("t5-truck", scratch.path());
  testing::WorkingDirectory inside(scratch.path());
  const BaseFiles base = readBaseFiles("spec.txt");
  // Each bad value must give an incomplete result whose message contains the key, taken as the
  // text before '='.
  for (const std::string bad : {"payload=-1", "load_factor=1.5", "curb_weight=0", "riders=-2"}) {
    const VariantResult r = evaluateChanges(base, changesOf({bad}), ScheduleSource::Made);
    EXPECT_FALSE(r.complete) << bad;
    EXPECT_NE(r.message.find(bad.substr(0, bad.find('='))), std::string::npos) << r.message;
  }
}

}  // namespace
}  // namespace hdfe::study
