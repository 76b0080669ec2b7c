// The study report: the schedule-noise band and the grid-edge note from the
// study's own rows, and hdfe-study --report end to end: the page ranks what
// the table ranks, shows the vehicle's Shift_JIS name decoded, and a refused
// report writes nothing and leaves earlier files as they were.

#include "study/study_report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "analysis/comparison_page.h"
#include "analysis/vehicle_analysis.h"
#include "study/columns.h"
#include "study/csv.h"
#include "study/file_values.h"
#include "study/plan.h"
#include "study/study.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::runToolIn;
using hdfe::testing::ScratchDir;
using hdfe::testing::writeFile;

using hdfe::testing::kNaN;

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
      // A report into a folder that does not exist is refused before the
      // study starts, and before the results folder is made.
      {{"--vary", "kf1=1,1.1", "-o", "study.csv", "--report", "missing/study.html", "--results",
        "results"},
       "cannot write the study report missing/study.html"},
      {{"--vary", "kf1=1,1.1", "-o", "missing/study.csv", "--report", "study.html", "--results",
        "results"},
       "cannot write the study table missing/study.csv"},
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
    EXPECT_FALSE(fs::exists(study / "results")) << c.message;
  }
  EXPECT_EQ(readFile(study / "engine.txt"),
            readFile(fs::path(HDFE_SOURCE_DIR) / "examples/t5-truck/engine.txt"));
}

// The text of every cell (`td`, or `th` for the headers) of HTML tables,
// tags left out.
std::vector<std::string> breakdownCells(const std::string& html, const std::string& tag = "td") {
  std::vector<std::string> cells;
  const std::string open = "<" + tag;
  const std::string close = "</" + tag + ">";
  for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
    const std::size_t start = html.find('>', at) + 1;
    const std::size_t end = html.find(close, start);
    std::string text;
    bool inTag = false;
    for (const char c : html.substr(start, end - start)) {
      if (c == '<' || c == '>') {
        inTag = c == '<';
      } else if (!inTag) {
        text += c;
      }
    }
    cells.push_back(text);
    at = end;
  }
  return cells;
}

void expectSameAudit(const EnergyAudit& a, const EnergyAudit& b, const std::string& what) {
  for (double EnergyAudit::*field :
       {&EnergyAudit::air, &EnergyAudit::rolling, &EnergyAudit::gradient,
        &EnergyAudit::acceleration, &EnergyAudit::braking, &EnergyAudit::drivelineLoss,
        &EnergyAudit::slipLoss, &EnergyAudit::enginePositiveWork, &EnergyAudit::fuel,
        &EnergyAudit::drivingFuel, &EnergyAudit::noLoadFuel}) {
    EXPECT_EQ(a.*field, b.*field) << what;  // to the last bit
  }
}

// The study keeps the energy audits of its best variants and its base, and
// the page's breakdown of each against the base is hdfe-report's for the
// same two vehicles, number for number. The air coefficients are in an
// order that makes later variants enter the ranking and push earlier ones
// out, on two threads: every variant ranked in the end has its audits.
TEST(StudyReport, BreakdownOfTheBestIsTheComparisonOfTheSameTwoVehicles) {
  ScratchDir scratch;
  const fs::path folder = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", folder);
  const std::string spec = (folder / "spec.txt").string();
  const study::BaseFiles base = study::readBaseFiles(spec);
  const study::StudyPlan plan(
      {study::parseVary("air_coefficient=0.031,0.0295,0.03,0.026,0.0305,0.028,0.025,0.0285,0.027"),
       study::parseVary("idle_stop=0,1")},
      std::nullopt);
  study::StudyOptions options;
  options.jobs = 2;
  options.evaluateBase = true;
  options.keepNumbers = true;
  options.keepAudits = true;
  std::ostringstream csv;
  const std::atomic<bool> stop{false};
  const study::StudySummary summary = study::runStudy(base, plan, options, csv, stop, nullptr);
  ASSERT_EQ(summary.best.size(), study::kBestShown);
  ASSERT_TRUE(summary.base && summary.base->audits);

  const VehicleAnalysis baseAnalysis = analyseVehicle(spec, base.held);
  expectSameAudit(summary.base->audits->urban, baseAnalysis.urbanAudit, "base URBAN");
  expectSameAudit(summary.base->audits->highway, baseAnalysis.highwayAudit, "base HIGHWAY");
  const ReportVehicle a{baseAnalysis, "spec.txt", {}};
  std::vector<BreakdownVariant> variants;
  for (const study::RankedVariant& best : summary.best) {
    ASSERT_TRUE(best.audits) << best.name;
    const VehicleAnalysis analysis =
        analyseVehicle(spec, study::variantFiles(base, plan.variant(best.index).changes));
    expectSameAudit(best.audits->urban, analysis.urbanAudit, best.name + " URBAN");
    expectSameAudit(best.audits->highway, analysis.highwayAudit, best.name + " HIGHWAY");
    EXPECT_EQ(fuelDifferenceBreakdown(*summary.base->audits, *best.audits),
              fuelDifferenceBreakdown(a, ReportVehicle{analysis, best.name, {}}));
    variants.push_back({std::to_string(variants.size() + 1) + " · " + best.name, *best.audits});
  }

  // The page's table of the best against the base says, part for part,
  // what hdfe-report's breakdown of each says.
  const std::string page =
      study::studyReportPage({plan, options, summary, spec, {"T5", "T5"}, {}, std::nullopt});
  const std::string byVariant = fuelDifferenceByVariant(*summary.base->audits, variants);
  ASSERT_NE(page.find(byVariant), std::string::npos);
  // hdfe-report's rows by their name: the cells of URBAN and of HIGHWAY.
  std::vector<std::map<std::string, std::string>> report;
  for (const study::RankedVariant& best : summary.best) {
    const std::vector<std::string> cells =
        breakdownCells(fuelDifferenceBreakdown(*summary.base->audits, *best.audits));
    ASSERT_EQ(cells.size() % 5, 0u);
    std::map<std::string, std::string> byPart;
    for (std::size_t row = 0; row < cells.size(); row += 5) {
      const std::string name = row + 5 == cells.size() ? "total" : cells[row];
      byPart[name + " URBAN"] = cells[row + 1] + cells[row + 2];
      byPart[name + " HIGHWAY"] = cells[row + 3] + cells[row + 4];
    }
    report.push_back(byPart);
  }
  const std::vector<std::string> heads = breakdownCells(byVariant, "th");
  const std::vector<std::string> cells = breakdownCells(byVariant);
  const std::size_t columns = heads.size() / 2;  // the variant, then its parts
  // Air drag, rolling resistance, gradient and idling differ; the total is
  // always there.
  ASSERT_GE(columns, 5u);
  EXPECT_EQ(heads[columns - 1], "total");
  ASSERT_EQ(cells.size(), 2 * variants.size() * columns);
  for (std::size_t k = 0; k < variants.size(); ++k) {
    for (const char* cycle : {"URBAN", "HIGHWAY"}) {
      const std::size_t row = ((cycle[0] == 'U' ? 0 : variants.size()) + k) * columns;
      EXPECT_EQ(cells[row], variants[k].label);
      for (std::size_t part = 1; part < columns; ++part) {
        EXPECT_EQ(cells[row + part], report[k].at(heads[part] + " " + cycle))
            << variants[k].label << " " << cycle << " " << heads[part];
      }
    }
  }
  // A part left out is nothing for every variant, as hdfe-report says.
  for (const auto& [name, text] : report[0]) {
    const std::string part = name.substr(0, name.rfind(' '));
    if (std::find(heads.begin(), heads.end(), part) != heads.end()) continue;
    for (const auto& byPart : report) EXPECT_EQ(byPart.at(name), "0.0000.00 %") << name;
    EXPECT_NE(byVariant.find(part), std::string::npos) << part << " is not named";
  }
}

// Through the executables, with the gear schedules made: the page's
// breakdown of each best variant is what hdfe-report --vs gives for the base
// and that variant, each with schedule files of its made gears written by
// hdfe-schedule (the page's numbers rounded to the millilitre).
TEST(StudyReport, BreakdownWithMadeSchedulesIsHdfeReportsOnScheduleFiles) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "base";
  hdfe::testing::copyExample("t5-truck", study);
  const std::vector<std::string> ratios{"4.25", "4.5"};
  const testing::RunOutput run =
      runToolIn("hdfe-study", study,
                {"spec.txt", "--vary", "final_ratio=" + ratios[0] + "," + ratios[1], "-o",
                 "study.csv", "--report", "study.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = readFile(study / "study.html");
  ASSERT_NE(page.find("Both vehicles run the gear schedules made for them"), std::string::npos);
  ASSERT_EQ(runToolIn("hdfe-schedule", study, {"spec.txt", "urban_shift.txt", "highway_shift.txt"})
                .status,
            0);
  const std::map<std::string, std::string> jsonKeys = {
      {"air drag", "Air_l"},
      {"rolling resistance", "Rolling_l"},
      {"gradient", "Gradient_l"},
      {"acceleration and braking", "AccelerationAndBraking_l"},
      {"driveline and clutch slip", "DrivelineAndSlip_l"},
      {"engine efficiency", "EngineEfficiency_l"},
      {"idling, engine braking and idle stop", "IdlingAndIdleStop_l"},
      {"balance residual", "BalanceResidual_l"},
      {"total", "Total_l"}};
  for (const std::string cycle : {"URBAN", "HIGHWAY"}) {
    const std::string table =
        between(page, "<table class=\"attribution-variants\" data-cycle=\"" + cycle, "</table>");
    const std::vector<std::string> heads = breakdownCells(table, "th");
    const std::vector<std::string> cells = breakdownCells(table);
    ASSERT_EQ(cells.size(), ratios.size() * heads.size()) << table;
    for (std::size_t row = 0; row < ratios.size(); ++row) {
      // The variant of the row: v1 is the first ratio, v2 the second.
      const std::string& label = cells[row * heads.size()];
      const std::size_t k = label.back() == '1' ? 0 : 1;
      const fs::path variant = scratch.path() / ("v" + std::to_string(k + 1));
      if (!fs::exists(variant)) {
        hdfe::testing::copyExample("t5-truck", variant);
        std::string spec = readFile(variant / "spec.txt");
        const std::size_t line = spec.find("final gear ratio");
        const std::size_t start = spec.rfind('\n', line) + 1;
        spec.replace(start, spec.find(' ', start) - start, ratios[k]);
        writeFile(variant / "spec.txt", spec);
        ASSERT_EQ(runToolIn("hdfe-schedule", variant,
                            {"spec.txt", "urban_shift.txt", "highway_shift.txt"})
                      .status,
                  0);
        const testing::RunOutput report =
            runToolIn("hdfe-report", study,
                      {"spec.txt", "--vs", (variant / "spec.txt").string(), "--json",
                       (variant / "vs.json").string(), "-o", (variant / "vs.html").string()});
        ASSERT_EQ(report.status, 0) << report.err;
      }
      const nlohmann::json parts = nlohmann::json::parse(readFile(variant / "vs.json"))
                                       .at("comparison")
                                       .at("fuelDifference")
                                       .at(cycle);
      for (std::size_t column = 1; column < heads.size(); ++column) {
        std::string text = cells[row * heads.size() + column];
        text = text.substr(0, text.find_first_of("0123456789") + 5);  // the litres
        if (text.rfind("−", 0) == 0) text.replace(0, std::string("−").size(), "-");
        const double litres = std::stod(text);
        EXPECT_NEAR(litres, parts.at(jsonKeys.at(heads[column])).get<double>(), 0.0005 + 1e-12)
            << cycle << " " << label << " " << heads[column];
      }
    }
  }
}

// Stopped variants are told by their stop, not by each message: eight
// variants that overrun the engine at different seconds are one group, a
// variant that does not load is told by its message.
TEST(StudyReport, StoppedVariantsAreGroupedByTheirStop) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  const testing::RunOutput run = runToolIn(
      "hdfe-study", study,
      {"spec.txt", "--schedules", "files", "--vary", "final_ratio=6:9.5:0.5", "--vary",
       "engine_file=engine.txt,missing.txt", "-o", "study.csv", "--report", "study.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string stopped =
      between(readFile(study / "study.html"), "<table class=\"stopped\">", "</table>");
  const std::vector<std::string> cells = breakdownCells(stopped);
  ASSERT_EQ(cells.size(), 6u) << stopped;
  EXPECT_EQ(cells[0], "8");
  EXPECT_EQ(cells[1], "URBAN: engine overrun");
  EXPECT_EQ(cells[2].rfind("v01 URBAN second ", 0), 0u) << cells[2];
  EXPECT_EQ(cells[3], "8");
  EXPECT_EQ(cells[4], "Cannot open engine file [ missing.txt ]");
  EXPECT_EQ(cells[5], "v02");
}

// A vehicle that climbs 15 % in the table but cannot move off (the T5 made a
// T10): the page says why the two do not contradict each other.
TEST(StudyReport, StoppedVariantsGradeabilityIsExplained) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  std::string spec = readFile(study / "spec.txt");
  spec.replace(spec.find("\nT5 ") + 1, 3, "T10");
  hdfe::testing::writeFile(study / "spec.txt", spec);
  const testing::RunOutput run = runToolIn(
      "hdfe-study", study,
      {"spec.txt", "--vary", "final_ratio=4.875,6", "-o", "study.csv", "--report", "study.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = readFile(study / "study.html");
  const std::size_t table = page.find("<table class=\"stopped\">");
  const std::size_t note = page.find("<p class=\"note gradeability\">");
  ASSERT_NE(table, std::string::npos);
  ASSERT_NE(note, std::string::npos);
  EXPECT_LT(table, note);
  EXPECT_NE(page.find("moves off", note), std::string::npos);
}

}  // namespace
}  // namespace hdfe
