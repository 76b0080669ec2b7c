// Runs that stop and the advice the tools give about them: a stopped run is
// a result to look at, and every command a tool suggests runs as printed
// from the folder it was printed in.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::RunOutput;
using hdfe::testing::ScratchDir;

RunOutput runIn(const fs::path& folder, const std::string& tool, const std::string& args) {
  return hdfe::testing::runShellIn(folder, hdfe::testing::quotedTool(tool) + " " + args);
}

// The T5 truck with its category line changed to T10: gear 1 cannot move
// the heavier truck off at URBAN second 26, where the run stops.
void makeT10(const fs::path& folder) {
  fs::create_directories(folder);
  hdfe::testing::copyExample("t5-truck", folder);
  std::string spec = readFile(folder / "spec.txt");
  spec.replace(spec.find("\nT5 "), 4, "\nT10");
  hdfe::testing::writeFile(folder / "spec.txt", spec);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(StoppedRun, ReportWritesTheStopFirstThenTheRunUpToIt) {
  ScratchDir scratch;
  makeT10(scratch.path() / "t10");
  const RunOutput run =
      runIn(scratch.path(), "hdfe-report", "t10/spec.txt --json f.json --csv t.csv");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.err.find("hdfe-report: the run stops at URBAN second 26; wrote the stop and the run "
                   "up to it, and no figures"),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("wrote t10_report.html"), std::string::npos) << run.out;

  // The page: the stop first, with its numbers and cause; URBAN up to it,
  // HIGHWAY never driven.
  const std::string html = readFile(scratch.path() / "t10_report.html");
  const std::size_t stop = html.find("<h2>The run stops</h2>");
  EXPECT_EQ(stop, html.find("<h2>"));
  EXPECT_LT(stop, html.find("<h2>1. Figures</h2>"));
  for (const char* part :
       {"<td class=\"l\">URBAN</td><td>26</td><td>1</td><td>4.19</td><td>0.00</td>",
        "the gear's minimum speed 1080 rpm", "<b>Likely cause:</b> The gear's minimum speed rule",
        "category T10, test weight 13919.5 kg", "data-plot=\"URBAN-speed\"",
        "data-series=\"stop: target and reached\"", "data-cycle=\"HIGHWAY\">Not driven"}) {
    EXPECT_NE(html.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(html.find("data-plot=\"HIGHWAY-speed\""), std::string::npos);

  const nlohmann::ordered_json doc =
      nlohmann::ordered_json::parse(readFile(scratch.path() / "f.json"));
  const nlohmann::ordered_json& s = doc.at("stop");
  EXPECT_EQ(doc.begin().key(), "tool");
  EXPECT_EQ(std::next(doc.begin(), 2).key(), "stop");
  EXPECT_EQ(s.at("cycle"), "URBAN");
  EXPECT_EQ(s.at("second"), 26);
  EXPECT_EQ(s.at("gear"), 1);
  EXPECT_EQ(s.at("limit_rpm"), 1080.0);
  EXPECT_GT(s.at("Tneeded_Nm").get<double>(), s.at("Tfull_Nm").get<double>());
  EXPECT_NE(s.at("cause").get<std::string>().find("the engine lacks torque for this mass"),
            std::string::npos);
  EXPECT_TRUE(doc.at("figures").is_null());
  EXPECT_EQ(doc.at("energyAudit").at("URBAN").at("Seconds"), 25);
  EXPECT_EQ(doc.at("energyAudit").at("HIGHWAY").at("Seconds"), 0);

  // The CSV: seconds 1 to 25 of URBAN, the idle stop applied up to the stop.
  const std::vector<std::string> rows = linesOf(readFile(scratch.path() / "t.csv"));
  ASSERT_EQ(rows.size(), 26u);
  for (std::size_t k = 1; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k].rfind("URBAN," + std::to_string(k) + ",", 0), 0u) << rows[k];
  }

  // A comparison needs both runs whole, and points at the report that shows
  // this one.
  const RunOutput compared = runIn(scratch.path(), "hdfe-report", "t10/spec.txt --vs t10/spec.txt");
  EXPECT_EQ(compared.status, 1);
  EXPECT_NE(compared.err.find("a comparison needs both runs complete, and hdfe-report t10/spec.txt "
                              "alone shows this one up to its stop; no file written"),
            std::string::npos)
      << compared.err;
  EXPECT_FALSE(fs::exists(scratch.path() / "t10_vs_t10_report.html"));
}

// hdfe-schedule on the T10: every line names the tool and ends in LF; it
// says where the rule could not go on, why, and what to change.
TEST(StoppedRun, ScheduleToolSaysWhatItCouldNotFollowAndWhatToChange) {
  ScratchDir scratch;
  makeT10(scratch.path() / "t10");
  const RunOutput run = runIn(scratch.path(), "hdfe-schedule", "t10/spec.txt u.txt h.txt");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
  const std::vector<std::string> lines = linesOf(run.err);
  ASSERT_EQ(lines.size(), 3u) << run.err;
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("hdfe-schedule: ", 0), 0u) << line;
  EXPECT_EQ(lines[0].rfind("hdfe-schedule: cannot make the URBAN schedule: no gear runs second 26; "
                           "the rule's choice stops there: engine speed under the gear's minimum "
                           "in gear 1",
                           0),
            0u)
      << lines[0];
  EXPECT_NE(lines[1].find("likely cause: the gear's minimum speed rule"), std::string::npos);
  EXPECT_NE(lines[1].find("Change the final ratio (4.875"), std::string::npos);
  EXPECT_EQ(lines[2], "hdfe-schedule: stopped; no schedule file written");
  EXPECT_FALSE(fs::exists(scratch.path() / "u.txt"));
}

// Schedules left from another final ratio, checked from the parent folder of
// a vehicle whose folder name needs quoting: the advice, pasted where the
// check ran, rewrites the vehicle's own schedules, and the check then finds
// them fitting.
TEST(Advice, StaleScheduleCommandRunsAsPrintedFromTheParentFolder) {
  ScratchDir scratch;
  const fs::path vehicle = scratch.path() / "old truck";
  fs::create_directories(vehicle);
  hdfe::testing::copyExample("t5-truck", vehicle);
  std::string spec = readFile(vehicle / "spec.txt");
  spec.replace(spec.find("4.875 "), 6, "6.5   ");
  hdfe::testing::writeFile(vehicle / "spec.txt", spec);
  const std::string stale = readFile(vehicle / "urban_shift.txt");

  RunOutput run = runIn(scratch.path(), "hdfe-check", "'old truck/spec.txt'");
  EXPECT_EQ(run.status, 1);
  const std::string advice = "regenerate the schedules: ";
  const std::size_t at = run.out.find(advice + "hdfe-schedule ");
  ASSERT_NE(at, std::string::npos) << run.out;
  const std::string command =
      run.out.substr(at + advice.size(), run.out.find('\n', at) - at - advice.size());
  EXPECT_EQ(command,
            "hdfe-schedule 'old truck/spec.txt' 'old truck/urban_shift.txt' "
            "'old truck/highway_shift.txt'");

  run = hdfe::testing::runShellIn(scratch.path(),
                                  hdfe::testing::quotedTool("hdfe-schedule") +
                                      command.substr(std::string("hdfe-schedule").size()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(readFile(vehicle / "urban_shift.txt"), stale);
  EXPECT_FALSE(fs::exists(scratch.path() / "urban_shift.txt"));
  run = runIn(scratch.path(), "hdfe-check", "'old truck/spec.txt'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find("no longer fit"), std::string::npos) << run.out;
}

// Reports of many vehicles kept one a folder under the name spec.txt, made
// in one folder, keep apart: each page is named after its vehicle's folder.
TEST(Advice, ReportPagesAreNamedAfterTheVehiclesFolders) {
  ScratchDir scratch;
  for (const char* name : {"t5", "br4"}) {
    fs::create_directories(scratch.path() / name);
    hdfe::testing::copyExample(name == std::string("t5") ? "t5-truck" : "br4-city-bus",
                               scratch.path() / name);
    ASSERT_EQ(runIn(scratch.path(), "hdfe-report", std::string(name) + "/spec.txt").status, 0);
  }
  ASSERT_EQ(runIn(scratch.path(), "hdfe-report", "t5/spec.txt --vs br4/spec.txt").status, 0);
  for (const char* page : {"t5_report.html", "br4_report.html", "t5_vs_br4_report.html"}) {
    EXPECT_TRUE(fs::exists(scratch.path() / page)) << page;
  }
  EXPECT_FALSE(fs::exists(scratch.path() / "spec_report.html"));
}

}  // namespace
}  // namespace hdfe
