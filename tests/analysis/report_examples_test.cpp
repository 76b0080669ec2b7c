// On every example vehicle: each figure of the JSON is the very double behind
// hdfe's results file and prints as its field there; the CSV holds both traces
// completely, one row a second, readable back to the same doubles; the energy
// balance closes within its limit.

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/figures_json.h"
#include "analysis/html_report.h"
#include "analysis/trace_csv.h"
#include "analysis/vehicle_analysis.h"
#include "page/svg_plot.h"
#include "run/driver.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

using hdfe::testing::ScratchDir;
using hdfe::testing::split;

double number(const std::string& field) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  EXPECT_TRUE(error == std::errc() && end == field.data() + field.size()) << "[" << field << "]";
  return value;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ExampleReport : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    hdfe::testing::copyExample(GetParam(), scratch.path());
    const auto run = hdfe::testing::runHdfeIn(scratch.path(), {"spec.txt", "result"});
    ASSERT_EQ(run.status, 0) << run.err;
    results = split(hdfe::testing::readFile(scratch.path() / "result"), "\r\n");
    hdfe::testing::WorkingDirectory inside(scratch.path());
    analysis = analyseVehicle("spec.txt");
    // The doubles hdfe wrote, from a plain evaluation of its own.
    plain.settings.InputName = "spec.txt";
    std::istringstream in;
    std::ostringstream out, err;
    Console console{in, out, err};
    plainRun = evaluateVehicle(plain, console);
  }
  // Field `index` (from 0, tab-separated) of results line `line` (from 1).
  std::string resultField(std::size_t line, std::size_t index) const {
    return split(results.at(line - 1), "\t").at(index);
  }
  ScratchDir scratch;
  std::vector<std::string> results;
  VehicleAnalysis analysis;
  LoadedVehicle plain;
  Evaluation plainRun;
};

TEST_P(ExampleReport, JsonFiguresAreTheDoublesOfTheResultsFile) {
  const nlohmann::json doc = nlohmann::json::parse(figuresJson(analysis));
  const nlohmann::json& f = doc.at("figures");
  const DerivedFigures d =
      deriveFigures(plainRun.urbanFigures, plainRun.midTownFigures, plainRun.highwayFigures,
                    plain.settings.Kf1, plain.settings.Kf2, plain.vehicle.HighwayRatio);
  const struct {
    const char* span;
    const char* name;
    double expected;
    std::size_t line;
    std::size_t field;
  } cases[] = {
      {"URBAN", "FuelEconomy", plainRun.urbanFigures.FuelEconomy, 16, 2},
      {"URBAN", "AveSpeed", plainRun.urbanFigures.AveSpeed, 16, 4},
      {"URBAN", "Transient", d.UrbanTransient, 17, 2},
      {"URBAN", "Kf", d.UrbanKf, 18, 2},
      {"URBAN", "Kf1", plain.settings.Kf1, 18, 4},
      {"HIGHWAY", "FuelEconomy", plainRun.highwayFigures.FuelEconomy, 21, 2},
      {"HIGHWAY", "AveSpeed", plainRun.highwayFigures.AveSpeed, 21, 4},
      {"HIGHWAY", "Kf", d.HighwayKf, 22, 2},
      {"HIGHWAY", "Kf2", plain.settings.Kf2, 22, 4},
      {"AVERAGE", "FuelEconomy", d.AverageFC, 25, 2},
      {"AVERAGE", "HighwayRatio", plain.vehicle.HighwayRatio, 25, 4},
      {"MID-TOWN", "FuelEconomy", plainRun.midTownFigures.FuelEconomy, 28, 2},
      {"MID-TOWN", "AveSpeed", plainRun.midTownFigures.AveSpeed, 28, 4},
      {"MID-TOWN", "Transient", d.MidTownTransient, 29, 2},
      {"MID-TOWN", "Kf", d.MidTownKf, 30, 2},
  };
  for (const auto& c : cases) {
    const nlohmann::json& figure = f.at(c.span).at(c.name);
    EXPECT_TRUE(sameBits(figure.at("value").get<double>(), c.expected))
        << c.span << " " << c.name << ": " << figure.at("value") << " against " << c.expected;
    EXPECT_EQ(figure.at("text").get<std::string>(), resultField(c.line, c.field))
        << c.span << " " << c.name;
  }
  EXPECT_EQ(doc.at("inputs").size(), 9u);
  EXPECT_EQ(doc.at("urbanTable").at("sha256").get<std::string>().size(), 64u);
}

TEST_P(ExampleReport, CsvHoldsBothTracesSecondBySecond) {
  std::ostringstream out;
  writeTraceCsv(out, analysis);
  const std::vector<std::string> lines = split(out.str(), "\n");
  ASSERT_EQ(lines.size(), 1u + 1830u + 3120u + 1u);  // header, rows, nothing after the last end
  EXPECT_EQ(lines.back(), "");
  const std::vector<std::string> header = split(lines[0], ",");
  ASSERT_EQ(header.size(), 14u);
  double lastFuel = 0.0;
  for (std::size_t row = 1; row <= 1830 + 3120; ++row) {
    const std::vector<std::string> fields = split(lines[row], ",");
    ASSERT_EQ(fields.size(), 14u) << "row " << row;
    const bool urban = row <= 1830;
    const std::int32_t t = static_cast<std::int32_t>(urban ? row : row - 1830);
    const ModeTrace& trace = urban ? plainRun.urban.trace : plainRun.highway.trace;
    ASSERT_EQ(fields[0], urban ? "URBAN" : "HIGHWAY");
    ASSERT_EQ(fields[1], std::to_string(t));
    ASSERT_TRUE(sameBits(number(fields[3]), trace.Vreal[t])) << "row " << row;
    ASSERT_EQ(fields[5], std::to_string(trace.Shift[t])) << "row " << row;
    ASSERT_TRUE(sameBits(number(fields[6]), trace.Ne[t])) << "row " << row;
    ASSERT_TRUE(sameBits(number(fields[10]), trace.FC[t])) << "row " << row;
    ASSERT_EQ(fields[11], trace.Ne[t] > 0.0 ? "1" : "0");
    for (const std::size_t numeric : {2, 4, 7, 8, 9, 12, 13}) number(fields[numeric]);
    lastFuel = number(fields[13]);
  }
  EXPECT_NEAR(lastFuel, analysis.highwayAudit.fuel, 1e-9);
}

TEST_P(ExampleReport, EnergyBalanceCloses) {
  for (const EnergyAudit* audit : {&analysis.urbanAudit, &analysis.highwayAudit}) {
    EXPECT_LT(std::abs(audit->closurePercent), kClosureLimitPercent);
    EXPECT_GT(audit->enginePositiveWork, 0.0);
    // Fuel and work are the same quantities the figures come from.
    EXPECT_NEAR(audit->fuel, audit->drivingFuel + audit->noLoadFuel, 1e-12);
  }
  EXPECT_NEAR(analysis.urbanAudit.distance / analysis.urbanAudit.fuel,
              plainRun.urbanFigures.FuelEconomy / (plain.gearbox.Kind == 1 ? 0.91 : 1.0), 1e-9);
}

// The text of the SVG element that starts with `start`, up to its end.
std::string svgOf(const std::string& html, const std::string& start) {
  const std::size_t at = html.find(start);
  if (at == std::string::npos) return {};
  return html.substr(at, html.find("</svg>", at) - at);
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The gear has a panel of its own, ticked at every gear, under an engine
// speed plot that shows no gear; the fuel map is coloured by specific fuel
// consumption with a scale that follows the fuel density.
TEST_P(ExampleReport, GearPanelAndSpecificConsumptionMap) {
  const std::string html = htmlReport(ReportVehicle{analysis, "spec.txt", {}});
  const std::int32_t gears = analysis.vehicle.loaded.gearbox.GearCount;
  for (const std::string cycle : {"URBAN", "HIGHWAY"}) {
    const std::string engine =
        svgOf(html, "<svg class=\"plot\" data-plot=\"" + cycle + "-engine\"");
    const std::string gear = svgOf(html, "<svg class=\"plot\" data-plot=\"" + cycle + "-gear\"");
    ASSERT_FALSE(engine.empty() || gear.empty()) << cycle;
    EXPECT_EQ(engine.find("data-series=\"gear"), std::string::npos) << cycle;
    EXPECT_EQ(engine.find("data-y2="), std::string::npos) << cycle;  // no second axis
    EXPECT_EQ(count(gear, "data-series="), 1u) << cycle;
    EXPECT_NE(gear.find("data-series=\"gear\" data-points=\"" +
                        std::to_string(cycle == "URBAN" ? 1830 : 3120) + "\""),
              std::string::npos);
    // One left tick per gear, 0 to the highest, and one grid line each.
    EXPECT_EQ(count(gear, "<text class=\"tick\" text-anchor=\"end\""),
              static_cast<std::size_t>(gears) + 1)
        << cycle;
    for (std::int32_t g = 0; g <= gears; ++g) {
      EXPECT_NE(gear.find(">" + std::to_string(g) + "</text>"), std::string::npos) << g;
    }
    // Gear and engine speed are drawn in different colours.
    EXPECT_EQ(engine.find("#2a9d4b"), std::string::npos);
    EXPECT_NE(gear.find("stroke=\"#2a9d4b\""), std::string::npos);
  }
  const auto scale = [&](double density) {
    ReportOptions options;
    options.fuelDensity = density;
    const std::string page = htmlReport(ReportVehicle{analysis, "spec.txt", {}}, options);
    const std::string bar = svgOf(page, "<svg class=\"colorbar\" data-colorbar=\"fuel-map\"");
    EXPECT_NE(
        bar.find("specific fuel consumption [g/kWh], fuel density " + fixed(density, 3) + " kg/l"),
        std::string::npos);
    EXPECT_GT(count(svgOf(page, "data-plot=\"fuel-map\""), "<rect x="), 500u);
    const std::size_t at = bar.find("data-range=\"") + 12;
    return std::stod(bar.substr(at, bar.find('"', at) - at));
  };
  // Diesel engines of this size are at their best around 190-230 g/kWh.
  const double best = scale(kDefaultFuelDensity);
  EXPECT_GE(best, 170.0);
  EXPECT_LE(best, 260.0);
  const double lighter = scale(kDefaultFuelDensity / 2);
  EXPECT_NEAR(lighter, best / 2, 10.0);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleReport,
                         ::testing::Values("t5-truck", "tt2-tractor", "br4-city-bus"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace hdfe
