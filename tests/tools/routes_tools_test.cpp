// Own routes through the tools: hdfe-study's route columns, hdfe-report's
// JSON and hdfe-check agree with each other and with the built-in cycle a
// route copies; a route file that does not read stops a tool before it
// writes anything.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/fields.h"
#include "base/numbers.h"
#include "sim/cycles.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

using hdfe::testing::copyExample;
using hdfe::testing::readFile;
using hdfe::testing::RunOutput;
using hdfe::testing::runToolIn;
using hdfe::testing::ScratchDir;
using hdfe::testing::split;
using hdfe::testing::writeFile;

// URBAN's speeds on a level road as a route file.
std::string urbanRoute() {
  const DriveCycle urban = urbanCycle();
  std::string text = "second,speed_km_per_h,grade_pct\r\n";
  for (std::int32_t t = 0; t <= urban.Seconds; ++t) {
    text += std::to_string(t) + "," + formatShortest(urban.Vtarget[static_cast<std::size_t>(t)]) +
            ",0\r\n";
  }
  return text;
}

std::map<std::string, std::string> firstRow(const std::string& csv) {
  const std::vector<std::string> lines = split(csv, "\r\n");
  const std::vector<std::string> header = split(lines.at(0), ",");
  const std::vector<std::string> cells = split(lines.at(1), ",");
  std::map<std::string, std::string> row;
  for (std::size_t c = 0; c < header.size() && c < cells.size(); ++c) row[header[c]] = cells[c];
  return row;
}

// The speed plot of `id` on a page, its id replaced, so that plots of
// different names compare.
std::string plotOf(const std::string& page, const std::string& id) {
  const std::size_t named = page.find(" data-plot=\"" + id + "\"");
  if (named == std::string::npos) return std::string();
  const std::size_t start = page.rfind("<svg", named);
  std::string svg = page.substr(start, page.find("</svg>", start) - start);
  for (std::size_t at = svg.find(id); at != std::string::npos; at = svg.find(id, at)) {
    svg.replace(at, id.size(), "ID");
  }
  return svg;
}

TEST(RouteTools, StudyAndReportGiveTheRouteTheCopiedCyclesFigures) {
  ScratchDir dir;
  copyExample("t5-truck", dir.path());
  writeFile(dir.path() / "urban-copy.csv", urbanRoute());
  const RunOutput study = runToolIn(
      "hdfe-study", dir.path(),
      {"spec.txt", "--vary", "kf1=1.0", "--cycle", "urban-copy.csv", "-o", "s.csv", "--jobs", "1"});
  ASSERT_EQ(study.status, 0) << study.err;
  EXPECT_NE((study.out + study.err).find("not certification figures"), std::string::npos)
      << study.out << study.err;
  const std::map<std::string, std::string> row = firstRow(readFile(dir.path() / "s.csv"));
  // The example's schedules are the rule's, so the made route schedule is URBAN's.
  for (const auto& [route, urban] : std::map<std::string, std::string>{
           {"urban_copy_km_per_l", "urban_km_per_l"},
           {"urban_copy_l_per_100km", "urban_l_per_100km"},
           {"urban_copy_co2_g_per_km", "urban_co2_g_per_km"},
           {"urban_copy_average_speed_km_per_h", "urban_average_speed_km_per_h"},
           {"urban_copy_behind_target_s", "urban_behind_target_s"},
           {"urban_copy_lack_of_torque_s", "urban_lack_of_torque_s"},
           {"urban_copy_outside_map_s", "urban_outside_map_s"}}) {
    EXPECT_EQ(row.at(route), row.at(urban)) << route;
  }
  ASSERT_TRUE(row.contains("urban_copy_fuel_l"));
  // The ranking shows the route beside the cycles: a copy of URBAN gives
  // URBAN's km/l and seconds behind the target there too.
  EXPECT_NE(study.out.find("urban_copy km/l  urban_copy behind s"), std::string::npos) << study.out;
  // The first ranked row follows the base's row.
  const std::size_t base = study.out.find("(base)");
  ASSERT_NE(base, std::string::npos) << study.out;
  const std::size_t ranked = study.out.find('\n', base);
  const std::string line = study.out.substr(ranked + 1, study.out.find('\n', ranked + 1) - ranked);
  const std::string& urbanCell = row.at("urban_km_per_l");
  double urban = 0.0;
  readDouble(urbanCell.data(), urbanCell.data() + urbanCell.size(), urban);
  const std::string urbanText = formatFixed(urban, 4);
  const std::size_t first = line.find("  " + urbanText + "  ");
  ASSERT_NE(first, std::string::npos) << line;
  EXPECT_NE(line.find("  " + urbanText + "  ", first + 1), std::string::npos) << line;

  const RunOutput report =
      runToolIn("hdfe-report", dir.path(),
                {"spec.txt", "-o", "r.html", "--json", "r.json", "--cycle", "urban-copy.csv"});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("route urban_copy"), std::string::npos) << report.out;
  const nlohmann::json json = nlohmann::json::parse(readFile(dir.path() / "r.json"));
  const nlohmann::json& route = json.at("routes").at(0);
  EXPECT_EQ(route.at("certification"), false);
  for (const auto& [key, entry] : route.at("figures").items()) {
    EXPECT_EQ(formatShortest(entry.at("value").get<double>()), row.at(entry.at("column"))) << key;
  }
  const std::string page = readFile(dir.path() / "r.html");
  EXPECT_NE(page.find("Not certification figures"), std::string::npos);
  // The route's speed plot is drawn as URBAN's: a copy of URBAN draws the
  // very same plot under its own name.
  const std::string routePlot = plotOf(page, "route-urban_copy-speed");
  ASSERT_FALSE(routePlot.empty());
  EXPECT_EQ(routePlot, plotOf(page, "URBAN-speed"));
}

// A sensitivity study shows each own route's km/l beside the cycles', on
// the console and the page: a copy of URBAN changes as URBAN does.
TEST(RouteTools, SensitivityShowsTheRoutesBesideTheCycles) {
  ScratchDir dir;
  copyExample("t5-truck", dir.path());
  writeFile(dir.path() / "urban-copy.csv", urbanRoute());
  const RunOutput study =
      runToolIn("hdfe-study", dir.path(),
                {"spec.txt", "--sensitivity", "5", "--sensitivity-keys", "final_ratio,tire_radius",
                 "--cycle", "urban-copy.csv", "-o", "s.csv", "--report", "s.html", "--jobs", "1"});
  ASSERT_EQ(study.status, 0) << study.err;
  const std::vector<std::string> lines = split(study.out, "\n");
  const auto header = std::find_if(
      lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("key "); });
  ASSERT_NE(header, lines.end()) << study.out;
  const auto words = [](const std::string& line) {
    std::istringstream in(line);
    return std::vector<std::string>(std::istream_iterator<std::string>(in), {});
  };
  const std::vector<std::string> names = words(*header);
  // The figures' cells end every row ("-5 %" in the header is two words).
  const auto cellOf = [&](const std::string& line, const std::string& name) {
    const std::vector<std::string> cells = words(line);
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end()) return std::string("missing");
    return cells.at(cells.size() - static_cast<std::size_t>(names.end() - at));
  };
  for (const std::string key : {"final_ratio", "tire_radius"}) {
    const auto row = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with(key + " ");
    });
    ASSERT_NE(row, lines.end()) << key;
    for (const char* side : {"-", "+"}) {
      EXPECT_EQ(cellOf(*row, std::string("urban_copy") + side),
                cellOf(*row, std::string("URBAN") + side))
          << *row;
    }
  }
  const std::string page = readFile(dir.path() / "s.html");
  EXPECT_NE(page.find("urban_copy fuel economy (own route)"), std::string::npos);
  const auto bars = [&](const std::string& id) {
    const std::string svg = plotOf(page, id);
    std::string drawn;
    for (std::size_t at = svg.find("<rect class=\"bar\""); at != std::string::npos;
         at = svg.find("<rect class=\"bar\"", at + 1)) {
      drawn += svg.substr(at, svg.find("/>", at) - at);
    }
    return drawn;
  };
  EXPECT_FALSE(bars("tornado-urban_km_per_l").empty());
  EXPECT_EQ(bars("tornado-urban_copy_km_per_l"), bars("tornado-urban_km_per_l"));
}

// A comparison shows the routes of both vehicles as a vehicle's page does:
// their figures side by side, the other vehicle's in the JSON, and A's and
// B's speeds on one plot. A copy of URBAN gives each vehicle its URBAN
// figures and draws the comparison's URBAN plot.
TEST(RouteTools, ComparisonShowsBothVehiclesRoutes) {
  ScratchDir dir;
  copyExample("t5-truck", dir.path());
  writeFile(dir.path() / "urban-copy.csv", urbanRoute());
  // Without idle stop: the same gear schedules, more fuel on URBAN and the route.
  std::string variant = readFile(dir.path() / "spec.txt");
  variant.replace(variant.find("\n1                  idle stop"), 2, "\n0");
  writeFile(dir.path() / "variant.txt", variant);
  const RunOutput report = runToolIn("hdfe-report", dir.path(),
                                     {"spec.txt", "--vs", "variant.txt", "--cycle",
                                      "urban-copy.csv", "-o", "c.html", "--json", "c.json"});
  ASSERT_EQ(report.status, 0) << report.err;
  const nlohmann::json json = nlohmann::json::parse(readFile(dir.path() / "c.json"));
  const nlohmann::json& other = json.at("comparison");
  const auto routeKmPerL = [](const nlohmann::json& doc) {
    return doc.at("routes").at(0).at("figures").at("FuelEconomy").at("value").get<double>();
  };
  const auto urbanKmPerL = [](const nlohmann::json& doc) {
    return doc.at("figures").at("URBAN").at("FuelEconomy").at("value").get<double>();
  };
  EXPECT_EQ(routeKmPerL(json), urbanKmPerL(json));
  EXPECT_EQ(routeKmPerL(other), urbanKmPerL(other));
  EXPECT_NE(routeKmPerL(other), routeKmPerL(json));

  const std::string page = readFile(dir.path() / "c.html");
  const std::size_t table = page.find("Own routes side by side");
  ASSERT_NE(table, std::string::npos);
  const std::string routes = page.substr(table, page.find("Not certification", table) - table);
  for (const nlohmann::json* doc : {&json, &other}) {
    const std::string text = formatFixed(routeKmPerL(*doc), 4);
    EXPECT_NE(routes.find(">" + text + "<"), std::string::npos) << text;
  }
  const std::string routePlot = plotOf(page, "route-urban_copy-speed");
  ASSERT_FALSE(routePlot.empty());
  EXPECT_NE(routePlot.find("real (B)"), std::string::npos);
  EXPECT_EQ(routePlot, plotOf(page, "URBAN-speed"));
}

TEST(RouteTools, RouteThatDoesNotReadStopsEveryToolBeforeItWrites) {
  ScratchDir dir;
  copyExample("t5-truck", dir.path());
  writeFile(dir.path() / "bad.csv", "second,speed_km_per_h,grade_pct\n0,0,0\n1,0,0\n2,fast,0\n");
  writeFile(dir.path() / "earlier.csv", "kept");
  writeFile(dir.path() / "urban.csv", urbanRoute());
  copyExample("t5-truck", dir.path() / "truck");
  struct Case {
    std::string tool;
    std::vector<std::string> args;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"hdfe-study", {"spec.txt", "--cycle", "bad.csv", "-o", "earlier.csv"}, "bad.csv:4:3: "},
      {"hdfe-report", {"spec.txt", "--cycle", "bad.csv", "-o", "earlier.csv"}, "bad.csv:4:3: "},
      // The route as given, not in the vehicle's folder, where its files are.
      {"hdfe-report",
       {"truck/spec.txt", "--cycle", "bad.csv", "-o", "earlier.csv"},
       "hdfe-report: stopped at bad.csv line 4; no file written"},
      {"hdfe-study", {"spec.txt", "--cycle", "urban.csv", "-o", "earlier.csv"}, "built-in"},
      {"hdfe-study", {"spec.txt", "--cycle", "missing.csv", "-o", "earlier.csv"}, "missing.csv"},
      {"hdfe-check", {"--cycle", "bad.csv"}, "bad.csv:4:3: error: speed_km_per_h"},
      {"hdfe-check", {"--cycle", "missing.csv"}, "missing.csv: error: the route file cannot"},
      {"hdfe-optimize",
       {"spec.txt", "--free", "final_ratio=4:6", "--cycle", "bad.csv", "-o", "best", "--history",
        "earlier.csv"},
       "bad.csv:4:3: "},
  };
  for (const Case& c : cases) {
    const RunOutput run = runToolIn(c.tool, dir.path(), c.args);
    EXPECT_EQ(run.status, 1) << c.tool << " " << c.args.back();
    EXPECT_NE((run.err + run.out).find(c.said), std::string::npos)
        << c.tool << ": " << run.err << run.out;
    EXPECT_EQ(readFile(dir.path() / "earlier.csv"), "kept") << c.tool;
  }
  // hdfe-check's JSON gives the place as data.
  const RunOutput json = runToolIn("hdfe-check", dir.path(), {"--json", "--cycle", "bad.csv"});
  EXPECT_EQ(json.status, 1);
  const nlohmann::json findings = nlohmann::json::parse(json.out);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].at("line"), 4);
  EXPECT_EQ(findings[0].at("column"), 3);
  EXPECT_EQ(findings[0].at("code"), "route-refused");
}

// A route's columns are numeric columns as the cycles' are: required in the
// study and the search, the search's objective, and followed at least as
// well as the base by default. A route that copies URBAN lets the test know
// the answer: its columns equal URBAN's.
TEST(RouteTools, RouteColumnsCanBeRequiredAndOptimised) {
  ScratchDir dir;
  copyExample("t5-truck", dir.path());
  writeFile(dir.path() / "urban-copy.csv", urbanRoute());
  const RunOutput study =
      runToolIn("hdfe-study", dir.path(),
                {"spec.txt", "--vary", "final_ratio=4.5,5.5", "--cycle", "urban-copy.csv",
                 "--require", "urban_copy_km_per_l>=7.4", "-o", "s.csv", "--jobs", "1"});
  ASSERT_EQ(study.status, 0) << study.err;
  const std::vector<std::string> lines = split(readFile(dir.path() / "s.csv"), "\r\n");
  const std::vector<std::string> header = split(lines.at(0), ",");
  const auto at = [&](const std::string& row, const std::string& name) {
    const auto c = std::find(header.begin(), header.end(), name) - header.begin();
    return split(row, ",").at(static_cast<std::size_t>(c));
  };
  // The requirement typed comes first: a row fails it first exactly when
  // its route figure is below it.
  for (std::size_t r = 1; r <= 2; ++r) {
    const double route = std::stod(at(lines.at(r), "urban_copy_km_per_l"));
    EXPECT_EQ(route, std::stod(at(lines.at(r), "urban_km_per_l")));
    EXPECT_EQ(route < 7.4, at(lines.at(r), "failed_requirement") == "urban_copy_km_per_l>=7.4")
        << lines.at(r);
  }
  // A route's seconds behind the target are held to the base's by default.
  const RunOutput keys = runToolIn("hdfe-study", dir.path(),
                                   {"spec.txt", "--vary", "final_ratio=4.5,4.8", "--cycle",
                                    "urban-copy.csv", "--report", "s.html", "-o", "s.csv"});
  ASSERT_EQ(keys.status, 0) << keys.err;
  const std::string studyPage = readFile(dir.path() / "s.html");
  EXPECT_NE(studyPage.find("urban_copy_behind_target_s&lt;=base"), std::string::npos);
  // The page shows the route's km/l where it shows the cycles' figures.
  EXPECT_NE(studyPage.find("data-plot=\"key-final_ratio-urban_copy_km_per_l\""), std::string::npos);
  EXPECT_NE(studyPage.find("urban_copy (own route)"), std::string::npos);
  EXPECT_NE(studyPage.find("not certification figures"), std::string::npos);

  const RunOutput search =
      runToolIn("hdfe-optimize", dir.path(),
                {"spec.txt", "--free", "final_ratio=4:6", "--cycle", "urban-copy.csv",
                 "--objective", "urban_copy_km_per_l", "--evaluations", "12", "--jobs", "1", "-o",
                 "best", "--history", "h.csv"});
  ASSERT_EQ(search.status, 0) << search.err << search.out;
  EXPECT_NE(search.out.find("route urban_copy"), std::string::npos) << search.out;
  EXPECT_NE(search.out.find("urban_copy_behind_target_s<=base"), std::string::npos) << search.out;
  const std::vector<std::string> history = split(readFile(dir.path() / "h.csv"), "\r\n");
  const std::vector<std::string> columns = split(history.at(0), ",");
  const auto route = std::find(columns.begin(), columns.end(), "urban_copy_km_per_l");
  const auto urban = std::find(columns.begin(), columns.end(), "urban_km_per_l");
  ASSERT_NE(route, columns.end()) << history.at(0);
  for (std::size_t r = 1; r < history.size() && !history[r].empty(); ++r) {
    const std::vector<std::string> cells = split(history[r], ",");
    EXPECT_EQ(cells.at(static_cast<std::size_t>(route - columns.begin())),
              cells.at(static_cast<std::size_t>(urban - columns.begin())));
  }
  // A front lists each design's route figures beside the cycles' counts.
  const RunOutput front = runToolIn(
      "hdfe-optimize", dir.path(),
      {"spec.txt", "--free", "final_ratio=4:6", "--cycle", "urban-copy.csv", "--pareto",
       "AVERAGE,urban_copy_km_per_l", "--evaluations", "12", "--jobs", "1", "-o", "best3"});
  ASSERT_EQ(front.status, 0) << front.err << front.out;
  const std::size_t listed = front.out.find("Pareto front");
  ASSERT_NE(listed, std::string::npos) << front.out;
  const std::string design = front.out.substr(front.out.find("\n  e", listed) + 1);
  EXPECT_NE(design.substr(0, design.find('\n')).find("; urban_copy "), std::string::npos)
      << front.out;

  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::vector<Case> refused = {
      {{"--cycle", "urban-copy.csv", "--objective", "urban_copy_l_per_100km"},
       "optimise urban_copy_km_per_l"},
      {{"--cycle", "urban-copy.csv", "--objective", "urban_copy_behind_target_s"},
       "counts seconds"},
      {{"--objective", "urban_copy_km_per_l"}, "come with --cycle ROUTE.csv"},
      {{"--require", "urban_copy_fuel_l<=3"}, "come with --cycle ROUTE.csv"},
  };
  for (const Case& c : refused) {
    std::vector<std::string> args = {"spec.txt", "--free", "final_ratio=4:6", "-o", "best2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunOutput run = runToolIn("hdfe-optimize", dir.path(), args);
    EXPECT_EQ(run.status, 1) << c.said;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.said;  // the refusal is the run's only line
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "best2"));
  }
}

// A row that sets a load is no certification figure, and every surface of
// the study says so: the table's column, the console, the page. Tools that
// would write a load into files that cannot hold one refuse it.
TEST(LoadTools, LoadRowsAreMarkedAndLoadsNeverReachCertificationFiles) {
  ScratchDir dir;
  copyExample("t5-truck", dir.path());
  writeFile(dir.path() / "v.csv", "name,payload\r\ncategory,\r\nhalf,2000\r\n");
  const RunOutput run =
      runToolIn("hdfe-study", dir.path(),
                {"spec.txt", "--variants", "v.csv", "-o", "s.csv", "--report", "s.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Note: payload sets the load instead of the category's"),
            std::string::npos)
      << run.out;
  const std::vector<std::string> lines = split(readFile(dir.path() / "s.csv"), "\r\n");
  const std::vector<std::string> header = split(lines.at(0), ",");
  const auto column = std::find(header.begin(), header.end(), "certification") - header.begin();
  ASSERT_LT(column, static_cast<std::ptrdiff_t>(header.size())) << lines.at(0);
  EXPECT_EQ(split(lines.at(1), ",").at(static_cast<std::size_t>(column)), "yes");
  EXPECT_EQ(split(lines.at(2), ",").at(static_cast<std::size_t>(column)), "no");
  EXPECT_NE(readFile(dir.path() / "s.html").find("no certification figures"), std::string::npos);

  writeFile(dir.path() / "earlier.csv", "kept");
  struct Case {
    std::string tool;
    std::vector<std::string> args;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"hdfe-study",
       {"spec.txt", "--vary", "payload=1000,2000", "--results", "out", "-o", "earlier.csv"},
       "--results writes hdfe's results files"},
      {"hdfe-optimize",
       {"spec.txt", "--free", "payload=0:5000", "-o", "best", "--history", "earlier.csv"},
       "payload is a load, not a design value"},
      {"hdfe-optimize",
       {"spec.txt", "--choose", "riders=1,2", "-o", "best", "--history", "earlier.csv"},
       "riders is a load"},
  };
  for (const Case& c : cases) {
    const RunOutput refused = runToolIn(c.tool, dir.path(), c.args);
    EXPECT_EQ(refused.status, 1) << c.tool;
    EXPECT_NE((refused.err + refused.out).find(c.said), std::string::npos)
        << c.tool << ": " << refused.err << refused.out;
    EXPECT_EQ(readFile(dir.path() / "earlier.csv"), "kept") << c.tool;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "best")) << c.tool;
  }
}

}  // namespace
}  // namespace hdfe
