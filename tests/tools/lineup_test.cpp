// hdfe-report's line-up: five vehicles of three categories with the user's
// targets and shipments; the shipment-weighted harmonic means, margins and
// pulls against a hand calculation, and the line-up files' refusals.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace hdfe {
namespace {

using hdfe::testing::copyExample;
using hdfe::testing::readFile;
using hdfe::testing::RunOutput;
using hdfe::testing::runToolIn;
using hdfe::testing::ScratchDir;
using hdfe::testing::writeFile;

// Five vehicles in five folders: the three examples, the T5 truck with a
// shorter final ratio and the BR4 bus with more air drag.
void makeFleet(const ScratchDir& dir) {
  for (const char* name : {"t5-truck", "tt2-tractor", "br4-city-bus"}) {
    copyExample(name, dir.path() / name);
  }
  copyExample("t5-truck", dir.path() / "t5-short");
  copyExample("br4-city-bus", dir.path() / "br4-draggy");
  // replaceLine overwrites the first field of the 1-based line `number` and keeps the rest of the
  // line from its first space or tab. For example, "x\trest" with first "4.3" becomes "4.3\trest".
  // A line too short to have that field, or one with no space or tab, makes at() or substr() throw
  // std::out_of_range, which fails the test.
  const auto replaceLine = [](const std::filesystem::path& file, std::size_t number,
                              const std::string& first) {
    std::vector<std::string> lines = hdfe::testing::split(readFile(file), "\r\n");
    std::string& line = lines.at(number - 1);
    line = first + line.substr(line.find_first_of(" \t"));
    std::string text;
    // Rejoins the lines with CRLF between them and none after the last, so the file keeps whatever
    // split() returned.
    for (std::size_t k = 0; k < lines.size(); ++k) text += (k > 0 ? "\r\n" : "") + lines[k];
    writeFile(file, text);
  };
  // These are the only edits, so each variant keeps its original's category: t5-short is counted
  // as T5 and br4-draggy as BR4 in the expectations below.
  replaceLine(dir.path() / "t5-short" / "spec.txt", 5, "4.3");
  replaceLine(dir.path() / "br4-draggy" / "spec.txt", 10, "0.0345");
}

// Shipment-weighted harmonic mean: total shipments divided by the sum of shipments per km/l. For
// x={8,4} and n={1,1}, that is 2/(0.125+0.25)=5.333. Empty input gives 0/0, a NaN. n is indexed
// without a check, so it must be at least as long as x.
double mean(const std::vector<double>& x, const std::vector<double>& n) {
  double shipments = 0.0;
  double litres = 0.0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    shipments += n[k];
    litres += n[k] / x[k];
  }
  return shipments / litres;
}

TEST(Lineup, HarmonicMeansMarginsAndPullsAgreeWithAHandCalculation) {
  ScratchDir dir;
  makeFleet(dir);
  std::filesystem::create_directories(dir.path() / "fleet");
  // Lineup paths are relative to the lineup file's folder, and the JSON keys join them to that
  // folder, as in "fleet/../t5-truck/spec.txt" below.
  writeFile(dir.path() / "fleet" / "lineup.csv",
            "specification,shipments\r\n../t5-truck/spec.txt,120\r\n../tt2-tractor/spec.txt,30\r\n"
            "../br4-city-bus/spec.txt,50\r\n../t5-short/spec.txt,80\r\n"
            "../br4-draggy/spec.txt,25\r\n");
  // "tt2" is lower case here but is expected as "TT2" below, so target codes must match their
  // category whatever their case.
  writeFile(dir.path() / "targets.csv",
            "category,target_km_per_l\r\nT5,7.2\r\ntt2,2.4\r\nBR4,4.2\r\n");
  const RunOutput run = runToolIn("hdfe-report", dir.path(),
                                  {"--lineup", "fleet/lineup.csv", "--targets", "targets.csv", "-o",
                                   "lineup.html", "--json", "lineup.json"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const nlohmann::json doc = nlohmann::json::parse(readFile(dir.path() / "lineup.json"));
  ASSERT_EQ(doc.at("vehicles").size(), 5u);
  std::map<std::string, double> average;
  for (const nlohmann::json& v : doc.at("vehicles")) {
    // A vehicle that is not complete would have no average_km_per_l to check against.
    ASSERT_TRUE(v.at("complete").get<bool>()) << v.at("specification");
    average[v.at("specification").get<std::string>()] =
        v.at("figures").at("average_km_per_l").get<double>();
  }
  const double t5 = average.at("fleet/../t5-truck/spec.txt");
  const double t5Short = average.at("fleet/../t5-short/spec.txt");
  const double tt2 = average.at("fleet/../tt2-tractor/spec.txt");
  const double br4 = average.at("fleet/../br4-city-bus/spec.txt");
  const double br4Draggy = average.at("fleet/../br4-draggy/spec.txt");
  // The examples' own AVERAGE, as the README lists them.
  EXPECT_NEAR(t5, 7.3598, 5e-5);
  EXPECT_NEAR(tt2, 2.3723, 5e-5);
  EXPECT_NEAR(br4, 4.3267, 5e-5);
  // The shorter ratio only has to change the figure; the extra drag has to lower it.
  EXPECT_NE(t5Short, t5);
  EXPECT_LT(br4Draggy, br4);
  // By hand: categories in order of first appearance.
  const struct {
    const char* category;
    double mean, target;
  } expected[] = {{"T5", mean({t5, t5Short}, {120, 80}), 7.2},
                  {"TT2", mean({tt2}, {30}), 2.4},
                  {"BR4", mean({br4, br4Draggy}, {50, 25}), 4.2}};
  // The categories are expected in order of first appearance. That is T5, TT2, BR4, even though
  // t5-short comes fourth in the lineup.
  ASSERT_EQ(doc.at("categories").size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const nlohmann::json& c = doc.at("categories")[k];
    EXPECT_EQ(c.at("category"), expected[k].category);
    // EXPECT_EQ on doubles is exact, so the tool's mean must round bit for bit like mean() here.
    EXPECT_EQ(c.at("weighted_harmonic_mean_km_per_l").get<double>(), expected[k].mean);
    EXPECT_EQ(c.at("margin_km_per_l").get<double>(), expected[k].mean - expected[k].target);
  }
  // Each T5 pulls the category down by the mean without it minus the mean.
  const nlohmann::json& first = doc.at("vehicles")[0];
  // Vehicle 0 is the lineup's first row, t5-truck, and its margin is measured against the T5
  // target of 7.2.
  EXPECT_EQ(first.at("margin_km_per_l").get<double>(), t5 - 7.2);
  // Without t5-truck, T5 holds only t5-short, so the mean without it is t5Short itself.
  EXPECT_EQ(first.at("pull_km_per_l").get<double>(), mean({t5Short}, {80}) - expected[0].mean);
  // TT2 has a single vehicle, so there is no mean without it to pull against.
  EXPECT_TRUE(doc.at("vehicles")[1].at("pull_km_per_l").is_null());  // alone in TT2
  // The page and the console carry the same.
  const std::string page = readFile(dir.path() / "lineup.html");
  EXPECT_NE(page.find("lineup-average_km_per_l"), std::string::npos);
  EXPECT_NE(page.find("final_ratio"), std::string::npos);  // an input that differs
  EXPECT_NE(run.out.find("T5: shipment-weighted harmonic mean"), std::string::npos) << run.out;
}

TEST(Lineup, RefusedLineupsNameFileLineAndColumnAndWriteNothing) {
  ScratchDir dir;
  makeFleet(dir);
  writeFile(dir.path() / "earlier.html", "kept");
  struct Case {
    std::string lineup;
    std::string targets;
    std::string said;
  };
  // Columns are 1-based. "-4" sits at column 19 because "t5-truck/spec.txt" takes 17 characters
  // and the comma takes one. In "T5,0" the value starts at column 4.
  const std::vector<Case> cases = {
      {"specification,shipments\nt5-truck/spec.txt,-4\n", "", "lineup.csv:2:19: shipments -4"},
      {"specification,shipments\nt5-truck/spec.txt,many\n", "", "lineup.csv:2:19: shipments"},
      {"spec,shipments\n", "", "lineup.csv:1:1: unknown column 'spec'"},
      {"specification\nt5-truck/spec.txt\n", "category,target_km_per_l\nT99,3\n",
       "targets.csv:2:1: 'T99' is no category code"},
      {"specification\nt5-truck/spec.txt\n", "category,target_km_per_l\nT5,0\n",
       "targets.csv:2:4: target_km_per_l 0 is not above 0"},
      {"specification\nt5-truck/spec.txt\n", "category,target_km_per_l\nT5,7\nt5,8\n",
       "targets.csv:3:1: a second target for T5"},
      {"specification\nnowhere/spec.txt\n", "", "nowhere/spec.txt"},
      // Texts quoted from the file are decoded from Shift_JIS, control
      // bytes escaped, as every message of the tools.
      {"specification,\x8e\xd4\x1b\nx\n", "", "unknown column '\xe8\xbb\x8a\\x1B'"},
      {"specification,specification\x01\nx,y\n", "",
       "lineup.csv:1:15: unknown column 'specification\\x01'"},
      {"specification,shipments,shipments\n", "", "lineup.csv:1:25: column 'shipments' twice"},
      {"specification\nnowhere\x1b/spec.txt\n", "", "nowhere\\x1B/spec.txt"},
  };
  for (const Case& c : cases) {
    writeFile(dir.path() / "lineup.csv", c.lineup);
    std::vector<std::string> args = {"--lineup", "lineup.csv", "-o", "earlier.html"};
    // A targets.csv left by an earlier case stays on disk, but it is passed only when this case
    // supplies its own.
    if (!c.targets.empty()) {
      writeFile(dir.path() / "targets.csv", c.targets);
      args.insert(args.end(), {"--targets", "targets.csv"});
    }
    const RunOutput run = runToolIn("hdfe-report", dir.path(), args);
    // Status 1 is the refusal; the expected text is the only hint printed if the status is wrong.
    EXPECT_EQ(run.status, 1) << c.said;
    EXPECT_NE((run.err + run.out).find(c.said), std::string::npos) << run.err << run.out;
    // earlier.html is an existing -o target, so a refused run must leave its old contents
    // untouched.
    EXPECT_EQ(readFile(dir.path() / "earlier.html"), "kept") << c.said;
  }
}

// Vehicles named as arguments carry no shipments. The categories are still listed, but each
// weighted mean is null.
TEST(Lineup, VehiclesNamedOnTheCommandLineMakeALineupWithoutMeans) {
  ScratchDir dir;
  makeFleet(dir);
  const RunOutput run = runToolIn("hdfe-report", dir.path(),
                                  {"t5-truck/spec.txt", "tt2-tractor/spec.txt",
                                   "br4-city-bus/spec.txt", "--json", "l.json", "-o", "l.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(readFile(dir.path() / "l.json"));
  EXPECT_EQ(doc.at("vehicles").size(), 3u);
  for (const nlohmann::json& c : doc.at("categories")) {
    EXPECT_TRUE(c.at("weighted_harmonic_mean_km_per_l").is_null());
  }
}

}  // namespace
}  // namespace hdfe
