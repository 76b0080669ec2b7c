// The units engineers quote beside km/l: every tool gives l/100 km and CO2 as
// one division of the very km/l it gives, CO2 with the factor stated.

#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace hdfe {
namespace {

using hdfe::testing::copyExample;
using hdfe::testing::readFile;
using hdfe::testing::runToolIn;
using hdfe::testing::ScratchDir;
using hdfe::testing::split;

// Reads the whole text as a double and fails the test if from_chars reports an error or stops
// before the end, so a cell like "12.5x" is caught; on failure from_chars leaves value untouched
// and 0.0 is returned.
double numberOf(const std::string& text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
  return value;
}

// The headline km/l of each span and the columns that convert it.
struct Conversion {
  // Name of the column holding the span's headline km/l, which is the divisor for both
  // conversions.
  std::string kmPerL;
  // Prefix of the converted columns: "urban" gives "urban_l_per_100km" and "urban_co2_g_per_km".
  std::string span;
};
const std::vector<Conversion> kSpans = {
    {"urban_km_per_l", "urban"},
    {"midtown_km_per_l", "midtown"},
    {"highway_km_per_l", "highway"},
    {"average_km_per_l", "average"},
};

// Equality is exact, not near: each converted value must equal one division of the very km/l
// shown, e.g. 4 km/l gives 100/4 = 25 l/100 km and, at factor 2580, 2580/4 = 645 g/km.
void expectConverted(const std::map<std::string, double>& row, double co2Factor,
                     const std::string& where) {
  for (const Conversion& c : kSpans) {
    const double kmPerL = row.at(c.kmPerL);
    EXPECT_EQ(row.at(c.span + "_l_per_100km"), 100.0 / kmPerL) << where << " " << c.span;
    EXPECT_EQ(row.at(c.span + "_co2_g_per_km"), co2Factor / kmPerL) << where << " " << c.span;
  }
}

TEST(Units, StudyTableAndReportJsonConvertTheirOwnKmPerLitre) {
  ScratchDir dir;
  copyExample("t5-truck", dir.path());
  // The 2580 pass passes no --co2-factor yet expects 2580 in every result, so it checks the
  // default; the 2640 pass states the factor explicitly.
  for (const double factor : {2580.0, 2640.0}) {
    const std::string stated = std::to_string(static_cast<int>(factor));
    std::vector<std::string> args = {
        "spec.txt", "--vary", "final_ratio=4.5,4.875", "-o", "study.csv", "--jobs", "1"};
    if (factor != 2580.0) args.insert(args.end(), {"--co2-factor", stated});
    ASSERT_EQ(runToolIn("hdfe-study", dir.path(), args).status, 0);
    // Rows are split on CRLF; the empty piece after the last row is skipped below.
    const std::vector<std::string> lines = split(readFile(dir.path() / "study.csv"), "\r\n");
    const std::vector<std::string> header = split(lines.at(0), ",");
    std::size_t rows = 0;
    for (std::size_t k = 1; k < lines.size(); ++k) {
      if (lines[k].empty()) continue;
      const std::vector<std::string> cells = split(lines[k], ",");
      std::map<std::string, double> row;
      for (std::size_t c = 0; c < header.size(); ++c) {
        // Only the km/l and converted columns are parsed, so numberOf never sees the non-numeric
        // cells.
        if (header[c].find("km_per_l") != std::string::npos ||
            header[c].find("_l_per_100km") != std::string::npos ||
            header[c].find("_co2_g_per_km") != std::string::npos) {
          row[header[c]] = numberOf(cells.at(c));
        }
      }
      expectConverted(row, factor, "hdfe-study row " + std::to_string(k));
      ++rows;
    }
    // One row for each --vary value, 4.5 and 4.875.
    EXPECT_EQ(rows, 2u);

    std::vector<std::string> report = {"spec.txt", "-o", "r.html", "--json", "r.json"};
    if (factor != 2580.0) report.insert(report.end(), {"--co2-factor", stated});
    const hdfe::testing::RunOutput run = runToolIn("hdfe-report", dir.path(), report);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("CO2 at " + stated + " g/l"), std::string::npos) << run.out;
    const nlohmann::json json = nlohmann::json::parse(readFile(dir.path() / "r.json"));
    std::map<std::string, double> figures;
    // Entries that carry a "column" name are keyed like the CSV header, so expectConverted checks
    // the JSON with the same names.
    for (const auto& [span, entries] : json.at("figures").items()) {
      for (const auto& [key, entry] : entries.items()) {
        if (entry.contains("column")) figures[entry.at("column")] = entry.at("value");
        if (key == "Co2GramsPerKm") {
          EXPECT_EQ(entry.at("factor_g_per_l"), factor);
        }
      }
    }
    expectConverted(figures, factor, "hdfe-report --json");
  }
}

// A factor of 0 must make both tools exit with status 1, name the option on stderr and leave no
// output file "x".
TEST(Units, FactorOutsideItsRangeIsRefused) {
  ScratchDir dir;
  copyExample("t5-truck", dir.path());
  for (const std::string tool : {"hdfe-report", "hdfe-study"}) {
    const hdfe::testing::RunOutput run =
        runToolIn(tool, dir.path(), {"spec.txt", "--co2-factor", "0", "-o", "x"});
    EXPECT_EQ(run.status, 1) << tool;
    EXPECT_NE(run.err.find("--co2-factor"), std::string::npos) << tool << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x")) << tool;
  }
}

}  // namespace
}  // namespace hdfe
