// The hdfe-report executable end to end: what it writes and prints, and that a
// stopped run or a refused output name writes nothing and keeps earlier files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::ScratchDir;

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

ToolRun runReport(const fs::path& folder, const std::string& args) {
  const std::string command = "cd '" + folder.string() + "' && '" HDFE_BINARY_DIR "/hdfe-report' " +
                              args + " >stdout.txt 2>stderr.txt";
  const int raw = std::system(command.c_str());
  ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(folder / "stdout.txt"),
              readFile(folder / "stderr.txt")};
  fs::remove(folder / "stdout.txt");
  fs::remove(folder / "stderr.txt");
  return run;
}

TEST(HdfeReport, WritesTheReportJsonAndCsvAndPrintsTheFigures) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  const ToolRun run = runReport(scratch.path(), "spec.txt --json f.json --csv t.csv");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* row : {"URBAN      │    9.2052", "HIGHWAY    │    7.6601",
                          "AVERAGE    │         – │         – │    8.4444",
                          "wrote spec_report.html", "wrote f.json", "wrote t.csv"}) {
    EXPECT_NE(run.out.find(row), std::string::npos) << row << " not in\n" << run.out;
  }
  const std::string html = readFile(scratch.path() / "spec_report.html");
  EXPECT_LT(html.size(), 3u * 1024u * 1024u);
  // Self-contained: nothing is fetched from anywhere.
  for (const char* external : {"src=", "href=", "@import", "url(http"}) {
    EXPECT_EQ(html.find(external), std::string::npos) << external;
  }
  EXPECT_FALSE(fs::exists(scratch.path() / "result"));  // no official file
}

// A variant of the T5 truck with more air drag and no idle stop: the comparison
// blames air drag on both cycles and idling on URBAN, and its parts add up.
TEST(HdfeReport, ComparisonExplainsTheFuelDifference) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  std::string variant = readFile(scratch.path() / "spec.txt");
  variant.replace(variant.find("0.0287 "), 7, "0.0345 ");
  variant.replace(variant.find("\n1                  idle stop"), 2, "\n0");
  scratch.write("variant.txt", variant);
  const ToolRun run =
      runReport(scratch.path(), "spec.txt --vs variant.txt -o c.html --json c.json");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("B variant.txt"), std::string::npos) << run.out;
  const nlohmann::json doc = nlohmann::json::parse(readFile(scratch.path() / "c.json"));
  const nlohmann::json& comparison = doc.at("comparison");
  EXPECT_LT(comparison.at("figures").at("AVERAGE").at("FuelEconomy").at("value").get<double>(),
            doc.at("figures").at("AVERAGE").at("FuelEconomy").at("value").get<double>());
  for (const char* cycle : {"URBAN", "HIGHWAY"}) {
    const nlohmann::json& parts = comparison.at("fuelDifference").at(cycle);
    double sum = 0.0;
    for (const auto& [name, litres] : parts.items()) {
      if (name != "Total_l") sum += litres.get<double>();
    }
    const double total = parts.at("Total_l").get<double>();
    EXPECT_GT(total, 0.0) << cycle;
    EXPECT_NEAR(sum, total, 1e-12) << cycle;
    EXPECT_GT(parts.at("Air_l").get<double>(), 0.05) << cycle;  // litres
  }
  EXPECT_GT(comparison.at("fuelDifference").at("URBAN").at("IdlingAndIdleStop_l").get<double>(),
            0.0);
  const std::string html = readFile(scratch.path() / "c.html");
  EXPECT_NE(html.find("Why the fuel differs"), std::string::npos);
}

TEST(HdfeReport, StoppedOrRefusedRunsWriteNothingAndKeepEarlierFiles) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  const std::string spec = readFile(scratch.path() / "spec.txt");
  scratch.write("report.html", "earlier report");
  scratch.write("broken.txt", "'x'\nT5\nmissing_engine.txt\n");
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"broken.txt -o report.html --json f.json", "broken.txt"},
      {"spec.txt -o spec.txt", "refusing to write spec.txt"},
      {"spec.txt -o report.html --json engine.txt", "refusing to write engine.txt"},
      {"spec.txt -o report.html --csv report.html", "twice"},
      {"spec.txt --bogus", "bogus"},
  };
  for (const auto& c : cases) {
    const ToolRun run = runReport(scratch.path(), c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
    EXPECT_EQ(readFile(scratch.path() / "report.html"), "earlier report") << c.args;
    EXPECT_EQ(readFile(scratch.path() / "spec.txt"), spec) << c.args;
    EXPECT_FALSE(fs::exists(scratch.path() / "f.json")) << c.args;
  }
  for (const auto& entry : fs::directory_iterator(scratch.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
  }
}

}  // namespace
}  // namespace hdfe
