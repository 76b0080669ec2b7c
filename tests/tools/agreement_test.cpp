// The tools agree, through their executables: for each example and weakened
// variants of it, hdfe-study's table, hdfe-report's JSON and hdfe-check's JSON
// give the same counts of seconds behind the target, with the lack-of-torque
// caution and outside the measured map, and agree on whether the run stops.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::ScratchDir;
using hdfe::testing::split;
using hdfe::testing::writeFile;

// The six counts under the study table's column names.
const std::vector<std::string> kCountColumns = {
    "urban_behind_target_s",    "highway_behind_target_s", "urban_lack_of_torque_s",
    "highway_lack_of_torque_s", "urban_outside_map_s",     "highway_outside_map_s"};

using Counts = std::map<std::string, long long>;

using hdfe::testing::RunOutput;

// Runs a tool inside the vehicle's folder; its console goes beside the folder.
RunOutput runTool(const fs::path& folder, const std::string& tool, const std::string& args) {
  const fs::path out = folder.parent_path() / (tool + ".out");
  const fs::path err = folder.parent_path() / (tool + ".err");
  const std::string command = "cd '" + folder.string() + "' && '" HDFE_BINARY_DIR "/" + tool +
                              "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (std::size_t k = 0; k < parts.size(); ++k) text += (k > 0 ? separator : "") + parts[k];
  return text;
}

// --- The weakened variants: each rewrites files of a copied example. ---

using Change = std::function<void(const fs::path& folder)>;

// Line `number` (from 1) of a CR LF file, its first value replaced.
Change firstValueOfLine(const std::string& file, std::size_t number,
                        const std::function<std::string(const std::string&)>& value) {
  return [=](const fs::path& folder) {
    std::vector<std::string> lines = split(readFile(folder / file), "\r\n");
    std::string& line = lines.at(number - 1);
    const std::size_t end = line.find_first_of(" \t");
    line = value(line.substr(0, end)) + line.substr(end);
    writeFile(folder / file, joined(lines, "\r\n"));
  };
}

std::function<std::string(const std::string&)> times(double factor) {
  return [=](const std::string& text) {
    char out[64];
    std::snprintf(out, sizeof out, "%.10g", std::stod(text) * factor);
    return std::string(out);
  };
}

// Every torque of the full-load curve halved.
void halveFullLoad(const fs::path& folder) {
  std::vector<std::string> lines = split(readFile(folder / "fullload.txt"), "\r\n");
  for (std::size_t k = 2; k < lines.size(); ++k) {
    std::istringstream fields(lines[k]);
    double speed = 0.0;
    double torque = 0.0;
    if (!(fields >> speed >> torque)) continue;
    char out[64];
    std::snprintf(out, sizeof out, "%.10g\t%.10g", speed, torque / 2.0);
    lines[k] = out;
  }
  writeFile(folder / "fullload.txt", joined(lines, "\r\n"));
}

// The first second of URBAN in a gear gets none: the vehicle should move
// and the run stops there.
void noGearWhenMovingOff(const fs::path& folder) {
  std::vector<std::string> lines = split(readFile(folder / "urban_shift.txt"), "\r\n");
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::size_t tab = lines[k].find('\t');
    if (tab != std::string::npos && lines[k].substr(tab + 1) != "0") {
      lines[k] = lines[k].substr(0, tab) + "\t0";
      break;
    }
  }
  writeFile(folder / "urban_shift.txt", joined(lines, "\r\n"));
}

// --- What each tool says. ---

// hdfe-study's row of the vehicle as it is (one variant changing nothing,
// with the schedule files), or nothing where the variant stopped.
std::optional<Counts> studyCounts(const fs::path& folder) {
  writeFile(folder.parent_path() / "same.csv", "name,kf1\r\nsame,\r\n");
  const RunOutput run = runTool(folder, "hdfe-study",
                                "spec.txt --variants ../same.csv --schedules files --jobs 1 "
                                "-o ../study.csv");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines =
      split(readFile(folder.parent_path() / "study.csv"), "\r\n");
  const std::vector<std::string> header = split(lines.at(0), ",");
  const std::vector<std::string> row = split(lines.at(1), ",");
  std::map<std::string, std::string> cell;
  for (std::size_t k = 0; k < header.size() && k < row.size(); ++k) cell[header[k]] = row[k];
  if (cell.at("status") != "complete") return std::nullopt;
  Counts counts;
  for (const std::string& column : kCountColumns) counts[column] = std::stoll(cell.at(column));
  return counts;
}

// hdfe-report's energy audit of each cycle, or nothing where it stops.
std::optional<Counts> reportCounts(const fs::path& folder) {
  const RunOutput run = runTool(folder, "hdfe-report", "spec.txt -o ../r.html --json ../r.json");
  if (run.status != 0) return std::nullopt;
  const nlohmann::json audit =
      nlohmann::json::parse(readFile(folder.parent_path() / "r.json")).at("energyAudit");
  Counts counts;
  for (const auto& [cycle, prefix] : {std::pair{"URBAN", "urban_"}, {"HIGHWAY", "highway_"}}) {
    const nlohmann::json& a = audit.at(cycle);
    counts[std::string(prefix) + "behind_target_s"] = a.at("SecondsBehindTarget").get<long long>();
    counts[std::string(prefix) + "lack_of_torque_s"] = a.at("LackOfTorqueSeconds").get<long long>();
    counts[std::string(prefix) + "outside_map_s"] = a.at("SecondsOutsideMap").get<long long>();
  }
  return counts;
}

struct CheckResult {
  bool stops = false;  // a run-stops error
  Counts counts;       // every count a finding carries; none given is 0
};

CheckResult checkCounts(const fs::path& folder) {
  const RunOutput run = runTool(folder, "hdfe-check", "--json spec.txt");
  CheckResult result;
  for (const std::string& column : kCountColumns) result.counts[column] = 0;
  for (const nlohmann::json& finding : nlohmann::json::parse(run.out)) {
    if (finding.at("code") == "run-stops") result.stops = true;
    if (!finding.contains("counts")) continue;
    for (const auto& [name, count] : finding.at("counts").items()) {
      EXPECT_TRUE(result.counts.contains(name)) << name;
      result.counts[name] = count.get<long long>();
    }
  }
  EXPECT_EQ(run.status, result.stops ? 1 : 0) << run.out;
  return result;
}

struct AgreementCase {
  const char* name;
  const char* example;
  Change change;  // empty: the example as it is
  bool stops;
};

void PrintTo(const AgreementCase& c, std::ostream* out) { *out << c.name; }

class Agreement : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(Agreement, StudyReportAndCheckGiveTheSameCounts) {
  const AgreementCase& c = GetParam();
  ScratchDir scratch;
  const fs::path folder = scratch.path() / "vehicle";
  fs::create_directory(folder);
  hdfe::testing::copyExample(c.example, folder);
  if (c.change) c.change(folder);

  const std::optional<Counts> study = studyCounts(folder);
  const std::optional<Counts> report = reportCounts(folder);
  const CheckResult check = checkCounts(folder);
  EXPECT_EQ(!study.has_value(), c.stops) << "hdfe-study";
  EXPECT_EQ(!report.has_value(), c.stops) << "hdfe-report";
  EXPECT_EQ(check.stops, c.stops) << "hdfe-check";
  if (c.stops || !study || !report) return;
  EXPECT_EQ(*study, *report);
  EXPECT_EQ(*study, check.counts);
}

// The weakened variants are weak: each leaves seconds behind the target.
TEST(Agreement, WeakenedVariantsFallBehindTheTarget) {
  ScratchDir scratch;
  const fs::path folder = scratch.path() / "vehicle";
  fs::create_directory(folder);
  hdfe::testing::copyExample("t5-truck", folder);
  halveFullLoad(folder);
  const std::optional<Counts> counts = studyCounts(folder);
  ASSERT_TRUE(counts.has_value());
  EXPECT_GT(counts->at("highway_behind_target_s"), 0);
  EXPECT_GT(counts->at("highway_lack_of_torque_s"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    ExamplesAndWeakenedVariants, Agreement,
    ::testing::Values(
        AgreementCase{"t5", "t5-truck", {}, false}, AgreementCase{"tt2", "tt2-tractor", {}, false},
        AgreementCase{"br4", "br4-city-bus", {}, false},
        AgreementCase{"t5FullLoadHalved", "t5-truck", halveFullLoad, false},
        AgreementCase{"br4FullLoadHalvedStops", "br4-city-bus", halveFullLoad, true},
        AgreementCase{"t5AirDragTimes4", "t5-truck", firstValueOfLine("spec.txt", 10, times(4.0)),
                      false},
        AgreementCase{"tt2AirDragTimes4", "tt2-tractor",
                      firstValueOfLine("spec.txt", 10, times(4.0)), false},
        AgreementCase{"br4AirDragTimes4", "br4-city-bus",
                      firstValueOfLine("spec.txt", 10, times(4.0)), false},
        // Schedules made for 4.875 hold gears too high for 3.2: the check
        // blames the schedules, its finding keeps their counts.
        AgreementCase{"t5StaleScheduleAfterFinalRatio", "t5-truck",
                      firstValueOfLine("spec.txt", 5, [](const std::string&) { return "3.2"; }),
                      false},
        AgreementCase{"tt2NoGearWhenMovingOffStops", "tt2-tractor", noGearWhenMovingOff, true}),
    [](const ::testing::TestParamInfo<AgreementCase>& info) { return info.param.name; });

}  // namespace
}  // namespace hdfe
