// The hdfe-report executable end to end: what it writes and prints, and that a
// stopped run or a refused output name writes nothing and keeps earlier files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/test_support.h"
#include "whatif/module_text.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::ScratchDir;

using hdfe::testing::RunOutput;

RunOutput runReport(const fs::path& folder, const std::string& args) {
  return hdfe::testing::runShellIn(folder, hdfe::testing::quotedTool("hdfe-report") + " " + args);
}

TEST(HdfeReport, WritesTheReportJsonAndCsvAndPrintsTheFigures) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  const RunOutput run = runReport(scratch.path(), "spec.txt --json f.json --csv t.csv");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The page is named after the vehicle's folder, so that the reports of
  // many spec.txt vehicles written into one folder keep apart.
  const std::string page = scratch.path().filename().string() + "_report.html";
  for (const std::string& row :
       {std::string("URBAN      │    7.4238"), std::string("HIGHWAY    │    7.6601"),
        std::string("AVERAGE    │         – │         – │    7.3598"), "wrote " + page,
        std::string("wrote f.json"), std::string("wrote t.csv")}) {
    EXPECT_NE(run.out.find(row), std::string::npos) << row << " not in\n" << run.out;
  }
  const std::string html = readFile(scratch.path() / page);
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
  const RunOutput run =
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
      {"broken.txt -o report.html --json f.json", "no file written"},
      {"spec.txt -o spec.txt", "[ spec.txt ]: it is the specification file"},
      {"spec.txt -o report.html --json engine.txt", "[ engine.txt ]: it is the engine file"},
      {"spec.txt -o report.html --csv report.html", "it is the same file as report.html"},
      {"spec.txt --bogus", "bogus"},
      {"spec.txt -o report.html --what-if-range final_ratio=4:6:0.1",
       "--what-if-range sets a slider of the --what-if page"},
      {"spec.txt --what-if report.html --what-if-range final_ratio=6:4:0.1",
       whatif::whatIfModule() ? "final_ratio=6:4:0.1: LO must be below HI" : "built without"},
      {"spec.txt --what-if engine.txt", "[ engine.txt ]"},
  };
  for (const auto& c : cases) {
    const RunOutput run = runReport(scratch.path(), c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
    EXPECT_EQ(readFile(scratch.path() / "report.html"), "earlier report") << c.args;
    EXPECT_EQ(readFile(scratch.path() / "spec.txt"), spec) << c.args;
    EXPECT_FALSE(fs::exists(scratch.path() / "f.json")) << c.args;
  }
  // No scratch file of an abandoned write is left behind.
  for (const auto& entry : fs::directory_iterator(scratch.path())) {
    EXPECT_NE(entry.path().filename().string().rfind(".hdfe-", 0), 0u) << entry.path();
  }
}

// A stop is said in the tool's own lines, a reader's message too, so that a
// script running several tools knows which one stopped; the last says that
// nothing was written, with the place the reader knows.
TEST(HdfeReport, EveryLineOfAStopNamesTheTool) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  scratch.write("route.csv", "second,speed_km_per_h,grade_pct\r\n1,0,0\r\n");
  const struct {
    const char* args;
    const char* last;
  } cases[] = {
      {"spec.txt -o r.html --cycle route.csv",
       "hdfe-report: stopped at route.csv line 2; no file written"},
      {"spec.txt -o r.html --what-if-range kf1=1:2:0.1",
       "--what-if-range sets a slider of the --what-if page; give --what-if PAGE.html too; no "
       "file written"},
  };
  for (const auto& c : cases) {
    const RunOutput run = runReport(scratch.path(), c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    std::istringstream lines(run.err);
    std::string last;
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(line.starts_with("hdfe-report: ")) << c.args << ": " << line;
      last = line;
    }
    if (last.ends_with('\r')) last.pop_back();
    EXPECT_TRUE(last.ends_with(c.last)) << run.err;
    EXPECT_FALSE(fs::exists(scratch.path() / "r.html")) << c.args;
  }
}

// The what-if page, alone: one self-contained file, the vehicle's files and
// the evaluation in it; a build without the module says how to get it.
TEST(HdfeReport, WritesTheWhatIfPageAlone) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  const RunOutput run = runReport(scratch.path(), "spec.txt --what-if w.html");
  if (!whatif::whatIfModule()) {
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("apt-get install emscripten"), std::string::npos) << run.err;
    return;
  }
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("wrote w.html"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(scratch.path() / "spec_report.html"));
  const std::string page = readFile(scratch.path() / "w.html");
  EXPECT_LT(page.size(), 2u * 1024u * 1024u);
  EXPECT_NE(page.find("createHdfeModule"), std::string::npos);
  EXPECT_NE(page.find("\"spec\":\"spec.txt\""), std::string::npos);
}

// The report runs the input check first: a warning is printed as hdfe-check
// prints it and listed in the page's "Input checks"; an error stops the
// report with the check's findings and writes nothing.
TEST(HdfeReport, ShowsTheInputChecksFindingsAndStopsOnAnError) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  std::string spec = readFile(scratch.path() / "spec.txt");
  spec.replace(spec.find("T5 light-medium truck"), 21,
               "T5 light-medium tr\xC3\xBC"
               "ck");
  scratch.write("spec.txt", spec);
  RunOutput run = runReport(scratch.path(), "spec.txt -o report.html");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string warning = "spec.txt:1:1: warning: ";
  EXPECT_EQ(run.err.find(warning), 0u) << run.err;
  const std::string message = run.err.substr(warning.size(), run.err.find('\n') - warning.size());
  const std::string html = readFile(scratch.path() / "report.html");
  const std::size_t section = html.find("<h3>Input checks</h3>");
  ASSERT_NE(section, std::string::npos);
  EXPECT_NE(html.find("<table class=\"findings\">", section), std::string::npos);
  EXPECT_NE(html.find("<td class=\"l\">warning</td>", section), std::string::npos);
  EXPECT_NE(html.find(message.substr(0, 30), section), std::string::npos) << message;

  spec.replace(spec.find("\nT5 "), 4, "\nT55");
  scratch.write("spec.txt", spec);
  run = runReport(scratch.path(), "spec.txt -o report.html");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("spec.txt:2:1: error: the category code 'T55' is not in the category "
                         "table"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("hdfe-report: stopped: the input check found 1 error, 1 warning in "
                         "spec.txt (see above); no file written"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(readFile(scratch.path() / "report.html"), html);
}

// What `tool` wrote on standard output and standard error together.
std::string runTool(const fs::path& folder, const std::string& tool, const std::string& args,
                    int* status) {
  const RunOutput run =
      hdfe::testing::runShellIn(folder, hdfe::testing::quotedTool(tool) + " " + args + " 2>&1");
  *status = run.status;
  return run.out;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The AVERAGE of the vehicle in `folder` read with the fuel map of `other`.
double averageWithFuelMapOf(const fs::path& folder, const fs::path& other) {
  const std::string own = readFile(folder / "fuelmap.txt");
  fs::copy_file(other / "fuelmap.txt", folder / "fuelmap.txt",
                fs::copy_options::overwrite_existing);
  int status = 0;
  runTool(folder, "hdfe-report", "spec.txt -o r.html --json f.json", &status);
  hdfe::testing::writeFile(folder / "fuelmap.txt", own);
  const nlohmann::json doc = nlohmann::json::parse(readFile(folder / "f.json"));
  return doc.at("figures").at("AVERAGE").at("FuelEconomy").at("value").get<double>();
}

// Two vehicles in two folders with files of the same names: a T10-like
// variant (another final ratio, another fuel map) in t10/ and the T5 truck in
// t5/. Compared from inside t10, each vehicle is read in its own folder and
// gets exactly the figures hdfe gives when run there; one note says that hdfe
// run in t10 would read t5's names in t10.
TEST(HdfeReport, ComparesVehiclesOfTwoFoldersEachReadInItsOwnFolder) {
  ScratchDir scratch;
  const fs::path t5 = scratch.path() / "t5";
  const fs::path t10 = scratch.path() / "t10";
  fs::create_directories(t5);
  fs::create_directories(t10);
  hdfe::testing::copyExample("t5-truck", t5);
  hdfe::testing::copyExample("t5-truck", t10);
  std::string spec = readFile(t10 / "spec.txt");
  spec.replace(spec.find("4.875 "), 6, "4.100 ");
  hdfe::testing::writeFile(t10 / "spec.txt", spec);
  std::string map = readFile(t10 / "fuelmap.txt");
  map.replace(map.find("650\t0\t0.568"), 11, "650\t0\t0.900");  // more fuel at idle
  hdfe::testing::writeFile(t10 / "fuelmap.txt", map);
  // Each vehicle's own figures, from hdfe run in its folder.
  double average[2] = {};
  for (int k = 0; k < 2; ++k) {
    const fs::path folder = k == 0 ? t10 : t5;
    int status = 0;
    runTool(folder, "hdfe-report", "spec.txt -o r.html --json f.json", &status);
    ASSERT_EQ(status, 0);
    const nlohmann::json doc = nlohmann::json::parse(readFile(folder / "f.json"));
    average[k] = doc.at("figures").at("AVERAGE").at("FuelEconomy").at("value").get<double>();
    const testing::RunOutput hdfe = testing::runHdfeIn(folder, {"spec.txt", "result"});
    ASSERT_EQ(hdfe.status, 0) << hdfe.err;
    const std::string printed = doc.at("figures").at("AVERAGE").at("FuelEconomy").at("text");
    EXPECT_NE(readFile(folder / "result").find(printed), std::string::npos) << printed;
  }
  EXPECT_NE(average[0], average[1]);
  // Read with t10's fuel map, the T5 truck would get another figure.
  EXPECT_NE(averageWithFuelMapOf(t5, t10), average[1]);

  const RunOutput run = runReport(t10, "spec.txt --vs ../t5/spec.txt -o c.html --json c.json");
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(readFile(t10 / "c.json"));
  EXPECT_EQ(doc.at("figures").at("AVERAGE").at("FuelEconomy").at("value").get<double>(),
            average[0]);
  EXPECT_EQ(
      doc.at("comparison").at("figures").at("AVERAGE").at("FuelEconomy").at("value").get<double>(),
      average[1]);
  EXPECT_EQ(occurrences(run.err, "note:"), 1u) << run.err;
  EXPECT_NE(run.err.find("hdfe-report: note: the files named in ../t5/spec.txt are read in its "
                         "folder ../t5/, as hdfe reads them when run there; hdfe run in this "
                         "folder would look for engine.txt, transmission.txt, shift_param.txt "
                         "and 5 more here instead"),
            std::string::npos)
      << run.err;
  // The page opens with what differs: the final ratio, then the two files
  // whose content differs; no figure comes before them.
  const std::string html = readFile(t10 / "c.html");
  const std::size_t values = html.find("<table class=\"differences\">");
  const std::size_t files = html.find("<table class=\"file-differences\">");
  ASSERT_NE(values, std::string::npos);
  ASSERT_NE(files, std::string::npos);
  EXPECT_LT(values, html.find("<table class=\"figures\">"));
  EXPECT_LT(files, html.find("<table class=\"figures\">"));
  const std::string valueRows = html.substr(values, html.find("</table>", values) - values);
  EXPECT_EQ(occurrences(valueRows, "<tr>"), 2u) << valueRows;  // the header and one value
  EXPECT_NE(valueRows.find("<td class=\"l\"><code>final_ratio</code></td><td class=\"a l\">4.1"
                           "</td><td class=\"b l\">4.875</td>"),
            std::string::npos)
      << valueRows;
  const std::string fileRows = html.substr(files, html.find("</table>", files) - files);
  EXPECT_EQ(occurrences(fileRows, "<tr>"), 3u) << fileRows;
  EXPECT_NE(fileRows.find("<td class=\"l\">specification file</td><td class=\"a l\"><code>spec.txt"
                          "</code></td><td class=\"b l\"><code>../t5/spec.txt</code></td>"),
            std::string::npos)
      << fileRows;
  EXPECT_NE(fileRows.find("<td class=\"l\">fuel map file</td><td class=\"a l\"><code>fuelmap.txt"
                          "</code></td><td class=\"b l\"><code>../t5/fuelmap.txt</code></td>"),
            std::string::npos)
      << fileRows;
  EXPECT_NE(html.find("7 of 9 input files have the same content"), std::string::npos);
}

// A file name in Shift_JIS (as a Japanese Windows writes it) differs between
// A and B: the difference table shows it decoded, never as raw bytes.
TEST(HdfeReport, DifferenceTableDecodesShiftJisNames) {
  ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path() / "a");
  hdfe::testing::copyExample("t5-truck", scratch.path() / "b");
  const std::string engine = "\x83G\x83\x93\x83W\x83\x93.txt";  // エンジン.txt
  fs::rename(scratch.path() / "b" / "engine.txt", scratch.path() / "b" / engine);
  std::string spec = readFile(scratch.path() / "b" / "spec.txt");
  spec.replace(spec.find("engine.txt"), 10, engine);
  hdfe::testing::writeFile(scratch.path() / "b" / "spec.txt", spec);
  const RunOutput run = runReport(scratch.path(), "a/spec.txt --vs b/spec.txt -o c.html");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string html = readFile(scratch.path() / "c.html");
  const std::size_t values = html.find("<table class=\"differences\">");
  ASSERT_NE(values, std::string::npos);
  const std::string valueRows = html.substr(values, html.find("</table>", values) - values);
  EXPECT_NE(valueRows.find("<code>engine_file</code></td><td class=\"a l\">engine.txt</td>"
                           "<td class=\"b l\">\u30a8\u30f3\u30b8\u30f3.txt</td>"),
            std::string::npos)
      << valueRows;
  EXPECT_EQ(html.find(engine), std::string::npos);
}

// The other tools read a vehicle in its folder too, and say so once when the
// working directory holds a file of a name the vehicle reads (hdfe run here
// would read that one); a file missing there is named by the path it was
// looked for at.
TEST(HdfeTools, ReadTheVehicleInItsSpecificationFilesFolder) {
  ScratchDir scratch;
  fs::create_directories(scratch.path() / "tt2");
  hdfe::testing::copyExample("tt2-tractor", scratch.path() / "tt2");
  const std::string note = "the files named in tt2/spec.txt are read in its folder tt2/";
  int status = 0;
  // Nothing here of the vehicle's names: no ambiguity, no note.
  std::string out = runTool(scratch.path(), "hdfe-schedule", "tt2/spec.txt u.txt h.txt", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(occurrences(out, "note:"), 0u) << out;
  EXPECT_EQ(readFile(scratch.path() / "u.txt"),
            readFile(scratch.path() / "tt2" / "urban_shift.txt"));
  hdfe::testing::writeFile(scratch.path() / "engine.txt", "another engine\n");
  out = runTool(scratch.path(), "hdfe-schedule", "tt2/spec.txt u.txt h.txt", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(occurrences(out, note + ", as hdfe reads them when run there; hdfe run in this folder "
                                    "would look for engine.txt here instead"),
            1u)
      << out;

  out = runTool(scratch.path(), "hdfe-study", "tt2/spec.txt --vary kf2=1,1.1 --jobs 1 -o s.csv",
                &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(occurrences(out, note), 1u) << out;
  EXPECT_NE(readFile(scratch.path() / "s.csv").find(",complete"), std::string::npos);

  out = runTool(scratch.path(), "hdfe-check", "tt2/spec.txt", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(occurrences(out, note), 1u) << out;
  // Findings name the files as paths from the working directory.
  EXPECT_NE(out.find("tt2/highway_shift.txt:"), std::string::npos) << out;

  fs::remove(scratch.path() / "tt2" / "transmission.txt");
  out = runTool(scratch.path(), "hdfe-check", "tt2/spec.txt", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("tt2/spec.txt:4:1: error: cannot open the transmission file "
                     "'transmission.txt': there is no such file 'tt2/transmission.txt' (names "
                     "are taken in the specification file's folder)"),
            std::string::npos)
      << out;
  const RunOutput run = runReport(scratch.path(), "tt2/spec.txt -o report.html");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("tt2/spec.txt:4:1: error: cannot open the transmission file"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("hdfe-report: stopped: the input check found 1 error, "),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(scratch.path() / "report.html"));
}

}  // namespace
}  // namespace hdfe
