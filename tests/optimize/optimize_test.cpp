// The optimiser on the T5 example: the constrained optimum of the final
// ratio found within the evaluations a grid of ten times as many would need;
// one seed, one search, whatever the threads; a Pareto front of feasible,
// non-dominated designs only; the best folder that hdfe evaluates to the very
// figures; gear ratios kept falling; bad inputs refused before anything is
// written; an interrupt keeps the best found.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "optimize/design.h"
#include "optimize/search.h"
#include "study/columns.h"
#include "study/file_values.h"
#include "study/requirements.h"
#include "study/study.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::ScratchDir;
using hdfe::testing::writeFile;
using namespace hdfe::optimize;

const std::string kT5 = std::string(HDFE_SOURCE_DIR) + "/examples/t5-truck/spec.txt";
const char* const kHighwayHeld = "highway_lack_of_torque_s<=0";

// The best feasible point of the 0.001-step grid of the T5 final ratio over
// 3.5-6.5 with HIGHWAY held at 80 km/h, from
//   hdfe-study examples/t5-truck/spec.txt --vary final_ratio=3.5:6.5:0.001
//     --schedules auto --require "highway_lack_of_torque_s<=0"
// (3001 variants, 1701 feasible; about 9 s on two threads, so not redone in
// every test run: the test below checks the point still gives the value).
constexpr double kGridBestRatio = 3.556;
constexpr double kGridBestAverage = 7.6588648930816925;

// Under the sanitizers every evaluation is many times slower: the searches
// that test threads and fronts are shorter there; the search against the
// grid keeps its 300 evaluations.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kShortSearch = 40;
#else
constexpr std::size_t kShortSearch = 90;
#endif

struct Search {
  study::BaseFiles base;
  DesignSpace space;
  SearchOptions options;
  SearchResult result;
};

Search runT5(const std::vector<std::string>& free, const std::vector<std::string>& require,
             std::size_t evaluations, unsigned jobs, std::uint64_t seed = 1,
             std::vector<std::string> objectives = {"average_km_per_l"},
             const std::atomic<bool>* stop = nullptr, const TrialSink& sink = nullptr) {
  Search s{study::readBaseFiles(kT5), {}, {}, {}};
  s.space = parseDesign(free, {}, s.base);
  s.options.objectives = std::move(objectives);
  for (const std::string& expression : require) {
    s.options.requirements.push_back(study::parseRequirement(expression));
  }
  s.options.evaluations = evaluations;
  s.options.jobs = jobs;
  s.options.seed = seed;
  std::vector<std::size_t> objectiveColumns;
  const study::NumericColumns columns = bindSearch(s.space, s.options, objectiveColumns);
  static const std::atomic<bool> never{false};
  (void)columns;
  s.result = runSearch(s.base, s.space, s.options, checkBase(s.base, s.space, s.options),
                       stop ? *stop : never, sink, nullptr);
  return s;
}

double column(const SearchResult& result, const Trial& trial, const std::string& name) {
  return trial.numbers[*result.columns.find(name)];
}

TEST(Optimize, FinalRatioWithHighwayHeldReachesTheGridBestInAFractionOfItsEvaluations) {
  // The committed grid value still holds.
  const study::BaseFiles base = study::readBaseFiles(kT5);
  const study::VariantResult grid = study::evaluateChanges(
      base, {{study::findKey("final_ratio"), kGridBestRatio}}, study::ScheduleSource::Made);
  ASSERT_EQ(grid.derived.AverageFC, kGridBestAverage);
  ASSERT_EQ(grid.highwayCounts.lackOfTorque, 0);

  const Search s = runT5({"final_ratio=3.5:6.5"}, {kHighwayHeld}, 300, 2);
  ASSERT_TRUE(s.result.best);
  EXPECT_LE(s.result.trials.size(), 300u);
  const Trial& best = s.result.trials[*s.result.best];
  EXPECT_TRUE(best.feasible);
  EXPECT_EQ(column(s.result, best, "highway_lack_of_torque_s"), 0.0);
  EXPECT_GE(best.result.derived.AverageFC, kGridBestAverage * (1.0 - 0.0005));
}

// A choice of two values: after the first generation nearly every proposal
// was seen before, and a generation of nothing but repeats starts no thread.
TEST(Optimize, GenerationsOfRepeatsStartNoThreads) {
  Search s{study::readBaseFiles(kT5), {}, {}, {}};
  s.space = parseDesign({}, {"final_ratio=4,4.5"}, s.base);
  s.options.evaluations = 30;
  s.options.jobs = 2;
  std::vector<std::size_t> objectiveColumns;
  (void)bindSearch(s.space, s.options, objectiveColumns);
  static const std::atomic<bool> never{false};
  s.result = runSearch(s.base, s.space, s.options, checkBase(s.base, s.space, s.options), never,
                       nullptr, nullptr);
  EXPECT_EQ(s.result.trials.size(), 2u);
  EXPECT_GT(s.result.repeats, 0u);
  EXPECT_LE(s.result.threads, 2u);
}

// Every main gear and the final ratio free: gear ratios out of order are
// never evaluated, and the threads change nothing.
TEST(Optimize, OneSeedGivesOneSearchWhateverTheThreads) {
  const std::vector<std::string> free{"final_ratio=3.5:6.5",  "main_ratio_1=5:7",
                                      "main_ratio_2=3:7",     "main_ratio_3=1.7:3.2",
                                      "main_ratio_4=1.1:1.8", "main_ratio_5=0.9:1.2",
                                      "main_ratio_6=0.6:0.95"};
  const Search one = runT5(free, {kHighwayHeld}, kShortSearch, 1);
  const Search two = runT5(free, {kHighwayHeld}, kShortSearch, 2);
  ASSERT_EQ(one.result.trials.size(), two.result.trials.size());
  EXPECT_GT(one.result.refused, 0u);  // the overlapping bounds let some fall out of order
  for (std::size_t k = 0; k < one.result.trials.size(); ++k) {
    const Trial& a = one.result.trials[k];
    const Trial& b = two.result.trials[k];
    ASSERT_EQ(a.x, b.x) << "evaluation " << k + 1;
    ASSERT_EQ(0, std::memcmp(a.numbers.data(), b.numbers.data(), a.numbers.size() * sizeof(double)))
        << "evaluation " << k + 1;
    const auto ratios = std::get<std::vector<double>>(
        *study::valuesUsed(one.base, {study::findKey("main_ratios")}, a.changes).front());
    EXPECT_TRUE(std::is_sorted(ratios.rbegin(), ratios.rend())) << "evaluation " << k + 1;
  }
  EXPECT_EQ(one.result.best, two.result.best);
  const Search other = runT5(free, {kHighwayHeld}, kShortSearch, 2, 2);
  EXPECT_NE(other.result.trials.front().x, one.result.trials.front().x);
}

TEST(Optimize, ParetoFrontHoldsOnlyFeasibleDesignsNoOtherBeats) {
  const Search s = runT5({"final_ratio=3.5:6.5", "tire_radius=0.33:0.42"}, {kHighwayHeld},
                         kShortSearch + 30, 2, 1, {"URBAN", "highway_km_per_l"});
  const SearchResult& r = s.result;
  ASSERT_GE(r.front.size(), 2u);
  const auto beats = [&](const Trial& a, const Trial& b) {
    const double au = objectiveOf(r, a, 0), ah = objectiveOf(r, a, 1);
    const double bu = objectiveOf(r, b, 0), bh = objectiveOf(r, b, 1);
    return au >= bu && ah >= bh && (au > bu || ah > bh);
  };
  std::size_t infeasible = 0;
  for (const Trial& trial : r.trials) infeasible += !trial.feasible;
  EXPECT_GT(infeasible, 0u);  // the requirement did exclude designs
  for (const std::size_t k : r.front) {
    const Trial& point = r.trials[k];
    EXPECT_TRUE(point.feasible);
    EXPECT_EQ(column(r, point, "highway_lack_of_torque_s"), 0.0);
    for (const Trial& other : r.trials) {
      EXPECT_FALSE(other.feasible && beats(other, point))
          << "e" << other.number << " beats e" << point.number;
    }
  }
  // Every feasible design off the front is beaten by one on it.
  for (const Trial& trial : r.trials) {
    if (!trial.feasible || std::count(r.front.begin(), r.front.end(), trial.number - 1)) continue;
    EXPECT_TRUE(std::any_of(r.front.begin(), r.front.end(),
                            [&](std::size_t k) { return beats(r.trials[k], trial); }))
        << "e" << trial.number;
  }
}

TEST(Optimize, InterruptKeepsTheBestFoundSoFar) {
  std::atomic<bool> stop{false};
  const Search s = runT5({"final_ratio=3.5:6.5"}, {kHighwayHeld}, 300, 1, 1, {"average_km_per_l"},
                         &stop, [&](const Trial& trial) {
                           if (trial.number == 20) stop = true;
                         });
  EXPECT_TRUE(s.result.interrupted);
  EXPECT_LT(s.result.trials.size(), 300u);
  ASSERT_TRUE(s.result.best);
  for (const Trial& trial : s.result.trials) {
    if (trial.feasible) {
      EXPECT_LE(trial.result.derived.AverageFC,
                s.result.trials[*s.result.best].result.derived.AverageFC);
    }
  }
}

TEST(Design, GearRatiosChangeTheirOwnElementAndMustFall) {
  const study::BaseFiles base = study::readBaseFiles(kT5);
  const DesignSpace space =
      parseDesign({"main_ratio_2=3:6", "final_ratio=4:5:0.001"}, {"kf1=0.9,1.1"}, base);
  // Continuous first, whole-number dimensions (steps and choices) last.
  ASSERT_EQ(space.dimensions.size(), 3u);
  EXPECT_EQ(space.dimensions[0].name, "main_ratio_2");
  EXPECT_EQ(space.wholeCount, 2u);
  const Decoded decoded = decode(space, {4.5, 556.0, 1.0}, base);
  ASSERT_EQ(decoded.disorder, 0.0);
  const auto value = [&](std::string_view key) {
    for (const auto& [changed, v] : decoded.changes) {
      if (changed->name == key) return v;
    }
    return study::Value{};
  };
  EXPECT_EQ(std::get<double>(value("final_ratio")), 4.556);  // the decimal step, exactly
  EXPECT_EQ(std::get<double>(value("kf1")), 1.1);
  EXPECT_EQ(std::get<std::vector<double>>(value("main_ratios")),
            (std::vector<double>{5.979, 4.5, 2.001, 1.358, 1.0, 0.765}));
  EXPECT_GT(decode(space, {5.98, 0.0, 0.0}, base).disorder, 0.0);
  EXPECT_GT(decode(space, {5.979, 0.0, 0.0}, base).disorder, 0.0);  // equal ratios are no gears
}

// A gear ratio free with a gearbox chosen changes that gearbox's list.
TEST(Design, GearRatiosChangeTheChosenGearbox) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  writeFile(scratch.path() / "close.txt", "2\n6\n6.5\n3.8\n2.2\n1.4\n1.0\n0.72\n1\n1.0\n0\n");
  const study::BaseFiles base = study::readBaseFiles((scratch.path() / "spec.txt").string());
  const DesignSpace space =
      parseDesign({"main_ratio_6=0.6:0.9"}, {"transmission_file=transmission.txt,close.txt"}, base);
  const auto ratios = [&](double choice) {
    const Decoded decoded = decode(space, {0.7, choice}, base);
    EXPECT_EQ(decoded.disorder, 0.0);
    return std::get<std::vector<double>>(
        *study::valuesUsed(base, {study::findKey("main_ratios")}, decoded.changes).front());
  };
  EXPECT_EQ(ratios(0.0), (std::vector<double>{5.979, 3.434, 2.001, 1.358, 1.0, 0.7}));
  EXPECT_EQ(ratios(1.0), (std::vector<double>{6.5, 3.8, 2.2, 1.4, 1.0, 0.7}));
}

// Through the executables.
using ToolRun = hdfe::testing::RunOutput;
using hdfe::testing::runToolIn;

// The fuel map lives in another folder and is named through it: the best
// folder holds its own copy under its plain name.
TEST(Optimize, BestFolderIsAVehicleThatHdfeEvaluatesToTheSameResults) {
  ScratchDir scratch;
  const fs::path t5 = scratch.path() / "t5";
  hdfe::testing::copyExample("t5-truck", t5);
  fs::create_directories(scratch.path() / "maps");
  fs::rename(t5 / "fuelmap.txt", scratch.path() / "maps" / "fuelmap.txt");
  std::string engine = readFile(t5 / "engine.txt");
  engine.replace(engine.find("fuelmap.txt"), 11, "'../maps/fuelmap.txt'");
  writeFile(t5 / "engine.txt", engine);
  const ToolRun run = runToolIn(
      "hdfe-optimize", scratch.path(),
      {"t5/spec.txt", "--free", "final_ratio=3.5:6.5:0.001", "--free", "tire_radius=0.35:0.40",
       "--require", kHighwayHeld, "--evaluations", "40", "--jobs", "2", "-o", "best", "--history",
       "history.csv", "--report", "report.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path best = scratch.path() / "best";
  EXPECT_NE(readFile(best / "engine.txt").find("fuelmap.txt"), std::string::npos);
  EXPECT_EQ(readFile(best / "fuelmap.txt"), readFile(scratch.path() / "maps" / "fuelmap.txt"));
  const hdfe::testing::RunOutput hdfe = hdfe::testing::runHdfeIn(best, {"spec.txt", "again"});
  ASSERT_EQ(hdfe.status, 0) << hdfe.out << hdfe.err;
  EXPECT_EQ(readFile(best / "again"), readFile(best / "results"));
  // The figure reported is the best row of the history, to the last digit.
  const std::string history = readFile(scratch.path() / "history.csv");
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 41);
  const std::string lead = "evaluations: average_km_per_l ";
  const std::size_t at = run.out.find(lead);
  ASSERT_NE(at, std::string::npos) << run.out;
  const std::size_t from = at + lead.size();
  const std::string reported = run.out.substr(from, run.out.find(' ', from) - from);
  EXPECT_NE(history.find("," + reported + ","), std::string::npos) << reported;
  const std::string report = readFile(scratch.path() / "report.html");
  for (const char* plot : {"progress", "free-final_ratio", "free-tire_radius"}) {
    EXPECT_NE(report.find("data-plot=\"" + std::string(plot) + "\""), std::string::npos) << plot;
  }
}

// Following the cycles is part of the answer: by default the best design
// falls behind the target on no more seconds of either cycle than the base
// (0 and 0 on the T5), where AVERAGE alone picks a final ratio about 3.88
// that falls 17 s behind on HIGHWAY.
TEST(Optimize, TheBestFollowsTheCyclesAsTheBaseDoesUnlessLifted) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path() / "t5");
  const auto search = [&](const std::string& output, std::vector<std::string> more) {
    std::vector<std::string> args{"t5/spec.txt", "--free", "final_ratio=3.5:6.5", "--jobs", "2",
                                  "-o",          output};
    args.insert(args.end(), more.begin(), more.end());
    return runToolIn("hdfe-optimize", scratch.path(), args);
  };
  const ToolRun held = search("held", {"--history", "held.csv"});
  ASSERT_EQ(held.status, 0) << held.err;
  const ToolRun lifted = search("lifted", {"--allow-behind-target"});
  ASSERT_EQ(lifted.status, 0) << lifted.err;
  EXPECT_NE(held.out.find("Requirements: urban_behind_target_s<=base, "
                          "highway_behind_target_s<=base (by default: no more seconds behind "
                          "the target than the base; --allow-behind-target lifts them)."),
            std::string::npos)
      << held.out;
  const std::string following =
      "behind the target URBAN 0 s, HIGHWAY 0 s; lack of torque URBAN 0 s, HIGHWAY 0 s";
  EXPECT_NE(held.out.find("Base: AVERAGE 7.3598  URBAN 7.4238  HIGHWAY 7.6601 km/l; " + following),
            std::string::npos)
      << held.out;
  const std::size_t best = held.out.find("Best of ");
  ASSERT_NE(best, std::string::npos) << held.out;
  EXPECT_NE(held.out.find(following, best), std::string::npos) << held.out;
  const std::size_t liftedBest = lifted.out.find("Best of ");
  ASSERT_NE(liftedBest, std::string::npos) << lifted.out;
  EXPECT_NE(lifted.out.find("HIGHWAY 17 s; lack of torque URBAN 0 s, HIGHWAY 17 s", liftedBest),
            std::string::npos)
      << lifted.out;
  EXPECT_EQ(lifted.out.find("Requirements:"), std::string::npos) << lifted.out;
  // The history judges every row by the default requirements too.
  const std::string history = readFile(scratch.path() / "held.csv");
  EXPECT_NE(history.find(",feasible,failed_requirement,evaluation,generation"), std::string::npos);
  EXPECT_NE(history.find(",no,highway_behind_target_s<=base,"), std::string::npos);
}

// A base that fails a requirement is where the search starts: it says what
// the base misses and by how much, and writes the best design that meets
// every requirement. A requirement on a free key is one of them (it crashed
// the base check once). One that no design meets ends the search with exit 1,
// naming it and the closest design, and nothing is written.
TEST(Optimize, AFailingBaseIsAStartingPoint) {
  ScratchDir scratch;
  const fs::path t8 = scratch.path() / "t8";
  hdfe::testing::copyExample("t5-truck", t8);
  std::string spec = readFile(t8 / "spec.txt");
  spec.replace(spec.find("\nT5 "), 4, "\nT8 ");
  writeFile(t8 / "spec.txt", spec);
  hdfe::testing::copyExample("t5-truck", scratch.path() / "t5");
  struct Case {
    std::vector<std::string> args;
    std::string baseMiss;
    std::string best;
  };
  const Case cases[] = {
      {{"t8/spec.txt", "--free", "final_ratio=3.5:7", "--free", "full_load_scale=1:1.5",
        "--require", kHighwayHeld},
       "  highway_lack_of_torque_s<=0 (highway_lack_of_torque_s is 69, 69 above 0)\n",
       "lack of torque URBAN 0 s, HIGHWAY 0 s"},
      {{"t5/spec.txt", "--free", "final_ratio=3.5:6.5", "--require", "final_ratio<4"},
       "  final_ratio<4 (final_ratio is 4.875, 0.875 above 4)\n",
       "final_ratio = 3.5"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--evaluations", "120", "--jobs", "2", "-o", "best"});
    const ToolRun run = runToolIn("hdfe-optimize", scratch.path(), args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("The base fails 1 requirement; the search looks for a design that "
                           "meets every one:\n" +
                           c.baseMiss),
              std::string::npos)
        << run.out;
    const std::size_t best = run.out.find("Best of ");
    ASSERT_NE(best, std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.best, best), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(scratch.path() / "best" / "results"));
    fs::remove_all(scratch.path() / "best");
  }
  const ToolRun none =
      runToolIn("hdfe-optimize", scratch.path(),
                {"t8/spec.txt", "--free", "final_ratio=3.5:7", "--require", "gradeability_pct>=90",
                 "--evaluations", "40", "--jobs", "2", "-o", "best", "--history", "history.csv",
                 "--report", "report.html"});
  EXPECT_EQ(none.status, 1);
  for (const char* part :
       {"hdfe-optimize: no feasible design in ",
        " evaluations: the requirement gradeability_pct>=90 failed most (first in ",
        "); the closest design, e", "), misses gradeability_pct>=90 (gradeability_pct is ",
        " below 90); nothing was written"}) {
    EXPECT_NE(none.err.find(part), std::string::npos) << part << "\n" << none.err;
  }
  for (const char* written : {"best", "history.csv", "report.html"}) {
    EXPECT_FALSE(fs::exists(scratch.path() / written)) << written;
  }
}

TEST(Optimize, BadInputsAreRefusedAndWriteNothing) {
  ScratchDir scratch;
  const fs::path t5 = scratch.path() / "t5";
  hdfe::testing::copyExample("t5-truck", t5);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--free", "final_ratio=6.5:3.5"},
       "--free final_ratio=6.5:3.5: the bounds are the wrong way round"},
      {{"--free", "transmission_file=1:2"},
       "transmission_file holds a name, not a number: choose among names with --choose"},
      {{"--free", "main_ratios=1:2"}, "main_ratios is a list of ratios: free each gear on its own"},
      {{"--free", "main_ratio_7=1:2"}, "the base gearbox has 6 main_ratios, no gear 7"},
      {{"--free", "final_gear=3:4"}, "unknown key 'final_gear'"},
      {{"--free", "final_ratio=3.5:x"}, "'x' is not a number"},
      {{"--free", "final_ratio=3.5:6.5", "--objective", "speed"}, "unknown figure 'speed'"},
      {{"--free", "final_ratio=3.5:6.5", "--objective", "urban_lack_of_torque_s"},
       "urban_lack_of_torque_s counts seconds"},
      {{"--free", "final_ratio=3.8:4.1", "--require", kHighwayHeld, "--evaluations", "12"},
       "no feasible design in 12 evaluations: the requirement highway_lack_of_torque_s<=0 failed "
       "most (first in 12)"},
      {{"--choose", "final_ratio=4,x"}, "--choose final_ratio=4,x: 'x' is not a number"},
      {{}, "nothing to optimise"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"t5/spec.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-o", "best"});
    const ToolRun run = runToolIn("hdfe-optimize", scratch.path(), args);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(scratch.path() / "best")) << c.message;
  }
  // The base's own folder is never written over.
  const ToolRun over =
      runToolIn("hdfe-optimize", scratch.path(),
                {"t5/spec.txt", "--free", "final_ratio=4.8:4.9", "--evaluations", "4", "-o", "t5"});
  EXPECT_EQ(over.status, 1);
  EXPECT_NE(over.err.find("it is the specification file"), std::string::npos) << over.err;
  EXPECT_EQ(readFile(t5 / "spec.txt"),
            readFile(fs::path(HDFE_SOURCE_DIR) / "examples/t5-truck/spec.txt"));
}

// Options and outputs that cannot work are refused before the base is
// evaluated, let alone searched, and nothing is written: a choice of one
// value (which hung inside the optimiser library), bounds whose range is
// no number, seeds out of range, and outputs that would meet each other,
// the best folder or the base's own files.
TEST(Optimize, HostileOptionsAndOutputsAreRefusedBeforeTheSearch) {
  ScratchDir scratch;
  const fs::path t5 = scratch.path() / "t5";
  hdfe::testing::copyExample("t5-truck", t5);
  fs::create_directory(t5 / "best");
  const std::string longName = std::string(300, 'h') + ".csv";
  const std::string seedRange = "a seed is a whole number from 0 to 18446744073709551615";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--choose", "final_ratio=4", "-o", "best"},
       "--choose final_ratio=4: a single value is no choice"},
      {{"--choose", "final_ratio=4", "--pareto", "URBAN,HIGHWAY", "-o", "best"},
       "a single value is no choice"},
      {{"--free", "final_ratio=-1e308:1e308", "-o", "best"},
       "--free final_ratio=-1e308:1e308: the bounds are too far apart"},
      {{"--free", "final_ratio=4:5", "--seed", "18446744073709551616", "-o", "best"},
       "--seed 18446744073709551616: " + seedRange},
      {{"--free", "final_ratio=4:5", "--seed", "-1", "-o", "best"}, "--seed -1: " + seedRange},
      {{"--free", "final_ratio=4:5", "--seed", "1e23", "-o", "best"}, "--seed 1e23: " + seedRange},
      {{"--free", "final_ratio=4:5", "-o", "best", "--history", "best/spec.txt", "--report",
        "best/results"},
       "cannot write best/spec.txt: the best folder's file best/spec.txt would be written over it"},
      {{"--free", "final_ratio=4:5", "-o", "best", "--report", "best/results_info.txt"},
       "the best folder's file best/results_info.txt would be written over it"},
      {{"--free", "final_ratio=4:5", "-o", "best", "--report", "best/fuelmap.txt"},
       "the best folder's file best/fuelmap.txt would be written over it"},
      {{"--free", "final_ratio=4:5", "--history", "out", "-o", "out"},
       "cannot write out: it is the best folder out"},
      {{"--free", "final_ratio=4:5", "-o", "best", "--history", longName},
       "[ " + longName + " ]: File name too long"},
      {{"--free", "final_ratio=4:5", "-o", std::string(300, 'b')}, "File name too long"},
      {{"--free", "final_ratio=4:5", "-o", "best", "--history", "nowhere/h.csv"},
       "cannot write nowhere/h.csv: No such file or directory"},
      {{"--free", "final_ratio=4:5", "-o", "."},
       "Cannot write best folder file [ ./spec.txt ]: it is the specification file spec.txt"},
      {{"--free", "final_ratio=4:5", "-o", "spec.txt"}, "-o spec.txt: it is a file, not a folder"},
      {{"--free", "final_ratio=4:5", "-o", "best", "--report", ".hdfe-lock"},
       "[ .hdfe-lock ]: the name .hdfe-lock is kept for the lock file"},
  };
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(t5)) {
      names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  for (const Case& c : cases) {
    std::vector<std::string> args{"spec.txt", "--evaluations", "6", "--jobs", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = runToolIn("hdfe-optimize", t5, args);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Evaluating the base"), std::string::npos) << c.message;
    EXPECT_EQ(listing(), before) << c.message;
  }
}

// Should the optimiser library still refuse a design (here a dimension of
// one value, which the options no longer let through, under NSGA-II), the
// search ends with the trials so far and the library's reason in one line,
// without its function and source file.
TEST(Optimize, ALibraryFailureEndsTheSearchWithItsReason) {
  const study::BaseFiles base = study::readBaseFiles(kT5);
  DesignSpace space = parseDesign({"final_ratio=4:5"}, {}, base);
  space.dimensions.front().high = space.dimensions.front().low;
  SearchOptions options;
  options.objectives = {"urban_km_per_l", "highway_km_per_l"};
  options.evaluations = 20;
  std::vector<std::size_t> objectiveColumns;
  (void)bindSearch(space, options, objectiveColumns);
  const std::atomic<bool> never{false};
  const SearchResult result =
      runSearch(base, space, options, checkBase(base, space, options), never, nullptr, nullptr);
  EXPECT_NE(result.failure.find("lower bound equal to an upper bound"), std::string::npos)
      << result.failure;
  EXPECT_EQ(result.failure.find('\n'), std::string::npos) << result.failure;
  EXPECT_EQ(result.failure.find("where:"), std::string::npos) << result.failure;
}

// A --choose value with the name of the tools' lock or scratch files is
// placed in the best folder under another name, which the folder's
// specification names: the folder stays complete and hdfe reads it.
TEST(Optimize, BestFolderNamesKeepClearOfTheToolsOwnFiles) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  const ToolRun run =
      runToolIn("hdfe-optimize", scratch.path(),
                {"spec.txt", "--choose", "urban_schedule=.hdfe-lock,.HDFE-Lock", "--free",
                 "final_ratio=4:5", "--evaluations", "6", "--jobs", "1", "-o", "best"});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path best = scratch.path() / "best";
  // The specification names the URBAN schedule (value 18) as it is in the folder.
  const std::vector<std::string> lines = hdfe::testing::split(readFile(best / "spec.txt"), "\n");
  ASSERT_GT(lines.size(), 17u);
  const std::string schedule = lines[17].substr(0, lines[17].find_first_of(" \r"));
  EXPECT_TRUE(schedule == ".hdfe-lock_2" || schedule == ".HDFE-Lock_2") << schedule;
  EXPECT_FALSE(readFile(best / schedule).empty());
  const hdfe::testing::RunOutput hdfe = hdfe::testing::runHdfeIn(best, {"spec.txt", "again"});
  ASSERT_EQ(hdfe.status, 0) << hdfe.out << hdfe.err;
  EXPECT_EQ(readFile(best / "again"), readFile(best / "results"));
}

// Every file of the base is held in memory from the start: the base's
// folder moved away during the search changes nothing, and the best folder,
// the history and the report are written.
TEST(Optimize, ABaseMovedAwayDuringTheSearchDoesNotMatter) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path() / "base");
  const std::string command = "cd " + hdfe::testing::shellQuoted(scratch.path().string()) +
                              " && exec " + hdfe::testing::quotedTool("hdfe-optimize") +
                              " base/spec.txt --free final_ratio=4:5 --evaluations 300 --jobs 1"
                              " -o best --history h.csv --report r.html 2>&1";
  FILE* tool = ::popen(command.c_str(), "r");
  ASSERT_NE(tool, nullptr);
  std::string output;
  char line[4096];
  bool moved = false;
  while (std::fgets(line, sizeof line, tool) != nullptr) {
    output += line;
    // Printed once the base is evaluated, as the search starts.
    if (!moved && std::string_view(line).starts_with("Optimising")) {
      fs::rename(scratch.path() / "base", scratch.path() / "moved");
      moved = true;
    }
  }
  const int status = ::pclose(tool);
  ASSERT_TRUE(moved) << output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_NE(output.find("Wrote the best design to best"), std::string::npos) << output;
  EXPECT_TRUE(fs::exists(scratch.path() / "best" / "results"));
  EXPECT_TRUE(fs::exists(scratch.path() / "h.csv"));
  EXPECT_TRUE(fs::exists(scratch.path() / "r.html"));
  EXPECT_FALSE(fs::exists(scratch.path() / "base"));
}

}  // namespace
}  // namespace hdfe
