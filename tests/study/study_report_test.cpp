// The study report: the schedule-noise band and the grid-edge note from the
// study's own rows, and hdfe-study --report end to end: the page ranks what
// the table ranks, shows the vehicle's Shift_JIS name decoded, and a refused
// report writes nothing and leaves earlier files as they were.

#include "study/study_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "study/columns.h"
#include "study/csv.h"
#include "study/plan.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::runToolIn;
using hdfe::testing::ScratchDir;
using hdfe::testing::writeFile;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A grid of final ratios 4.0 to 4.6 by two Kf1 values whose AVERAGE rises
// by 0.1 a step of the ratio, with a bump of `bump` at 4.2: the noise a
// changed gear schedule leaves on a smooth trend.
struct Grid {
  study::StudyPlan plan{
      {study::parseVary("final_ratio=4,4.2,4.4,4.6"), study::parseVary("kf1=1,1.1")}, std::nullopt};
  study::StudySummary summary;
  std::size_t average = 0;

  explicit Grid(double bump) {
    summary.columns = study::numericColumns(plan.columns());
    average = *summary.columns.find("average_km_per_l");
    for (std::size_t row = 0; row < plan.size(); ++row) {
      const std::size_t step = row / 2;
      std::vector<double> numbers(summary.columns.names.size(), kNaN);
      numbers[0] = 4.0 + 0.2 * static_cast<double>(step);
      numbers[1] = row % 2 == 0 ? 1.0 : 1.1;
      numbers[average] = 7.0 + 0.1 * static_cast<double>(step) + (step == 1 ? bump : 0.0);
      summary.numbers.push_back(numbers);
      summary.messages.emplace_back();
    }
    summary.written = summary.total = plan.size();
  }
};

// The distance of y from the line through its neighbours, in % of y.
double offLine(double x0, double y0, double x, double y, double x1, double y1) {
  return std::abs(y - (y0 + (y1 - y0) * (x - x0) / (x1 - x0))) / y * 100.0;
}

TEST(StudyReport, NoiseBandIsTheDistanceFromTheNeighboursLine) {
  Grid grid(0.07);
  const std::vector<study::NeighbourNoise> noise =
      study::neighbourNoise(grid.plan, grid.summary, {"average_km_per_l"});
  // Kf1 has two values: no value lies between two others.
  ASSERT_EQ(noise.size(), 1u);
  EXPECT_EQ(noise[0].key, "final_ratio");
  EXPECT_EQ(noise[0].points, 4u);  // 4.2 and 4.4, for each Kf1
  const double at42 = offLine(4.0, 7.0, 4.2, 7.17, 4.4, 7.2);
  const double at44 = offLine(4.2, 7.17, 4.4, 7.2, 4.6, 7.3);
  EXPECT_NEAR(noise[0].median, (at42 + at44) / 2, 1e-9);
  EXPECT_NEAR(noise[0].p95, at42, 1e-9);

  // A smooth trend has no noise; a stopped variant is no neighbour.
  Grid smooth(0.0);
  EXPECT_NEAR(study::neighbourNoise(smooth.plan, smooth.summary, {"average_km_per_l"})[0].p95, 0.0,
              1e-9);
  grid.summary.messages[2] = "stopped";  // 4.2 with Kf1 1
  const study::NeighbourNoise fewer =
      study::neighbourNoise(grid.plan, grid.summary, {"average_km_per_l"})[0];
  EXPECT_EQ(fewer.points, 3u);
}

TEST(StudyReport, GridEdgesNameTheKeysAtTheirLowestOrHighestValue) {
  const Grid grid(0.0);
  // Row 2: final ratio 4.2 (inside), Kf1 1 (the lowest of two).
  const std::vector<study::GridEdge> inside = study::gridEdges(grid.plan, grid.summary, 2);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].key, "kf1");
  EXPECT_EQ(inside[0].value, 1.0);
  // Row 7: final ratio 4.6, the highest, and Kf1 1.1, the highest.
  const std::vector<study::GridEdge> corner = study::gridEdges(grid.plan, grid.summary, 7);
  ASSERT_EQ(corner.size(), 2u);
  EXPECT_EQ(corner[0].key, "final_ratio");
  EXPECT_EQ(corner[0].value, 4.6);
  EXPECT_EQ(corner[0].low, 4.0);
  EXPECT_EQ(corner[0].high, 4.6);
}

// The text of the page between two marks, from the first mark on.
std::string between(const std::string& page, const std::string& from, const std::string& to) {
  const std::size_t start = page.find(from);
  if (start == std::string::npos) return {};
  return page.substr(start, page.find(to, start) - start);
}

TEST(StudyReport, PageRanksWhatTheTableRanksAndDecodesTheVehicleName) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  // The vehicle's name in Shift_JIS, as a Japanese user's file has it.
  std::string spec = readFile(study / "spec.txt");
  spec.replace(0, spec.find('\r'), "'T5 \x83g\x83\x89\x83\x62\x83N'");
  writeFile(study / "spec.txt", spec);
  const testing::RunOutput run =
      runToolIn("hdfe-study", study,
                {"spec.txt", "--schedules", "files", "--vary",
                 "air_coefficient=0.025,0.027,0.0287,0.031", "--vary", "kf2=0.95,1.05", "--require",
                 "urban_km_per_l>=base", "-o", "study.csv", "--report", "study.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Report: study.html"), std::string::npos) << run.out;
  const std::string page = readFile(study / "study.html");
  EXPECT_NE(page.find("<h1>Study: T5 トラック</h1>"), std::string::npos);
  // Self-contained: nothing is fetched.
  EXPECT_EQ(page.find("src=\"http"), std::string::npos);
  EXPECT_EQ(page.find("href=\"http"), std::string::npos);

  // The best feasible row of the table heads the page's ranking, below the
  // base vehicle.
  std::ifstream in(study / "study.csv", std::ios::binary);
  const std::vector<study::CsvRecord> table = study::readCsv(in, "study.csv");
  std::size_t column = 0;
  while (table[0][column].text != "average_km_per_l") ++column;
  std::string best;
  double highest = -1.0;
  for (std::size_t r = 1; r < table.size(); ++r) {
    const double average = std::stod(table[r][column].text);
    if (table[r].back().text.empty() && average > highest) {
      highest = average;
      best = table[r][0].text;
    }
  }
  const std::string ranking = between(page, "<table class=\"best\">", "</table>");
  ASSERT_FALSE(ranking.empty());
  EXPECT_LT(ranking.find("(base vehicle)"), ranking.find("<td class=\"l\">" + best + "</td>"));
  EXPECT_NE(ranking.find("<td class=\"l\">1</td><td class=\"l\">" + best + "</td>"),
            std::string::npos)
      << ranking;
  // The lowest air coefficient wins: on the grid's edge, and the page says so.
  EXPECT_NE(page.find("lies on the edge of the grid: <code>air_coefficient</code> = 0.025 is the "
                      "lowest value studied (0.025 to 0.031)"),
            std::string::npos);
  for (const char* plot :
       {"data-plot=\"urban-highway\"", "data-plot=\"key-air_coefficient-average_km_per_l\"",
        "data-plot=\"key-kf2-highway_km_per_l\""}) {
    EXPECT_NE(page.find(plot), std::string::npos) << plot;
  }
}

TEST(StudyReport, SensitivityAndSamplePagesHaveTheirCharts) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  const testing::RunOutput sensitivity =
      runToolIn("hdfe-study", study,
                {"spec.txt", "--sensitivity", "5", "--sensitivity-keys", "kf1,air_coefficient",
                 "-o", "sensitivity.csv", "--report", "sensitivity.html"});
  ASSERT_EQ(sensitivity.status, 0) << sensitivity.err;
  const std::string tornado = readFile(study / "sensitivity.html");
  EXPECT_NE(tornado.find("data-plot=\"tornado-average_km_per_l\""), std::string::npos);
  // Kf1 moves AVERAGE more than the air coefficient: it comes first.
  const std::string chart = between(tornado, "tornado-average_km_per_l", "</svg>");
  EXPECT_LT(chart.find(">kf1<"), chart.find(">air_coefficient<"));

  const testing::RunOutput sample =
      runToolIn("hdfe-study", study,
                {"spec.txt", "--sample", "kf2=normal(1,0.02)", "--samples", "40", "-o",
                 "sample.csv", "--report", "sample.html"});
  ASSERT_EQ(sample.status, 0) << sample.err;
  const std::string histograms = readFile(study / "sample.html");
  EXPECT_NE(histograms.find("data-plot=\"histogram-highway_km_per_l\""), std::string::npos);
  // 40 variants in the bars of the histogram of AVERAGE.
  const std::string bars =
      between(histograms, "data-plot=\"histogram-average_km_per_l\"", "</svg>");
  EXPECT_NE(bars.find("data-series=\"variants\""), std::string::npos);
  // A sample has no variant to build: no best, no front.
  EXPECT_EQ(histograms.find("table class=\"best\""), std::string::npos);
  EXPECT_EQ(histograms.find("Pareto front"), std::string::npos);
}

TEST(StudyReport, RefusedReportsWriteNothing) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  writeFile(study / "study.csv", "earlier study\n");
  writeFile(study / "study.html", "earlier report\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--vary", "kf1=1,1.1", "-o", "study.csv", "--report", "study.csv"}, "study.csv"},
      {{"--vary", "kf1=1,1.1", "-o", "study.csv", "--report", "engine.txt"}, "engine.txt"},
      {{"--vary", "final_ratio=1:2:0.00001", "-o", "study.csv", "--report", "study.html"},
       "--report draws at most 100000 variants, and this study has 100001"},
      {{"--vary", "final_gear=4", "-o", "study.csv", "--report", "study.html"},
       "unknown key 'final_gear'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"spec.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testing::RunOutput run = runToolIn("hdfe-study", study, args);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Evaluating"), std::string::npos) << c.message;
    EXPECT_EQ(readFile(study / "study.csv"), "earlier study\n") << c.message;
    EXPECT_EQ(readFile(study / "study.html"), "earlier report\n") << c.message;
  }
  EXPECT_EQ(readFile(study / "engine.txt"),
            readFile(fs::path(HDFE_SOURCE_DIR) / "examples/t5-truck/engine.txt"));
}

}  // namespace
}  // namespace hdfe
