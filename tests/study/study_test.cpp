// End to end: hdfe-study's rows are, to the last bit, the figures of separate
// evaluations of vehicle files that say the same; its results files are
// hdfe's; the table does not depend on the number of threads; a stopped
// variant is a row that says why; bad study inputs are refused and write
// nothing; an interrupt keeps the rows done.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "base/failure.h"
#include "run/driver.h"
#include "study/csv.h"
#include "study/evaluate.h"
#include "study/keys.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::ScratchDir;
using hdfe::testing::writeFile;

using ToolRun = hdfe::testing::RunOutput;

// Runs the hdfe-study tool with the folder as its working directory and returns its exit status
// and console text; the tests read `status`, `out` and `err` from the result.
ToolRun runStudy(const fs::path& folder, const std::vector<std::string>& args) {
  return hdfe::testing::runToolIn("hdfe-study", folder, args);
}

// Rows of a study table by variant name, each field by column name.
using Row = std::map<std::string, std::string>;

// Parses the whole file with the study's own CSV reader. The first record is the header, and each
// later record becomes a map from header text to field text. An empty file gives no rows, because
// the loop starts at 1. If two header fields are the same, the later column's text is the one
// kept.
std::vector<Row> readTable(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<study::CsvRecord> records = study::readCsv(in, file.string());
  std::vector<Row> rows;
  for (std::size_t r = 1; r < records.size(); ++r) {
    Row row;
    for (std::size_t c = 0; c < records[0].size(); ++c) {
      row[records[0][c].text] = records[r][c].text;
    }
    rows.push_back(row);
  }
  return rows;
}

// Parses the whole text as a double and records a test failure (without stopping the test) if
// parsing fails or characters are left over. On failure `from_chars` leaves `value` as it was, so
// the result is 0.0. For example "5.52" gives 5.52, while "" or "5.52 " gives 0.0 and a failure.
double number(const std::string& text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
  return value;
}

// Replaces whole lines (counted from 1) of a file: the edit a user makes.
void editLines(const fs::path& file, const std::map<int, std::string>& lines) {
  // Reads the whole file and splits it at '\n'. Any line whose number is a key of `lines` is
  // replaced; numbers past the end of the file are ignored. Every line is written back with a
  // '\n', so a file with no final newline gains one.
  std::istringstream in(readFile(file));
  std::string text;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const auto edit = lines.find(number);
    text += (edit == lines.end() ? line : edit->second) + "\n";
  }
  writeFile(file, text);
}

// The evaluation of a folder's vehicle exactly as hdfe makes it.
struct Reference {
  // Set only when evaluateVehicle returns without throwing FatalStop; a stopped run leaves it
  // false.
  bool complete = false;
  std::string stop;  // the evaluation's description of its stop
  // Left as the Evaluation's defaults when the run stops, so they are compared only for complete
  // rows.
  ModeFigures urban, midTown, highway;
  DerivedFigures derived;
  std::int32_t lackOfTorque = 0;  // seconds of both cycles
};

// Evaluates the folder's spec.txt with hdfe's own evaluateVehicle, capturing everything it prints.
// It returns the figures a study row must match bit for bit, and the description a stopped row's
// message must equal. The working directory is switched to the folder before the evaluation,
// because the input file and the files it names are relative.
Reference evaluateFolder(const fs::path& folder) {
  Reference reference;
  LoadedVehicle run;
  Evaluation figures;  // zero where the run stops
  run.settings.InputName = "spec.txt";
  // An empty input stream, so any prompt that reads from the console meets end of input at once.
  // Both output and errors go to `out`, so every caution line ends up in one string.
  std::istringstream in;
  std::ostringstream out;
  Console console{in, out, out};
  hdfe::testing::WorkingDirectory inside(folder);
  try {
    // The figures are assigned, and the run marked complete, only when this returns normally.
    figures = evaluateVehicle(run, console);
    reference.complete = true;
  } catch (const FatalStop&) {
    // hdfe stops; its stop as the evaluation describes it.
    LoadedVehicle v;
    // A freshly loaded vehicle goes through `evaluate`, which hands the stop back in `e.stop`
    // instead of ending the run, so its describeStop text is what a stopped row's message is
    // checked against. If `e.stop` is empty, `stop` stays empty.
    v.settings.InputName = "spec.txt";
    loadVehicle(v);
    const Evaluation e = evaluate(v);
    if (e.stop) reference.stop = describeStop(*e.stop);
  }
  reference.urban = figures.urbanFigures;
  reference.midTown = figures.midTownFigures;
  reference.highway = figures.highwayFigures;
  // The settings read by evaluateVehicle supply Kf1, Kf2 and the HIGHWAY ratio. When the run
  // stopped, this is still computed, from the default mode figures, but it is never compared.
  reference.derived =
      deriveFigures(figures.urbanFigures, figures.midTownFigures, figures.highwayFigures,
                    run.settings.Kf1, run.settings.Kf2, run.vehicle.HighwayRatio);
  // Each lack-of-torque second of either cycle has its caution line in
  // hdfe's console; the preparatory step's caution for second 1 is a second
  // line for the same second.
  const std::string printed = out.str();
  // The leading newline and space tie the match to the start of a caution line.
  const std::string marker = "\n Caution : lack of torque, time= ";
  std::int64_t last = -1;
  // Searching again from `pos + 1` finds the next caution after the current one.
  for (std::size_t pos = 0; (pos = printed.find(marker, pos)) != std::string::npos; ++pos) {
    // Takes up to 12 characters after "time= "; stoll skips leading blanks and stops at the first
    // non-digit.
    const std::int64_t second = std::stoll(printed.substr(pos + marker.size(), 12));
    // Only a repeat of the second just counted is skipped. So seconds 1, 1, 5 count 2, while 1, 5,
    // 1 count 3.
    if (second != last) ++reference.lackOfTorque;
    last = second;
  }
  return reference;
}

// Compares the parsed text with the expected double byte for byte instead of with ==, so the row
// must hold exactly the same bits: 0.0 against -0.0 fails, and so does any difference in the last
// digit. The message shows the expected value in its shortest form.
void expectSameBits(const std::string& csvText, double expected, const std::string& what) {
  const double actual = number(csvText);
  EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
      << what << ": " << csvText << " against " << formatShortest(expected);
}

void expectRowIsReference(const Row& row, const Reference& reference) {
  const std::string& name = row.at("name");
  // ASSERT inside a void helper ends only this helper when the status differs, so the figures of a
  // row with the wrong status are not compared.
  ASSERT_EQ(row.at("status"), reference.complete ? "complete" : "stopped") << name;
  if (!reference.complete) {
    // A stopped row is judged by its message alone; its figure columns are not read.
    EXPECT_EQ(row.at("message"), reference.stop) << name;
    return;
  }
  const DerivedFigures& d = reference.derived;
  // Each column the table prints, paired with the field of hdfe's evaluation it must equal to the
  // last bit.
  const std::pair<const char*, double> figures[] = {
      {"urban_km_per_l", reference.urban.FuelEconomy},
      {"urban_average_speed_km_per_h", reference.urban.AveSpeed},
      {"urban_transient_km_per_l", d.UrbanTransient},
      {"urban_kf_km_per_l", d.UrbanKf},
      {"midtown_km_per_l", reference.midTown.FuelEconomy},
      {"midtown_average_speed_km_per_h", reference.midTown.AveSpeed},
      {"midtown_transient_km_per_l", d.MidTownTransient},
      {"midtown_kf_km_per_l", d.MidTownKf},
      {"highway_km_per_l", reference.highway.FuelEconomy},
      {"highway_average_speed_km_per_h", reference.highway.AveSpeed},
      {"highway_kf_km_per_l", d.HighwayKf},
      {"average_km_per_l", d.AverageFC},
  };
  for (const auto& [column, value] : figures) {
    expectSameBits(row.at(column), value, name + " " + column);
  }
  // The table splits lack-of-torque seconds by cycle, but the console count covers both cycles, so
  // only the sum can be compared.
  EXPECT_EQ(number(row.at("urban_lack_of_torque_s")) + number(row.at("highway_lack_of_torque_s")),
            reference.lackOfTorque)
      << name;
}

// A copy of an example whose files are edited as the variant says.
struct Edit {
  // Path of the file relative to the copied folder.
  std::string file;
  // Replacement text by line number counted from 1, as editLines takes it.
  std::map<int, std::string> lines;
};

// Builds `root/hdfe-<name>`, a copy of the example with the edits applied. When asked, it then
// runs hdfe-schedule to write urban_shift.txt and highway_shift.txt from the edited spec. It is an
// EXPECT and not an ASSERT, so a failed schedule run is reported and the folder is still returned.
fs::path equivalentFolder(const fs::path& root, const std::string& example, const std::string& name,
                          const std::vector<Edit>& edits, bool makeSchedules) {
  const fs::path folder = root / ("hdfe-" + name);
  fs::create_directories(folder);
  hdfe::testing::copyExample(example, folder);
  for (const Edit& edit : edits) editLines(folder / edit.file, edit.lines);
  if (makeSchedules) {
    const ToolRun schedule = hdfe::testing::runToolIn(
        "hdfe-schedule", folder, {"spec.txt", "urban_shift.txt", "highway_shift.txt"});
    EXPECT_EQ(schedule.status, 0) << schedule.err;
  }
  return folder;
}

// Keys that change the torque each second demands (masses, inertia,
// resistances) change what the gear schedule rule chooses, so their variants
// get schedules made for them: the T5 made a T9 runs hdfe's figures of a T9
// folder whose schedules hdfe-schedule wrote (5.520 km/l), not those of the
// T5's schedules (5.656, lacking torque for 77 s on URBAN).
TEST(Study, KeysThatChangeTheDemandedTorqueMakeSchedules) {
  // These keys are flagged as drivetrain keys, the kind whose variants get schedules made for
  // them.
  for (const char* key : {"category", "rolling_addend", "air_coefficient", "flat_tire_radius"}) {
    EXPECT_TRUE(study::findKey(key)->drivetrain) << key;
  }
  // These keys leave the demanded torque alone, so they are not flagged.
  for (const char* key : {"kf1", "fuel_map_scale", "motoring_scale", "idle_stop"}) {
    EXPECT_FALSE(study::findKey(key)->drivetrain) << key;
  }
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  // No --schedules option is given here; the note checked below shows the tool telling the user
  // that category affects the schedule rule.
  const ToolRun run = runStudy(study, {"spec.txt", "--vary", "category=T9", "-o", "study.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Note: category changes what the gear schedule rule chooses"),
            std::string::npos)
      << run.out;
  const std::vector<Row> rows = readTable(study / "study.csv");
  ASSERT_EQ(rows.size(), 1u);
  const fs::path t9 = equivalentFolder(scratch.path(), "t5-truck", "t9",
                                       {{"spec.txt", {{2, "T9"}}}}, /*makeSchedules=*/true);
  expectRowIsReference(rows[0], evaluateFolder(t9));
  // Compares only the first five characters, so the test checks the figure to the third decimal
  // without fixing the digits after it.
  EXPECT_EQ(rows[0].at("average_km_per_l").substr(0, 5), "5.520");
}

TEST(Study, GridRowsAndResultsFilesAreThoseOfHdfeOnEquivalentFiles) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  // Three keys with two values each give 2 × 2 × 2 = 8 variants, over two threads, with each
  // variant's results file written under out/.
  const ToolRun run = runStudy(
      study, {"spec.txt", "--vary", "final_ratio=4.3,5.2", "--vary", "tire_radius=0.36,0.39",
              "--vary", "nidle=600,700", "-o", "study.csv", "--results", "out", "--jobs", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Note: final_ratio changes what the gear schedule rule chooses"),
            std::string::npos)
      << run.out;
  const std::vector<Row> rows = readTable(study / "study.csv");
  ASSERT_EQ(rows.size(), 8u);
  std::size_t index = 0;
  // The loops nest in the order of the --vary options, because the table lists the first key
  // slowest and the last fastest. Row 0 is 4.3/0.36/600 and row 1 is 4.3/0.36/700.
  for (const char* ratio : {"4.3", "5.2"}) {
    for (const char* radius : {"0.36", "0.39"}) {
      for (const char* idle : {"600", "700"}) {
        const Row& row = rows[index++];
        EXPECT_EQ(row.at("final_ratio"), ratio);
        EXPECT_EQ(row.at("tire_radius"), radius);
        const fs::path folder = equivalentFolder(
            scratch.path(), "t5-truck", row.at("name"),
            {{"spec.txt", {{5, ratio}, {6, radius}}}, {"engine.txt", {{4, idle}}}}, true);
        expectRowIsReference(row, evaluateFolder(folder));
        // A stopped variant has no results file to compare.
        if (row.at("status") != "complete") continue;
        const ToolRun hdfe = hdfe::testing::runToolIn("hdfe", folder, {"spec.txt", "result"});
        ASSERT_EQ(hdfe.status, 0) << hdfe.out;
        const fs::path results = study / "out" / row.at("name");
        // The study's results file for a variant must equal, byte for byte, the one hdfe writes
        // from the equivalent folder.
        EXPECT_TRUE(readFile(results) == readFile(folder / "result")) << results;
        const std::string info = readFile(fs::path(results) += "_info.txt");
        // The info file is checked by its fixed opening header, 19 characters including CRLF, and
        // by its total length, not byte for byte.
        EXPECT_EQ(info.substr(0, 19), " Version 20221014\r\n");
        EXPECT_EQ(info.size(), readFile(folder / "result_info.txt").size());
      }
    }
  }
}

// Varies the gearbox of a torque-converter bus example and checks each of the 4 rows against a
// folder whose transmission file is rewritten by hand.
TEST(Study, TorqueConverterBusWithChangedGearbox) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("br4-city-bus", study);
  // The main_ratios values are split at the comma, and each value is a blank-separated list of
  // ratios: one list of six ratios and one of five.
  const ToolRun run = runStudy(
      study, {"spec.txt", "--vary", "main_ratios=3.49 1.86 1.41 1.0 0.75 0.65,3.6 2.0 1.4 1.0 0.7",
              "--vary", "kf2=1,1.05", "-o", "study.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Row> rows = readTable(study / "study.csv");
  ASSERT_EQ(rows.size(), 4u);
  // Transmission files equal to the two lists. The second line is the number of main ratios that
  // follow (6 and 5); the lines after the ratios are the same in both.
  const std::string gearboxes[] = {
      "1\n6\n3.49\n1.86\n1.41\n1.0\n0.75\n0.65\n1\n1.0\n1\n",
      "1\n5\n3.6\n2.0\n1.4\n1.0\n0.7\n1\n1.0\n1\n",
  };
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const fs::path folder =
        equivalentFolder(scratch.path(), "br4-city-bus", rows[k].at("name"),
                         {{"spec.txt", {{17, k % 2 == 0 ? "1" : "1.05"}}}}, false);
    // The gearbox file is replaced only after copying, so the schedules are made here, after the
    // replacement, and not by equivalentFolder.
    writeFile(folder / "transmission.txt", gearboxes[k / 2]);
    const ToolRun schedule = hdfe::testing::runToolIn(
        "hdfe-schedule", folder, {"spec.txt", "urban_shift.txt", "highway_shift.txt"});
    ASSERT_EQ(schedule.status, 0) << schedule.err;
    expectRowIsReference(rows[k], evaluateFolder(folder));
  }
}

// Multiplies one number of every line from `firstLine` on (counted from 1;
// `column` from 0, blank-separated) by `factor` and writes the product with
// 17 significant digits, which reads back as the same double: a data file
// scaled by hand.
void scaleColumn(const fs::path& file, int firstLine, std::size_t column, double factor) {
  // Lines are split on any whitespace. Lines before `firstLine`, and lines with too few words, are
  // kept as they were. A rewritten line has its words joined by single blanks with a trailing
  // blank. For example, "800 300 0.25" with column 2 and factor 2 becomes "800 300 0.5 ".
  std::istringstream in(readFile(file));
  std::string text;
  std::string line;
  for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (lineNumber >= firstLine && words.size() > column) {
      char scaled[40];
      // The word is parsed with `number`, so a word that is not a number is reported and scaled as
      // 0.
      std::snprintf(scaled, sizeof scaled, "%.17g", number(words[column]) * factor);
      words[column] = scaled;
      line.clear();
      for (const std::string& word : words) line += word + " ";
    }
    text += line + "\n";
  }
  writeFile(file, text);
}

TEST(Study, ScalingKeysAreHandScaledFilesToTheLastBit) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  // Each row of the variants file sets only its non-empty fields; empty fields keep the base
  // value. The last row combines the map scale with a new idle fuel rate.
  writeFile(study / "scales.csv",
            "name,fuel_map_scale,full_load_scale,motoring_scale,idle_fuel\n"
            "map,1.07,,,\nfull,,0.93,,\nmotoring,,,1.3,\nidle,,,,0.61\nidlemap,1.07,,,0.61\n");
  const ToolRun scaled = runStudy(
      study, {"spec.txt", "--schedules", "files", "--variants", "scales.csv", "-o", "study.csv"});
  ASSERT_EQ(scaled.status, 0) << scaled.err;
  const std::vector<Row> rows = readTable(study / "study.csv");
  ASSERT_EQ(rows.size(), 5u);
  for (const Row& row : rows) {
    const std::string& name = row.at("name");
    const fs::path folder = equivalentFolder(scratch.path(), "t5-truck", name, {}, false);
    if (name == "full") scaleColumn(folder / "fullload.txt", 3, 1, 0.93);
    if (name == "motoring") scaleColumn(folder / "motoring.txt", 3, 1, 1.3);
    if (name == "idle" || name == "idlemap") editLines(folder / "fuelmap.txt", {{3, "650 0 0.61"}});
    if (name == "map" || name == "idlemap") scaleColumn(folder / "fuelmap.txt", 3, 2, 1.07);
    // Every row shows the values it used: 1 for a scale it keeps, the map's
    // own idle fuel rate.
    EXPECT_EQ(row.at("fuel_map_scale"), name.ends_with("map") ? "1.07" : "1") << name;
    EXPECT_EQ(row.at("idle_fuel"), name.starts_with("idle") ? "0.61" : "0.568") << name;
    expectRowIsReference(row, evaluateFolder(folder));
    EXPECT_EQ(row.at("status"), "complete") << name;
  }
}

// Variants that differ only in what cannot change the vehicle's motion take
// the motion (and the made schedules) of the variant before them, and, with
// the same fuel map, its fuel rates: their rows are still those of hdfe on
// files that say the same, with schedules made for each, to the last bit, and
// the table is the same however the variants fall to the threads.
TEST(Study, VariantsThatMoveAlikeKeepTheirOwnFigures) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("tt2-tractor", study);
  // 2 final ratios × 2 map scales × 2 Kf1 values make 8 variants. Only the final ratio changes the
  // motion, so most variants can reuse an earlier variant's motion.
  const std::vector<std::string> args = {"spec.txt",
                                         "--schedules",
                                         "auto",
                                         "--vary",
                                         "final_ratio=2.85,3.2",
                                         "--vary",
                                         "fuel_map_scale=0.95,1.05",
                                         "--vary",
                                         "kf1=0.9,1",
                                         "-o"};
  std::vector<std::string> oneThread = args;
  oneThread.insert(oneThread.end(), {"one.csv", "--jobs", "1"});
  std::vector<std::string> twoThreads = args;
  twoThreads.insert(twoThreads.end(), {"two.csv", "--jobs", "2"});
  // The same study is run on one thread and on two; the two tables must be identical bytes.
  ASSERT_EQ(runStudy(study, oneThread).status, 0);
  ASSERT_EQ(runStudy(study, twoThreads).status, 0);
  EXPECT_EQ(readFile(study / "one.csv"), readFile(study / "two.csv"));
  const std::vector<Row> rows = readTable(study / "one.csv");
  ASSERT_EQ(rows.size(), 8u);
  for (const Row& row : rows) {
    const std::string& name = row.at("name");
    const fs::path folder =
        equivalentFolder(scratch.path(), "tt2-tractor", name,
                         {{"spec.txt", {{5, row.at("final_ratio")}, {16, row.at("kf1")}}}}, true);
    scaleColumn(folder / "fuelmap.txt", 3, 2, number(row.at("fuel_map_scale")));
    expectRowIsReference(row, evaluateFolder(folder));
    EXPECT_EQ(row.at("status"), "complete") << name;
  }
  // The limits and the seconds outside the map follow the drivetrain: the
  // same for the four rows of each final ratio, taken or worked out anew.
  for (const char* column :
       {"gradeability_pct", "grade_at_80_pct", "top_speed_km_per_h", "engine_speed_at_80_rpm",
        "urban_outside_map_s", "highway_outside_map_s"}) {
    SCOPED_TRACE(column);
    // final_ratio varies slowest, so rows 0–3 share the first ratio and rows 4–7 the second; each
    // group must agree in these columns.
    for (std::size_t k = 1; k < 4; ++k) {
      EXPECT_EQ(rows[k].at(column), rows[0].at(column));
      EXPECT_EQ(rows[4 + k].at(column), rows[4].at(column));
    }
  }
  // These two columns must differ between the ratios, so the equalities above are not met just by
  // constant columns.
  EXPECT_NE(rows[0].at("engine_speed_at_80_rpm"), rows[4].at("engine_speed_at_80_rpm"));
  EXPECT_NE(rows[0].at("gradeability_pct"), rows[4].at("gradeability_pct"));
}

TEST(Study, RequirementsFilterAndRankFeasibleRowsOnly) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  // 3 air coefficients × 2 Kf2 values make 6 rows. "base" stands for the base vehicle's own URBAN
  // figure, and the blank-free text is how a requirement is named in the table.
  const ToolRun run = runStudy(
      study, {"spec.txt", "--schedules", "files", "--vary", "air_coefficient=0.025,0.0287,0.033",
              "--vary", "kf2=0.9,1.1", "--require", "urban_km_per_l >= base", "--require",
              "highway_kf_km_per_l<=8", "-o", "study.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The study folder itself is unchanged, so evaluating it gives the base figures the first
  // requirement refers to.
  const Reference base = evaluateFolder(study);
  const std::vector<Row> rows = readTable(study / "study.csv");
  ASSERT_EQ(rows.size(), 6u);
  std::vector<std::pair<double, std::string>> feasible;
  for (const Row& row : rows) {
    std::string failed;
    // Only the first requirement a row fails is recorded, in the order given, so a row that fails
    // both shows the URBAN one.
    if (!(number(row.at("urban_km_per_l")) >= base.urban.FuelEconomy)) {
      failed = "urban_km_per_l>=base";
    } else if (!(number(row.at("highway_kf_km_per_l")) <= 8)) {
      failed = "highway_kf_km_per_l<=8";
    }
    EXPECT_EQ(row.at("failed_requirement"), failed) << row.at("name");
    EXPECT_EQ(row.at("feasible"), failed.empty() ? "yes" : "no") << row.at("name");
    if (failed.empty()) feasible.emplace_back(number(row.at("average_km_per_l")), row.at("name"));
  }
  // The base's own air coefficient meets ">= base" exactly; the high one
  // fails it, the higher Kf2 fails the HIGHWAY cap.
  ASSERT_EQ(feasible.size(), 2u);
  // Reverse iterators sort the pairs in descending order: the highest AVERAGE comes first, and
  // equal averages are ordered by name.
  std::sort(feasible.rbegin(), feasible.rend());
  const std::string out = run.out;
  const std::size_t table = out.find("Best feasible variants by AVERAGE");
  ASSERT_NE(table, std::string::npos) << out;
  // A ranked line starts with its rank, padded, then the variant name followed by two blanks; the
  // name is matched only after the table's heading.
  EXPECT_NE(out.find("\n1     " + feasible[0].second + "  ", table), std::string::npos) << out;
  EXPECT_NE(out.find("\n2     " + feasible[1].second + "  ", table), std::string::npos) << out;
  // Only the two feasible rows may be ranked.
  EXPECT_EQ(out.find("\n3 ", table), std::string::npos) << out;
  EXPECT_NE(out.find("2 of 6 variants meet every requirement."), std::string::npos) << out;
  EXPECT_NE(out.find("urban_km_per_l>=base: failed first by 2"), std::string::npos) << out;
  EXPECT_NE(out.find("Evaluating 6 variants and the base vehicle on"), std::string::npos) << out;
}

// Following the cycles is part of the ranking: on the T5's final ratio the
// gain of 4.0 and 3.75 is bought by falling behind the target on HIGHWAY
// (11 and 23 s, where the base falls behind 0 s), so 3.5, which follows both
// cycles, ranks first; --allow-behind-target ranks by AVERAGE alone again.
TEST(Study, VariantsCountOnlyWhenTheyFollowTheCyclesAsTheBaseDoes) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  // 3.5 to 6.5 in steps of 0.25 gives (6.5 − 3.5) / 0.25 + 1 = 13 variants, v01 to v13. Each gets
  // made schedules.
  const std::vector<std::string> grid{"spec.txt", "--vary", "final_ratio=3.5:6.5:0.25",
                                      "--schedules", "auto"};
  // Adds the extra options, then "-o" and the output name, to the shared grid.
  const auto runWith = [&](const std::string& output, const std::vector<std::string>& more) {
    std::vector<std::string> args = grid;
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {"-o", output});
    return runStudy(study, args);
  };
  const ToolRun held = runWith("held.csv", {});
  ASSERT_EQ(held.status, 0) << held.err;
  const ToolRun lifted = runWith("lifted.csv", {"--allow-behind-target"});
  ASSERT_EQ(lifted.status, 0) << lifted.err;

  std::string firstHeld;
  std::string firstLifted;
  double bestHeld = 0.0;
  double bestLifted = 0.0;
  for (const Row& row : readTable(study / "held.csv")) {
    // With no --require, the default requirements are these two: no more seconds behind the target
    // than the base, which is 0 on both cycles.
    const bool follows = number(row.at("urban_behind_target_s")) <= 0 &&
                         number(row.at("highway_behind_target_s")) <= 0;  // the base's 0 and 0
    EXPECT_EQ(row.at("feasible"), follows ? "yes" : "no") << row.at("final_ratio");
    if (!follows) {
      EXPECT_NE(row.at("failed_requirement").find("_behind_target_s<=base"), std::string::npos);
    }
    const double average = number(row.at("average_km_per_l"));
    // A strict > keeps the earlier ratio when two averages are equal.
    if (follows && average > bestHeld) {
      bestHeld = average;
      firstHeld = row.at("final_ratio");
    }
  }
  for (const Row& row : readTable(study / "lifted.csv")) {
    // --allow-behind-target removes the default requirements, and with them the feasible column.
    EXPECT_EQ(row.count("feasible"), 0u);  // today's table: no requirement, no such column
    const double average = number(row.at("average_km_per_l"));
    if (average > bestLifted) {
      bestLifted = average;
      firstLifted = row.at("final_ratio");
    }
  }
  EXPECT_EQ(firstHeld, "3.5");
  // The table writes 4.0 as "4", the shortest form of the number.
  EXPECT_EQ(firstLifted, "4");
  // The console lists the default requirements with their counts, and every
  // ranked row its seconds behind the target and without torque per cycle.
  for (const char* line :
       {"urban_behind_target_s<=base: failed first by 1 (by default: no more seconds behind "
        "the target than the base; --allow-behind-target lifts it)",
        "highway_behind_target_s<=base: failed first by 5 (by default",
        "behind s U/H  no torque s U/H  final_ratio\nbase  (base)  7.3598   7.4238  7.6601   0/0 "
        "          0/0              4.875\n1     v01     7.6569",
        "7 of 13 variants meet every requirement."}) {
    // Each text must appear somewhere in the console output; the multi-line one also fixes the
    // column layout of the base line and of rank 1.
    EXPECT_NE(held.out.find(line), std::string::npos) << line << "\n" << held.out;
  }
  // Ratio 4 is the third variant, v03, which ranks first once falling behind the target is allowed
  // (11 and 12 s behind per cycle).
  EXPECT_NE(lifted.out.find("\n1     v03   7.6840   7.6206  8.2770   0/11          0/12"),
            std::string::npos)
      << lifted.out;
  // With no requirement, the console names none.
  EXPECT_EQ(lifted.out.find("requirement"), std::string::npos) << lifted.out;
}

TEST(Study, SampledStudiesRepeatForOneSeedWhateverTheThreads) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  // Two keys are drawn from the named distributions for 12 samples; without a grid there is no
  // --vary.
  const std::vector<std::string> sample{"spec.txt",
                                        "--sample",
                                        "fuel_map_scale=normal(1,0.02)",
                                        "--sample",
                                        "final_ratio=uniform(4.5,5.2)",
                                        "--samples",
                                        "12"};
  const auto runWith = [&](const std::string& output, const std::vector<std::string>& more) {
    std::vector<std::string> args = sample;
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {"-o", output});
    return runStudy(study, args);
  };
  // The same seed must give the same table on one thread and on two, and again on a second run;
  // another seed must give a different table.
  const ToolRun one = runWith("one.csv", {"--seed", "3", "--jobs", "1"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(runWith("two.csv", {"--seed", "3", "--jobs", "2"}).status, 0);
  ASSERT_EQ(runWith("again.csv", {"--seed", "3", "--jobs", "2"}).status, 0);
  ASSERT_EQ(runWith("other.csv", {"--seed", "4", "--jobs", "2"}).status, 0);
  const std::string table = readFile(study / "one.csv");
  EXPECT_TRUE(table == readFile(study / "two.csv"));
  EXPECT_TRUE(table == readFile(study / "again.csv"));
  EXPECT_FALSE(table == readFile(study / "other.csv"));

  // Each row is the evaluation of its drawn values, and the console gives
  // the percentiles of every column over the complete rows.
  const std::vector<Row> rows = readTable(study / "one.csv");
  ASSERT_EQ(rows.size(), 12u);
  std::vector<double> averages;
  for (const Row& row : rows) {
    if (row.at("status") == "complete") averages.push_back(number(row.at("average_km_per_l")));
  }
  const Row& row = rows[5];
  const fs::path folder = equivalentFolder(scratch.path(), "t5-truck", row.at("name"),
                                           {{"spec.txt", {{5, row.at("final_ratio")}}}}, true);
  scaleColumn(folder / "fuelmap.txt", 3, 2, number(row.at("fuel_map_scale")));
  expectRowIsReference(row, evaluateFolder(folder));
  std::sort(averages.begin(), averages.end());
  char median[32];
  // Median of the sorted averages, the mean of the two middle values. For 12 complete rows that is
  // indices 5 and 6; for an odd count both indices name the same middle value. It is printed with
  // 6 significant digits to match the console.
  std::snprintf(median, sizeof median, "%.6g",
                (averages[(averages.size() - 1) / 2] + averages[averages.size() / 2]) / 2);
  const std::size_t line = one.out.find("\naverage_km_per_l ");
  ASSERT_NE(line, std::string::npos) << one.out;
  // Looks for the median only within the console line that begins with the column name.
  EXPECT_NE(one.out.substr(line, one.out.find('\n', line + 1) - line).find(median),
            std::string::npos)
      << one.out;
}

TEST(Study, SensitivityChangesAreThoseOfTheVariantsAlone) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  // A 10 % sensitivity on two keys. The plain grids below vary Kf1 to 0.9 and 1.1 (1 ± 10 %) and
  // the air coefficient to 0.02583 and 0.03157, which are 0.0287 × 0.9 and × 1.1.
  const ToolRun run = runStudy(study, {"spec.txt", "--sensitivity", "10", "--sensitivity-keys",
                                       "air_coefficient,kf1", "-o", "sensitivity.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  const ToolRun plain = runStudy(study, {"spec.txt", "--vary", "kf1=0.9,1.1", "-o", "kf1.csv"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const ToolRun air =
      runStudy(study, {"spec.txt", "--vary", "air_coefficient=0.02583,0.03157", "-o", "air.csv"});
  ASSERT_EQ(air.status, 0) << air.err;
  const Reference base = evaluateFolder(study);
  std::map<std::string, Row> grid;
  for (const char* file : {"kf1.csv", "air.csv"}) {
    for (const Row& row : readTable(study / file)) {
      // Rows from both grids are keyed by the varied value's text, which must equal the
      // sensitivity row's "value" field exactly.
      grid[row.count("kf1") ? row.at("kf1") : row.at("air_coefficient")] = row;
    }
  }
  std::size_t checked = 0;
  for (const Row& change : readTable(study / "sensitivity.csv")) {
    const Row& variant = grid.at(change.at("value"));
    const std::string& column = change.at("column");
    // Every changed column must show the same text as the grid variant with that value.
    EXPECT_EQ(change.at("varied"), variant.at(column)) << change.at("key") << " " << column;
    if (column == "average_km_per_l") {
      expectSameBits(change.at("base"), base.derived.AverageFC, "base");
      expectSameBits(change.at("change"),
                     number(variant.at("average_km_per_l")) - base.derived.AverageFC, "change");
      ++checked;
    }
  }
  // Two keys, each moved down and up, give 4 AVERAGE changes.
  EXPECT_EQ(checked, 4u);
  // The console lists the key that moves AVERAGE most first (Kf1: 10 %).
  EXPECT_LT(run.out.find("\nkf1 "), run.out.find("\nair_coefficient ")) << run.out;
  EXPECT_NE(run.out.find("0.02583"), std::string::npos) << run.out;
}

// A zero gear at a moving target stops the run; an empty console ends the wait.
std::string zeroSchedule() {
  // Gear 0 for each second from 1 to 1830.
  std::string text = "time gear\n";
  for (int t = 1; t <= 1830; ++t) text += std::to_string(t) + " 0\n";
  return text;
}

TEST(Study, StoppedVariantsSayWhyAndThreadsDoNotChangeTheTable) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  writeFile(study / "zeros.txt", zeroSchedule());
  // final_ratio from 4.875 to 9.375 in steps of 1.5 gives 4 ratios, and each is run with both
  // URBAN schedules: 8 rows, the schedule varying fastest.
  const std::vector<std::string> args{"spec.txt",
                                      "--schedules",
                                      "files",
                                      "--vary",
                                      "final_ratio=4.875:9.375:1.5",
                                      "--vary",
                                      "urban_schedule=urban_shift.txt,zeros.txt"};
  auto one = args, four = args;
  one.insert(one.end(), {"-o", "one.csv", "--jobs", "1"});
  four.insert(four.end(), {"-o", "four.csv", "--jobs", "4"});
  ASSERT_EQ(runStudy(study, one).status, 0);
  const ToolRun run = runStudy(study, four);
  ASSERT_EQ(run.status, 0) << run.err;
  // One thread and four threads must write identical tables, stopped rows included.
  EXPECT_TRUE(readFile(study / "one.csv") == readFile(study / "four.csv"));

  const std::vector<Row> rows = readTable(study / "four.csv");
  ASSERT_EQ(rows.size(), 8u);
  std::size_t stopped = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::string ratio = rows[k].at("final_ratio");
    const std::string schedule = rows[k].at("urban_schedule");
    const fs::path folder = equivalentFolder(scratch.path(), "t5-truck", rows[k].at("name"),
                                             {{"spec.txt", {{5, ratio}, {18, schedule}}}}, false);
    // zeros.txt is not part of the example, so each copy gets its own.
    writeFile(folder / "zeros.txt", zeroSchedule());
    expectRowIsReference(rows[k], evaluateFolder(folder));
    if (rows[k].at("status") == "stopped") ++stopped;
  }
  EXPECT_GE(stopped, 5u);  // every zero schedule, and the highest ratios overrun
  // Row 1 is the first ratio with zeros.txt, and it stops at the first second its target moves.
  EXPECT_NE(rows[1].at("message").find("URBAN second 26: no gear (0)"), std::string::npos)
      << rows[1].at("message");
  EXPECT_NE(run.out.find("stopped"), std::string::npos) << run.out;
}

// A fuel map that burns nothing gives an infinite km/l: such a row is no
// result, whatever hdfe prints in its place.
TEST(Study, FiguresThatAreNotFiniteNeverMakeARowComplete) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  std::istringstream map(readFile(study / "fuelmap.txt"));
  std::string zero, line;
  // The first two lines of the map are kept. Each later line keeps its first two words and gets 0
  // as its fuel rate.
  for (int number = 1; std::getline(map, line); ++number) {
    std::istringstream fields(line);
    std::string speed, torque;
    fields >> speed >> torque;
    zero += (number <= 2 ? line : speed + " " + torque + " 0") + "\n";
  }
  writeFile(study / "zero.txt", zero);
  const ToolRun run =
      runStudy(study, {"spec.txt", "--vary", "fuel_map_file=fuelmap.txt,zero.txt", "-o", "s.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Row> rows = readTable(study / "s.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("status"), "complete");
  EXPECT_EQ(rows[1].at("status"), "stopped");
  EXPECT_EQ(rows[1].at("message"), "the figures are not finite numbers: URBAN fuel economy is inf");
  // A stopped row leaves its figure columns empty.
  EXPECT_EQ(rows[1].at("average_km_per_l"), "");
}

TEST(Study, BadStudyInputsAreRefusedAndWriteNothing) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  // On the third line of bad.csv, counting the header, the row has one field more than the header.
  writeFile(study / "bad.csv", "name,final_ratio\nlow,4\nhigh,4,5\n");
  // A marker table: every refused case must leave it unchanged.
  writeFile(study / "study.csv", "earlier study\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each case pairs arguments that must be refused with text that must appear in the error output;
  // "-o study.csv" is added where no -o is given.
  const Case cases[] = {
      {{"spec.txt", "--vary", "final_gear=4"}, "unknown key 'final_gear'"},
      {{"spec.txt", "--vary", "final_ratio=4,x"}, "--vary final_ratio=4,x: 'x' is not a number"},
      {{"missing.txt"}, "the base vehicle missing.txt does not load: Cannot open spec-file"},
      {{"spec.txt", "--variants", "none.csv"}, "cannot open the variants file none.csv"},
      {{"spec.txt", "--variants", "bad.csv"}, "bad.csv:3: 3 fields, the header has 2"},
      {{"spec.txt", "--vary", "kf1=1,2", "-o", "spec.txt"},
       "it is the specification file spec.txt"},
      {{"spec.txt", "--schedules", "auto", "--vary", "urban_schedule=a,b"},
       "--schedules auto makes the gear schedules, yet urban_schedule is varied"},
      {{"spec.txt", "--jobs", "0"}, "--jobs"},
      {{"spec.txt", "--schedules", "sometimes"}, "--schedules"},
      {{"spec.txt", "--vary", "kf1=1,2", "--require", "kf2<1"}, "unknown column 'kf2'"},
      {{"spec.txt", "--require", "average_km_per_l=>7"}, "'=>' is not a comparison"},
      {{"spec.txt", "--sample", "kf1=normal(1,-1)"}, "the standard deviation is negative"},
      {{"spec.txt", "--sample", "kf1=normal(1,0.1)", "--vary", "kf2=1,2"}, "takes no --vary"},
      {{"spec.txt", "--sample", "kf1=normal(1,0.1)", "--samples", "0"}, "--samples"},
      {{"spec.txt", "--sensitivity", "0"}, "a percentage above 0 and below 100"},
      {{"spec.txt", "--sensitivity", "5", "--sensitivity-keys", "kind"},
       "kind does not hold a real number"},
      {{"spec.txt", "--sensitivity-keys", "kf1"}, "--sensitivity-keys needs --sensitivity PCT"},
      {{"spec.txt", "--vary", "kf1=1,2", "--seed", "4"},
       "--samples and --seed are those of --sample; give --sample too"},
      // Spreads that overflow, seeds out of range (which ran the seed 2^64 - 1).
      {{"spec.txt", "--sample", "final_ratio=uniform(-1e308,1e308)"},
       "the bounds are too far apart"},
      {{"spec.txt", "--sample", "final_ratio=normal(4,1e308)"}, "the spread is too wide"},
      {{"spec.txt", "--sample", "kf1=normal(1,0.1)", "--seed", "18446744073709551616"},
       "--seed 18446744073709551616: a seed is a whole number from 0 to 18446744073709551615"},
      {{"spec.txt", "--sample", "kf1=normal(1,0.1)", "--seed", "-1"}, "--seed -1: a seed is"},
      {{"spec.txt", "--vary", "kf1=1,2", "--seed", "1e23"}, "--seed 1e23: a seed is"},
      {{"spec.txt", "--sensitivity", "5", "--allow-behind-target"},
       "a sensitivity or a sampled study ranks no variant"},
      {{"spec.txt", "--sample", "kf1=normal(1,0.1)", "--allow-behind-target"},
       "a sensitivity or a sampled study ranks no variant"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    if (std::find(args.begin(), args.end(), "-o") == args.end()) {
      args.insert(args.end(), {"-o", "study.csv"});
    }
    const ToolRun run = runStudy(study, args);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The table named by -o is untouched in every case. For the case whose -o names spec.txt, the
    // check after the loop confirms the spec file is still the example's.
    EXPECT_EQ(readFile(study / "study.csv"), "earlier study\n") << c.message;
  }
  EXPECT_EQ(readFile(study / "spec.txt"),
            readFile(fs::path(HDFE_SOURCE_DIR) / "examples/t5-truck/spec.txt"));
}

TEST(Study, ResultsNeverReplaceAnInput) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  // One variant is named spec.txt, so with results written to "." its results file would be
  // ./spec.txt.
  writeFile(study / "names.csv", "name,kf1\nspec.txt,1.1\nfine,1.2\n");
  const ToolRun run =
      runStudy(study, {"spec.txt", "--variants", "names.csv", "--results", ".", "-o", "s.csv"});
  // Refused before anything runs: no table, no results.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the results of variant spec.txt would be written to ./spec.txt, over "
                         "the specification file spec.txt"),
            std::string::npos)
      << run.err;
  // No table, and no results for the other variant "fine", because the check happens before any
  // evaluation.
  EXPECT_FALSE(fs::exists(study / "s.csv"));
  EXPECT_FALSE(fs::exists(study / "fine"));
  EXPECT_EQ(readFile(study / "spec.txt"),
            readFile(fs::path(HDFE_SOURCE_DIR) / "examples/t5-truck/spec.txt"));
}

TEST(Study, InterruptKeepsTheRowsDoneInOrder) {
  ScratchDir scratch;
  const fs::path study = scratch.path() / "study";
  hdfe::testing::copyExample("t5-truck", study);
  // The child is started with a full path, since posix_spawn does not search PATH.
  const std::string tool = std::string(HDFE_BINARY_DIR) + "/hdfe-study";
  const std::string output = (study / "study.csv").string();
  // 19,001 variants: far more than any machine evaluates before the
  // interrupt. Each moves otherwise (another air resistance), so none takes
  // an earlier variant's motion, as Kf values would.
  std::vector<std::string> args{
      tool,     "spec.txt", "--vary", "air_coefficient=0.02:0.039:0.000001",
      "--jobs", "2",        "-o",     output};
  std::vector<char*> argv;
  // argv points into `args`, which must outlive posix_spawn; the list ends with the null pointer
  // execve requires.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string console = (scratch.path() / "console.txt").string();
  // The tool's standard output goes to a file that the loop below polls; standard error is
  // discarded.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, console.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The child inherits this working directory, so spec.txt and the relative file names resolve in
  // the study folder.
  hdfe::testing::WorkingDirectory inside(study);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Interrupted once the evaluations are under way (the console says how
  // many there are), however slowly a busy machine started the tool.
  for (int wait = 0; wait < 600; ++wait) {
    if (readFile(console).find("Evaluating") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The extra 300 ms let some rows finish before SIGINT arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // 130 is 128 plus SIGINT's number 2, the usual exit status for a run ended by an interrupt.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const std::vector<Row> rows = readTable(output);
  EXPECT_LT(rows.size(), 19001u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::string number = std::to_string(k + 1);
    // The rows kept must be the first ones, in order and with no gap: row k is v followed by k + 1
    // padded to five digits, so row 0 is "v00001".
    EXPECT_EQ(rows[k].at("name"), "v" + std::string(5 - number.size(), '0') + number);
    EXPECT_EQ(rows[k].at("status"), "complete");
  }
}

}  // namespace
}  // namespace hdfe
