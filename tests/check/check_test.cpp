// hdfe-check on broken vehicles: each case is the T5 example truck with one
// small change, checked for the exact finding lines and the exit status.

#include "check/check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "run/driver.h"
#include "schedule/gear_schedule.h"
#include "sim/cycles.h"
#include "support/test_support.h"
#include "tools/commands.h"

namespace hdfe::check {
namespace {

namespace fs = std::filesystem;
using hdfe::testing::readFile;
using hdfe::testing::writeFile;

using Alteration = std::function<void(const fs::path& folder)>;

// std::getline splits at each '\n' and drops it, so the lines of a CR LF file keep their '\r'. A
// final newline adds no empty last element. Both the example files and the check's output are
// split this way.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The example files end their lines with CR LF; the changed line keeps it.
void rewriteLines(const fs::path& path,
                  const std::function<void(std::vector<std::string>&)>& change) {
  // The lines are read, handed to `change` to edit in place, and joined again with a '\n' after
  // each one. Because each line still carries its '\r', the file keeps its CR LF endings; a last
  // line without a newline gains one.
  std::vector<std::string> lines = linesOf(readFile(path));
  change(lines);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  writeFile(path, text);
}

// Line `number` (from 1) of `file` becomes `text`.
Alteration replaceLine(std::string file, std::size_t number, std::string text) {
  // The lambda captures the file name, line number and text by copy, so the Alteration can run
  // after the arguments are gone, once the scratch folder exists.
  return [=](const fs::path& folder) {
    // at() throws std::out_of_range when the line does not exist; a number of 0 wraps around to a
    // huge index and throws too. The added '\r' keeps the CR LF ending of the line it replaces.
    rewriteLines(folder / file,
                 [&](std::vector<std::string>& lines) { lines.at(number - 1) = text + "\r"; });
  };
}

// Line `number` of `file` is removed; 0 removes the last line.
Alteration deleteLine(std::string file, std::size_t number) {
  return [=](const fs::path& folder) {
    rewriteLines(folder / file, [&](std::vector<std::string>& lines) {
      // A number of 0 selects the last line through lines.size() - 1, so two deleteLine(file, 0)
      // calls remove the last two lines, as SpecTooShort does.
      lines.erase(lines.begin() +
                  static_cast<std::ptrdiff_t>(number == 0 ? lines.size() - 1 : number - 1));
    });
  };
}

Alteration removeFile(std::string file) {
  return [=](const fs::path& folder) { fs::remove(folder / file); };
}

// The fuel map keeps its header and idle lines and the points up to a torque.
Alteration cutFuelMapAt(double torque) {
  // The cut keeps the file's first three lines unconditionally and filters only the map points
  // below them.
  return [=](const fs::path& folder) {
    rewriteLines(folder / "fuelmap.txt", [&](std::vector<std::string>& lines) {
      std::vector<std::string> kept(lines.begin(), lines.begin() + 3);
      for (std::size_t k = 3; k < lines.size(); ++k) {
        std::istringstream values(lines[k]);
        double speed = 0.0, pointTorque = 0.0;
        // A point line is read as speed, then torque; a line that does not parse leaves
        // pointTorque at 0 and is kept. After a cut at 210 the FuelMapCutAt210 case expects the
        // map to reach only 189 N·m at 1764 rpm.
        values >> speed >> pointTorque;
        if (pointTorque <= torque) kept.push_back(lines[k]);
      }
      lines = kept;
    });
  };
}

// Every line of `file` that ends with `from` ends with `to` instead.
Alteration replaceEnding(std::string file, std::string from, std::string to) {
  return [=](const fs::path& folder) {
    rewriteLines(folder / file, [&](std::vector<std::string>& lines) {
      for (std::string& line : lines) {
        // `from` is matched together with the '\r' that every line keeps, and the substr drops
        // both before `to` and a new '\r' are added. For example, "1\t6\r" with "\t6" → "\t7"
        // becomes "1\t7\r".
        if (line.ends_with(from + "\r"))
          line = line.substr(0, line.size() - from.size() - 1) + to + "\r";
      }
    });
  };
}

// Both schedules made anew by the hdfe-schedule rule for the vehicle as it is.
Alteration regenerateSchedules() {
  // The function runs inside the folder because loadVehicle opens spec.txt and the files it names
  // by relative names. It loads the vehicle as already altered, so the schedules it writes fit,
  // for example, a changed final ratio.
  return [](const fs::path& folder) {
    hdfe::testing::WorkingDirectory inside(folder);
    LoadedVehicle vehicle;
    vehicle.settings.InputName = "spec.txt";
    loadVehicle(vehicle);
    for (const DriveCycle& cycle : {urbanCycle(), highwayCycle()}) {
      std::ostringstream text;
      writeGearSchedule(text, cycle, makeGearSchedule(cycle, vehicle));
      // The output file is chosen by the cycle's name: URBAN writes urban_shift.txt, and every
      // other cycle writes highway_shift.txt.
      writeFile(folder / (cycle.Name == "URBAN" ? "urban_shift.txt" : "highway_shift.txt"),
                text.str());
    }
  };
}

// The order matters: `second` sees the files as `first` left them. For example, the final ratio is
// changed before regenerateSchedules reads it.
Alteration both(Alteration first, Alteration second) {
  return [=](const fs::path& folder) {
    first(folder);
    second(folder);
  };
}

// One case of the parameterised tests: how to spoil the example truck, the finding lines expected,
// and the exit status expected, 1 when any finding is an error and 0 when there are only warnings
// or none.
struct BrokenVehicle {
  const char* name;
  Alteration alter;
  std::vector<std::string> findings;  // the exact lines, summary excluded
  int status;
};

// Google Test finds this overload by argument-dependent lookup and prints the case name, instead
// of a byte dump of the struct, in failure messages.
void PrintTo(const BrokenVehicle& c, std::ostream* os) { *os << c.name; }

// The status starts at -1 so that a result not filled in by the check cannot pass for 0 or 1.
struct CheckOutput {
  int status = -1;
  std::string out;
  std::string err;
};

// The check runs with the folder as its working directory, so a relative spec file name and every
// name inside it resolve to the scratch copy. Output and error text are captured in memory.
CheckOutput runCheckIn(const fs::path& folder, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  CheckOutput result;
  hdfe::testing::WorkingDirectory inside(folder);
  result.status = hdfe::tools::check_command::runCheck(args, out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

// Each case alters a fresh copy of the t5-truck example. Its findings are listed in the order the
// check prints them, and a case with only warnings expects status 0.
const BrokenVehicle kBrokenVehicles[] = {
    {"UnreadableIdleSpeed",
     replaceLine("engine.txt", 4, "abc   Nidle (rpm)"),
     {"engine.txt:4:1: error: 'abc' is not a number (idle speed Nidle, rpm)"},
     1},
    // 4,875 reads as 4: the run completes with other figures.
    {"DecimalCommaFinalRatio",
     replaceLine("spec.txt", 5, " 4,875   final gear ratio"),
     {"spec.txt:5:2: warning: '4,875' is written with a decimal comma: a comma separates values, "
      "so the run reads the final gear ratio as 4 (not 4.875) and ignores 875; write 4.875",
      "urban_shift.txt:180:5: warning: URBAN: 2 seconds behind the target speed (the engine lacks "
      "torque); the worst is 0.09 km/h behind at second 179",
      "highway_shift.txt:300:5: warning: HIGHWAY: 11 seconds behind the target speed (the engine "
      "lacks torque); the worst is 0.33 km/h behind at second 299"},
     0},
    // A number inside a comment is not data: a word follows it.
    {"NumberInAComment", replaceLine("spec.txt", 12, "3   3 s until the engine stops"), {}, 0},
    {"FuelMapWithOneHeaderLine",
     deleteLine("fuelmap.txt", 2),
     {"fuelmap.txt:2:1: warning: this line is read as header 2 but holds data ('650 0 0.568'): "
      "the map needs two header lines before the idle line, so every line from here on is read "
      "one place early",
      "fuelmap.txt:3:1: warning: this map point is read as the idle line: its fuel rate 0.772 l/h "
      "becomes the idle fuel rate and the point is lost"},
     0},
    {"TorqueCurveWithOneHeaderLine",
     deleteLine("fullload.txt", 2),
     {"fullload.txt:2:1: warning: this line is read as a header but holds a point ('550 300.0'): "
      "the curve has two header lines, so this point is not read"},
     0},
    {"FuelMapCutAt210",
     cutFuelMapAt(210.0),
     {"fuelmap.txt: warning: the map covers torque only up to 189 N\u00b7m at 1764 rpm; the "
      "full-load curve reaches 420 N\u00b7m there; 10 more speed lines fall short too (1189 URBAN "
      "and HIGHWAY seconds run outside the measured map)",
      "fuelmap.txt: warning: URBAN: 218 seconds run outside the measured fuel map; their fuel "
      "rates are extrapolated",
      "fuelmap.txt: warning: HIGHWAY: 971 seconds run outside the measured fuel map; their fuel "
      "rates are extrapolated"},
     0},
    {"MapMissesTopSpeedLine",
     [](const fs::path& folder) {
       // This removes every map line that starts with 3100, the speed line at Nex, so the map's
       // highest line becomes 2877 rpm.
       rewriteLines(folder / "fuelmap.txt", [](std::vector<std::string>& lines) {
         std::erase_if(lines, [](const std::string& line) { return line.starts_with("3100"); });
       });
     },
     {"fuelmap.txt: warning: the map's highest speed line is 2877 rpm, below the overrun limit "
      "speed Nex 3100 rpm; fuel rates above it are extrapolated",
      "fuelmap.txt: warning: URBAN: 4 seconds run outside the measured fuel map; their fuel rates "
      "are extrapolated"},
     0},
    {"Utf8VehicleName",
     replaceLine("spec.txt", 1, "'T5 \u30c8\u30e9\u30c3\u30af' vehicle name"),
     {"spec.txt:1:1: warning: the vehicle name 'T5 \u30c8\u30e9\u30c3\u30af' is UTF-8 text; the "
      "results file is Shift_JIS and would carry it as other characters \u2014 save spec.txt in "
      "Shift_JIS"},
     0},
    {"NotShiftJisVehicleName",
     replaceLine("spec.txt", 1, "'T5 \xFF' vehicle name"),
     {"spec.txt:1:1: warning: the vehicle name 'T5 \\xFF' is not valid Shift_JIS; the results "
      "file would carry these bytes unchanged"},
     0},
    // Schedules made for a final ratio of 4.875 overrun the engine at 6.5.
    {"ScheduleForAnotherFinalRatio",
     replaceLine("spec.txt", 5, "6.5   final gear ratio"),
     {"spec.txt:18:1: warning: the gear schedules urban_shift.txt and highway_shift.txt no longer "
      "fit the drivetrain: schedules made for it now by the hdfe-schedule rule run both cycles "
      "through where these stop, and leave 23 seconds behind the target (URBAN stops \u2192 23, "
      "HIGHWAY stops \u2192 0); regenerate them: hdfe-schedule spec.txt urban_shift.txt "
      "highway_shift.txt",
      "urban_shift.txt:29:4: error: URBAN second 28: engine overrun: gear 1 at the target 12.33 "
      "km/h turns the engine at 3391 rpm, at or above Nex 3100 rpm; the run stops here; likely "
      "cause: gear 1 is too low for 12.33 km/h: the gear schedule does not fit this drivetrain; "
      "regenerate the schedules: hdfe-schedule spec.txt urban_shift.txt highway_shift.txt",
      "highway_shift.txt:24:4: error: HIGHWAY second 23: engine overrun: gear 5 at the target 80 "
      "km/h turns the engine at 3680 rpm, at or above Nex 3100 rpm; the run stops here; likely "
      "cause: gear 5 is too low for 80.00 km/h: the gear schedule does not fit this drivetrain; "
      "regenerate the schedules: hdfe-schedule spec.txt urban_shift.txt highway_shift.txt"},
     1},
    {"ScheduleOneLineShort",
     deleteLine("urban_shift.txt", 0),
     {"urban_shift.txt: error: the schedule ends after 1829 seconds; the URBAN cycle needs 1830 "
      "(one line per second after the header)"},
     1},
    // Both faulty lines are found: a per-line file goes on after an error.
    {"UnreadableAndShortScheduleLines",
     both(replaceLine("urban_shift.txt", 100, "99\t2.5"),
          replaceLine("urban_shift.txt", 101, "100")),
     {"urban_shift.txt:100:4: error: '2.5' is not a whole number (gear of second 99)",
      "urban_shift.txt:101: error: the line holds no gear number (second 100)"},
     1},
    {"GearZeroAtSpeed",
     replaceLine("urban_shift.txt", 29, "28\t0"),
     {"urban_shift.txt:29:4: warning: gear 0 (no gear) at second 28, where the URBAN target is "
      "12.33 km/h; the run stops there",
      "urban_shift.txt:29:4: error: URBAN second 28: no gear (0) while the target is 12.33 km/h; "
      "the run stops here; likely cause: the gear schedule does not fit this gearbox; regenerate "
      "the schedules: hdfe-schedule spec.txt urban_shift.txt highway_shift.txt"},
     1},
    {"GearNotInTable",
     replaceLine("urban_shift.txt", 101, "100\t9"),
     {"urban_shift.txt:101:5: warning: gear 9 at second 100 is not in the gear table (1..6)"},
     0},
    // After an error in one file the check goes on with the next.
    {"ErrorsInTwoFiles",
     both(replaceLine("spec.txt", 8, "1.5  trace output"),
          replaceLine("engine.txt", 4, "abc   Nidle (rpm)")),
     {"spec.txt:8:1: error: '1.5' is not a whole number (trace output, 1 = yes)",
      "engine.txt:4:1: error: 'abc' is not a number (idle speed Nidle, rpm)"},
     1},
    // A fault repeated in every second is shown a few times, then counted.
    {"GearNotInTableEverywhere",
     replaceEnding("highway_shift.txt", "\t6", "\t7"),
     {"highway_shift.txt:2:3: warning: gear 7 at second 1 is not in the gear table (1..6)",
      "highway_shift.txt:3:3: warning: gear 7 at second 2 is not in the gear table (1..6)",
      "highway_shift.txt:4:3: warning: gear 7 at second 3 is not in the gear table (1..6) (and "
      "2530 more seconds)",
      "highway_shift.txt:2:3: error: HIGHWAY second 1: gear 7 is not in the gear table; the run "
      "stops here; likely cause: the gear schedule does not fit this gearbox; regenerate the "
      "schedules: hdfe-schedule spec.txt urban_shift.txt highway_shift.txt"},
     1},
    {"MissingEngineFile",
     removeFile("engine.txt"),
     {"spec.txt:3:1: error: cannot open the engine file 'engine.txt': there is no such file "
      "(names are relative to the folder hdfe runs in)"},
     1},
    {"FifoAsFuelMap",
     [](const fs::path& folder) {
       // The fuel map is replaced by a named pipe. An ASSERT inside the lambda returns only from
       // the lambda and records a fatal failure for the test. The expected finding shows that the
       // check refuses the pipe as not a regular file.
       fs::remove(folder / "fuelmap.txt");
       ASSERT_EQ(::mkfifo((folder / "fuelmap.txt").c_str(), 0600), 0);
     },
     {"engine.txt:1:1: error: cannot open the fuel map file 'fuelmap.txt': it is not a regular "
      "file"},
     1},
    {"UnknownCategory",
     replaceLine("spec.txt", 2, "X1   category"),
     {"spec.txt:2:1: error: the category code 'X1' is not in the category table (TT1, TT2, T1 "
      "to T11, BR1 to BR5, B1 to B7)"},
     1},
    {"SpecTooShort",
     both(deleteLine("spec.txt", 0), deleteLine("spec.txt", 0)),
     {"spec.txt: error: the file ends before the highway gear schedule file name (one value per "
      "line)"},
     1},
    // The lost ratio shifts every later value by one line.
    {"TwoRatiosOnOneLine",
     both(replaceLine("transmission.txt", 3, "5.979  3.434"), deleteLine("transmission.txt", 4)),
     {"transmission.txt:3:8: warning: only 5.979 is read from this line; '3.434' after it is "
      "ignored \u2014 write one value per line",
      "transmission.txt:9:1: error: '1.0' is not a whole number (number of auxiliary ratios)"},
     1},
    // A value the reader refuses is reported with the reader's own words.
    {"NegativeRatioCount",
     replaceLine("transmission.txt", 2, "-1      main gears"),
     {"transmission.txt:2:1: error: Invalid transmission file [ transmission.txt ]: negative "
      "number "
      "of main gear ratios (-1)"},
     1},
    {"NegativeTireRadius",
     replaceLine("spec.txt", 6, "-0.375             tire radius (m)"),
     {"spec.txt:6:1: error: Invalid spec-file [ spec.txt ]: tire radius -0.375 is not above 0"},
     1},
    {"RatiosNotDecreasing",
     replaceLine("transmission.txt", 5, "3.5"),
     {"transmission.txt:5:1: warning: gear 3 has the ratio 3.5, not below the ratio 3.434 of "
      "gear 2; ratios must decrease from first gear up",
      "urban_shift.txt:173:5: error: URBAN second 172: engine overrun: gear 3 at the target 27.74 "
      "km/h turns the engine at 3350 rpm, at or above Nex 3100 rpm; the run stops here; likely "
      "cause: gear 3 is too low for 27.74 km/h: the gear schedule does not fit this drivetrain; "
      "regenerate the schedules: hdfe-schedule spec.txt urban_shift.txt highway_shift.txt"},
     1},
    {"NecFactorOutOfRange",
     replaceLine("shift_param.txt", 2, "1.5   Nec factor"),
     {"shift_param.txt:2:1: warning: the Nec factor 1.5 lies outside 0..1 (0 puts the speed at "
      "Nidle, 1 at Nrate)"},
     0},
    {"NexNotAboveNrate",
     replaceLine("engine.txt", 6, "2800   Nex (rpm)"),
     {"engine.txt:6:1: warning: the overrun limit speed Nex 2800 rpm is not above the rated "
      "speed Nrate 2800 rpm",
      "urban_shift.txt:525:5: error: URBAN second 524: engine overrun: gear 1 at the target "
      "14.02 km/h turns the engine at 2892 rpm, at or above Nex 2800 rpm; the run stops here; "
      "likely cause: gear 1 is too low for 14.02 km/h: the gear schedule does not fit this "
      "drivetrain; regenerate the schedules: hdfe-schedule spec.txt urban_shift.txt "
      "highway_shift.txt"},
     1},
    {"FullLoadNotPositive",
     replaceLine("fullload.txt", 12, "1400\t0"),
     {"fullload.txt:12:1: warning: the full-load torque at 1400 rpm is 0 N\u00b7m; between Nidle "
      "and Nex it must be positive",
      "urban_shift.txt:1453:6: warning: URBAN: 102 seconds behind the target speed (the engine "
      "lacks torque); the worst is 6.80 km/h behind at second 1452",
      "urban_shift.txt:354:5: error: URBAN second 353: the engine torque is 582.24% of the "
      "full-load torque; the run stops at the trace check"},
     1},
    {"FullLoadBelowMotoring",
     replaceLine("motoring.txt", 12, "1400\t430"),
     {"fuelmap.txt: error: the map cannot be gridded (along each speed line the motoring torque "
      "and the measured torques must increase strictly): Error : DPCHIM ( called from FCGRID, "
      "1st ); ierr = -3; Terminated by error of Hermite function. Check input fuel map.",
      "fullload.txt:12:1: warning: the full-load torque 420 N\u00b7m at 1400 rpm is not above the "
      "motoring torque 430 N\u00b7m there",
      "fuelmap.txt:32:1: warning: the map point at 1318 rpm, 20.4 N\u00b7m lies at or below the "
      "motoring torque 45.2 N\u00b7m there, where no fuel is burnt"},
     1},
    {"MapPointBelowMotoring",
     replaceLine("fuelmap.txt", 5, "650\t-40\t0.772"),
     {"fuelmap.txt: error: the map cannot be gridded (along each speed line the motoring torque "
      "and the measured torques must increase strictly): Error : DPCHIM ( called from FCGRID, "
      "1st ); ierr = -3; Terminated by error of Hermite function. Check input fuel map.",
      "fuelmap.txt:5:1: warning: the map point at 650 rpm, -40 N\u00b7m lies at or below the "
      "motoring torque -33.2 N\u00b7m there, where no fuel is burnt"},
     1},
    {"ExtraValueInMapPoint",
     replaceLine("fuelmap.txt", 4, "650\t12.6\t0.772\t0.9"),
     {"fuelmap.txt:4:16: warning: only the first 3 values (650 12.6 0.772) are read from this "
      "line; '0.9' after them is ignored"},
     0},
    {"TorquePointWithoutTorque",
     replaceLine("fullload.txt", 12, "1400"),
     {"fullload.txt:12: error: point 10 holds only 1 of its 2 numbers: the torque (N\u00b7m) is "
      "missing; each needs them all on its own line"},
     1},
};

// The same test body serves kBrokenVehicles and kLikelyMistakes, through two instantiations.
class BrokenVehicleCheck : public ::testing::TestWithParam<BrokenVehicle> {};

TEST_P(BrokenVehicleCheck, ReportsExactlyItsFindings) {
  const BrokenVehicle& c = GetParam();
  hdfe::testing::ScratchDir scratch;
  // Every case starts from an unaltered copy, so the alterations of one case never reach another.
  hdfe::testing::copyExample("t5-truck", scratch.path());
  c.alter(scratch.path());
  const CheckOutput run = runCheckIn(scratch.path(), {"spec.txt"});
  std::vector<std::string> lines = linesOf(run.out);
  ASSERT_FALSE(lines.empty());
  // The last line of the text output is always the summary; it is checked separately, in
  // SummaryCountsErrorsAndWarnings, so the comparison here covers only the findings.
  lines.pop_back();  // the summary line
  EXPECT_EQ(lines, c.findings);
  EXPECT_EQ(run.status, c.status);
  // Findings go to standard output, and standard error stays empty for a check that reads its
  // files.
  EXPECT_EQ(run.err, "");
}

// The generated test names come from each case's name, so the names must be valid identifiers and
// unique within one instantiation.
INSTANTIATE_TEST_SUITE_P(Check, BrokenVehicleCheck, ::testing::ValuesIn(kBrokenVehicles),
                         [](const auto& info) { return std::string(info.param.name); });

// The mistakes a newcomer makes most: each is named as what it most likely
// is, once, at the line where it is written, instead of by its consequences.
const BrokenVehicle kLikelyMistakes[] = {
    {"DecimalCommaInFuelMap",
     replaceLine("fuelmap.txt", 10, "552 62.8 1,817"),
     {"fuelmap.txt:10:10: warning: '1,817' is written with a decimal comma: a comma separates "
      "values, so the run reads the fuel rate as 1 (not 1.817) and ignores 817; write 1.817",
      "fuelmap.txt: warning: the map covers torque only up to 62.8 N\u00b7m at 552 rpm; the "
      "full-load curve reaches 300.3 N\u00b7m there"},
     0},
    {"DecimalCommaShiftsTheTorque",
     replaceLine("fullload.txt", 12, "1400 420,5"),
     {"fullload.txt:12:6: warning: '420,5' is written with a decimal comma: a comma separates "
      "values, so the run reads the torque as 420 (not 420.5) and ignores 5; write 420.5"},
     0},
    // Without a value left over the comma still splits one number into two.
    {"DecimalCommaInSpeedTakesTheTorquesPlace",
     replaceLine("fullload.txt", 12, "1,400 420"),
     {"fullload.txt:12:1: warning: '1,400' is written with a decimal comma: a comma separates "
      "values, so the run reads the speed as 1 and the torque as 400 (not 1.400) and ignores "
      "420; write 1.400 (or 1400 if the comma groups thousands)"},
     0},
    {"FinalRatioFourCommaOne",
     replaceLine("spec.txt", 5, "4,1"),
     {"spec.txt:5:1: warning: '4,1' is written with a decimal comma: a comma separates values, "
      "so the run reads the final gear ratio as 4 (not 4.1) and ignores 1; write 4.1",
      "urban_shift.txt:180:5: warning: URBAN: 2 seconds behind the target speed (the engine "
      "lacks torque); the worst is 0.09 km/h behind at second 179",
      "highway_shift.txt:300:5: warning: HIGHWAY: 11 seconds behind the target speed (the engine "
      "lacks torque); the worst is 0.33 km/h behind at second 299"},
     0},
    // Comma-separated values without blanks are values, not decimal commas.
    {"CommaSeparatedScheduleLine", replaceLine("urban_shift.txt", 101, "100,0"), {}, 0},
    {"SemicolonsInTorqueCurve",
     [](const fs::path& folder) {
       // The loop starts at index 2 to keep the two header lines as they are, and turns every tab
       // after them into a semicolon. The finding then counts the first point line and 27 more
       // lines.
       rewriteLines(folder / "fullload.txt", [](std::vector<std::string>& lines) {
         for (std::size_t k = 2; k < lines.size(); ++k)
           std::replace(lines[k].begin(), lines[k].end(), '\t', ';');
       });
     },
     {"fullload.txt:3:4: error: ';' separates the values of this and 27 more lines "
      "('550;300.0'), but the read separates values only by blanks, tabs and commas: it takes "
      "'550;300.0' as one value, which is not a number; replace each ';' by a blank"},
     1},
    {"SemicolonsInSchedule",
     replaceEnding("highway_shift.txt", "\t6", ";6"),
     {"highway_shift.txt:2:2: error: ';' separates the values of this and 2532 more lines "
      "('1;6'), but the read separates values only by blanks, tabs and commas: it takes '1;6' as "
      "one value, which is not a number; replace each ';' by a blank"},
     1},
    // A spreadsheet's export in a European locale: semicolons and decimal commas.
    {"SemicolonsAndDecimalCommasInFuelMap",
     replaceLine("fuelmap.txt", 5, "650;12,6;0,772"),
     {"fuelmap.txt:5:4: error: ';' separates the values of this line ('650;12'), but the read "
      "separates values only by blanks, tabs and commas: it takes '650;12' as one value, which "
      "is not a number; replace each ';' by a blank, and each decimal comma by a point"},
     1},
    {"SpecWithATitleLine",
     [](const fs::path& folder) {
       rewriteLines(folder / "spec.txt", [](std::vector<std::string>& lines) {
         // The title line gets its own '\r' so that it matches the CR LF ending of the other
         // lines.
         lines.insert(lines.begin(), "My T5 test vehicle\r");
       });
     },
     {"spec.txt:1: error: line 1 seems to be one line too many: from line 1 on, each value fits "
      "the item before the one it is read as ('T5 light-medium truck, 6-speed manual' on line 2 "
      "is read as the category code but fits the vehicle name); remove line 1 if it does not "
      "belong"},
     1},
    {"SpecLineDeleted",
     deleteLine("spec.txt", 7),
     {"spec.txt:7: error: line 7 seems to be missing: from line 7 on, each value fits the item "
      "after the one it is read as ('0.0055' on line 8 is read as the trace output but fits the "
      "rolling resistance addend); write the representative tire radius for the flat-road "
      "correction (m) on a line of its own before line 7"},
     1},
    // Two names of one kind: the labels after the values tell which is lost.
    {"SpecEngineLineDeleted",
     deleteLine("spec.txt", 3),
     {"spec.txt:3: error: line 3 seems to be missing: from line 3 on, each value fits the item "
      "after the one it is read as ('4.875' on line 4 is read as the transmission file name but "
      "fits the final gear ratio); write the engine file name on a line of its own before line "
      "3"},
     1},
    // Every value still reads, but a number is taken as a file name.
    {"SpecLineTwice",
     [](const fs::path& folder) {
       rewriteLines(folder / "spec.txt", [](std::vector<std::string>& lines) {
         lines.insert(lines.begin() + 12, lines[11]);
       });
     },
     {"spec.txt:12: error: line 12 seems to be one line too many: from line 12 on, each value "
      "fits the item before the one it is read as ('1.0' on line 18 is read as the urban gear "
      "schedule file name but fits the correction factor Kf2); remove line 12 if it does not "
      "belong"},
     1},
    // Schedules made for 4.875 hold gears too high for 3.2: the vehicle falls
    // behind, although the engine keeps up in the gears the rule chooses now.
    {"ScheduleStaleAfterFinalRatioChange",
     replaceLine("spec.txt", 5, "3.2   final gear ratio"),
     {"spec.txt:18:1: warning: the gear schedules urban_shift.txt and highway_shift.txt no longer "
      "fit the drivetrain: schedules made for it now by the hdfe-schedule rule leave 6 seconds "
      "behind the target where these leave 97, so the engine is not what lacks torque (URBAN 32 "
      "\u2192 0, HIGHWAY 65 \u2192 6); regenerate them: hdfe-schedule spec.txt urban_shift.txt "
      "highway_shift.txt"},
     0},
    // After regenerating them the few seconds left are the engine's.
    {"ScheduleRegeneratedAfterFinalRatioChange",
     both(replaceLine("spec.txt", 5, "3.2   final gear ratio"), regenerateSchedules()),
     {"highway_shift.txt:300:5: warning: HIGHWAY: 6 seconds behind the target speed (the engine "
      "lacks torque); the worst is 0.11 km/h behind at second 299"},
     0},
    {"UnquotedNameWithSlash",
     replaceLine("engine.txt", 1, "../t10/fm096.txt   fuel map"),
     {"engine.txt:1:1: error: the fuel map file name '../t10/fm096.txt' is not in quotes, so its "
      "slash ends the read and the run reads the name as '..'; write it in quotes: "
      "'../t10/fm096.txt' ('..': it is a folder)"},
     1},
    // A name that starts with a slash leaves the name blank.
    {"UnquotedAbsoluteName",
     replaceLine("engine.txt", 2, "/data/t10/fullload.txt"),
     {"engine.txt:2:1: error: the full-load torque curve file name '/data/t10/fullload.txt' is "
      "not in quotes, so its slash ends the read and the run reads no name at all; write it in "
      "quotes: '/data/t10/fullload.txt'"},
     1},
    {"SlashAloneForAName",
     replaceLine("engine.txt", 3, "/   motoring curve"),
     {"engine.txt:3:1: error: a slash alone ends the read without a value, so the motoring "
      "torque curve file name is left blank; write the name in quotes"},
     1},
    {"QuotedNameWithSlash", replaceLine("engine.txt", 1, "'./fuelmap.txt'   fuel map"), {}, 0},
};

// The same test body runs for this second table, under the LikelyMistakes prefix.
INSTANTIATE_TEST_SUITE_P(LikelyMistakes, BrokenVehicleCheck, ::testing::ValuesIn(kLikelyMistakes),
                         [](const auto& info) { return std::string(info.param.name); });

// Inputs on which the check once disagreed with the run: names the run reads
// as empty passed the check; lines the run reads with items left unset (a
// comma first, a repeat count without a value) were errors of the check.
// Each now agrees with the run, which the test runs too.
const BrokenVehicle kRunAgreement[] = {
    {"QuotedEmptyName",
     replaceLine("spec.txt", 3, "''"),
     {"spec.txt:3:1: error: cannot open the engine file '': the name is empty"},
     1},
    {"LoneQuote",
     replaceLine("spec.txt", 4, "\""),
     {"spec.txt:4:1: error: cannot open the transmission file '': the name is empty"},
     1},
    {"QuotedBlanks",
     replaceLine("spec.txt", 18, "'  '"),
     {"spec.txt:18:1: error: cannot open the urban gear schedule file '': the name is empty"},
     1},
    {"SlashAlone",
     replaceLine("spec.txt", 3, "/"),
     {"spec.txt:3:1: error: a slash alone ends the read without a value, so the engine file "
      "name is left blank; write the name in quotes"},
     1},
    {"SlashFirstName",
     replaceLine("spec.txt", 3, "/engine.txt"),
     {"spec.txt:3:1: error: the engine file name '/engine.txt' is not in quotes, so its slash "
      "ends the read and the run reads no name at all; write it in quotes: '/engine.txt'"},
     1},
    // The time of a second is never used.
    {"ScheduleLineWithoutTime", replaceLine("urban_shift.txt", 5, ", 6"), {}, 0},
    {"ScheduleLineWithoutGear",
     replaceLine("urban_shift.txt", 5, "4,,"),
     {"urban_shift.txt:5: warning: the gear of second 4 gets no value from '4,,': a comma with "
      "nothing before it, a repeat count such as 3* without a value or a slash leaves an item "
      "unset, and the run reads gear 0"},
     0},
    {"FullLoadLineOfNullValues",
     replaceLine("fullload.txt", 5, "3*"),
     {"fullload.txt:5: warning: the speed and the torque get no value from '3*': a comma with "
      "nothing before it, a repeat count such as 3* without a value or a slash leaves an item "
      "unset, and the run reads them as 0"},
     0},
    {"SpecValueOfNullValues",
     replaceLine("spec.txt", 8, "1*   trace output"),
     {"spec.txt:8: warning: the trace output gets no value from '1*   trace output': a comma "
      "with nothing before it, a repeat count such as 3* without a value or a slash leaves an "
      "item unset, and the run reads 0"},
     0},
    // A value the run cannot read, though the scan sees two words.
    {"TextAfterClosingQuote",
     replaceLine("fullload.txt", 5, "'600'x 307"),
     {"fullload.txt:5:1: error: ''600'' is not a number (speed of point 3, rpm)"},
     1},
};

class RunAgreement : public ::testing::TestWithParam<BrokenVehicle> {};

// Beyond matching the exact findings, this test runs the vehicle in the same folder and requires
// that the run completes exactly when the expected status is 0.
TEST_P(RunAgreement, CheckFindsAnErrorExactlyWhenTheRunStops) {
  const BrokenVehicle& c = GetParam();
  hdfe::testing::ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  c.alter(scratch.path());
  const CheckOutput check = runCheckIn(scratch.path(), {"spec.txt"});
  std::vector<std::string> lines = linesOf(check.out);
  ASSERT_FALSE(lines.empty());
  lines.pop_back();  // the summary line
  EXPECT_EQ(lines, c.findings);
  EXPECT_EQ(check.status, c.status);

  // The run opens spec.txt by a relative name, so it must run inside the scratch copy that the
  // check just read.
  hdfe::testing::WorkingDirectory inside(scratch.path());
  LoadedVehicle run;
  run.settings.InputName = "spec.txt";
  std::istringstream noInput;
  std::ostringstream console;
  // The console has an empty input stream and sends both of its output streams to one buffer;
  // nothing is read from it here.
  Console io{noInput, console, console};
  bool completes = true;
  // The run reports a refusal only by throwing FatalStop; any other exception fails the test.
  try {
    evaluateVehicle(run, io);
  } catch (const FatalStop&) {
    completes = false;
  }
  EXPECT_EQ(completes, c.status == 0);
}

INSTANTIATE_TEST_SUITE_P(Check, RunAgreement, ::testing::ValuesIn(kRunAgreement),
                         [](const auto& info) { return std::string(info.param.name); });

// A specification file named by the empty string names no file.
TEST(CheckRunAgreement, EmptySpecificationFileName) {
  // With no held texts the check reads from disk, and the empty name yields a single finding,
  // attributed to the command line rather than to a file.
  const Findings findings = checkVehicle("");
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(formatFinding(findings[0]),
            "(command line): error: cannot open the specification file '': the name is empty");
}

// The examples load and run without an error; their only warnings are about
// the vehicles (seconds behind the target on the climbs), not about the files.
TEST(CheckExamples, HaveNoError) {
  // The expected lines include the summary as their last element; for the T5 truck the summary is
  // the only line.
  const std::pair<const char*, std::vector<std::string>> examples[] = {
      {"t5-truck", {"0 errors, 0 warnings"}},
      {"tt2-tractor",
       {"urban_shift.txt:177:5: warning: URBAN: 27 seconds behind the target speed (the engine "
        "lacks torque); the worst is 1.75 km/h behind at second 176",
        "fuelmap.txt: warning: URBAN: 5 seconds run outside the measured fuel map; their fuel "
        "rates are extrapolated",
        "highway_shift.txt:2262:6: warning: HIGHWAY: 176 seconds behind the target speed (the "
        "engine lacks torque); the worst is 3.53 km/h behind at second 2261",
        "0 errors, 3 warnings"}},
      {"br4-city-bus",
       {"highway_shift.txt:300:5: warning: HIGHWAY: 3 seconds behind the target speed (the engine "
        "lacks torque); the worst is 0.04 km/h behind at second 299",
        "0 errors, 1 warning"}},
  };
  // Each example is copied into its own scratch folder. SCOPED_TRACE puts the example's name on
  // any failure in the loop.
  for (const auto& [example, expected] : examples) {
    SCOPED_TRACE(example);
    hdfe::testing::ScratchDir scratch;
    hdfe::testing::copyExample(example, scratch.path());
    const CheckOutput run = runCheckIn(scratch.path(), {"spec.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(linesOf(run.out), expected);
  }
}

// A text held in memory stands in for its file, for tools that check
// variants of a vehicle without writing them.
TEST(CheckHeldTexts, AreCheckedInPlaceOfTheirFiles) {
  hdfe::testing::ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  InputFiles held;
  held.texts["engine.txt"] =
      "fuelmap.txt\r\nfullload.txt\r\nmotoring.txt\r\nabc\r\n2800\r\n3100\r\n";
  hdfe::testing::WorkingDirectory inside(scratch.path());
  // The check must run inside the scratch folder for spec.txt and the files not held to be found.
  const Findings findings = checkVehicle("spec.txt", held);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(formatFinding(findings[0]),
            "engine.txt:4:1: error: 'abc' is not a number (idle speed Nidle, rpm)");
}

// One error and one warning give the summary its singular forms, "error" and "warning".
TEST(CheckOutputs, SummaryCountsErrorsAndWarnings) {
  hdfe::testing::ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  replaceLine("engine.txt", 4, "abc   Nidle (rpm)")(scratch.path());
  replaceLine("spec.txt", 5, "4,875 final gear ratio")(scratch.path());
  const std::vector<std::string> lines = linesOf(runCheckIn(scratch.path(), {"spec.txt"}).out);
  EXPECT_EQ(lines.back(), "1 error, 1 warning");
}

// With --json, standard output is a JSON array holding one object per finding. Each object has six
// fields, including a machine code such as unreadable-value next to the message, and the exit
// status stays 1 for an error.
TEST(CheckOutputs, JsonCarriesEveryFieldOfEachFinding) {
  hdfe::testing::ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  replaceLine("engine.txt", 4, "abc   Nidle (rpm)")(scratch.path());
  const CheckOutput run = runCheckIn(scratch.path(), {"spec.txt", "--json"});
  EXPECT_EQ(run.status, 1);
  const nlohmann::json findings = nlohmann::json::parse(run.out);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0],
            nlohmann::json({{"file", "engine.txt"},
                            {"line", 4},
                            {"column", 1},
                            {"severity", "error"},
                            {"code", "unreadable-value"},
                            {"message", "'abc' is not a number (idle speed Nidle, rpm)"}}));
}

// 200,000 bad fuel map lines once gave 200,001 lines of output (15.5 MB,
// 39 MB as JSON): each kind of finding now shows its first ones and a count
// of the rest, in both forms, while the summary counts them all.
TEST(CheckOutputs, AreCappedPerKindOfFinding) {
  hdfe::testing::ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  std::string bad;
  // Each added line holds an 'x' where a number belongs, so each yields one unreadable-value
  // finding. Together with the engine's "abc", that makes 5001 findings of the one kind.
  for (int k = 0; k < 5000; ++k) bad += "1 x 1\r\n";
  writeFile(scratch.path() / "fuelmap.txt", readFile(scratch.path() / "fuelmap.txt") + bad);
  replaceLine("engine.txt", 4, "abc   Nidle (rpm)")(scratch.path());

  const CheckOutput text = runCheckIn(scratch.path(), {"spec.txt"});
  EXPECT_EQ(text.status, 1);
  const std::vector<std::string> lines = linesOf(text.out);
  // The counts fit together only if kShownPerKind is 20: 5001 findings of the one kind, 20 of them
  // shown, and 4981 counted in a single line after them.
  ASSERT_EQ(lines.size(), kShownPerKind + 2);  // the capped kind with its count, the summary
  // The engine file is read before the fuel map, so its finding comes first among those shown.
  EXPECT_EQ(lines[0], "engine.txt:4:1: error: 'abc' is not a number (idle speed Nidle, rpm)");
  EXPECT_EQ(lines[lines.size() - 2],
            "fuelmap.txt: error: and 4981 more unreadable-value findings like those above, not "
            "shown");
  EXPECT_EQ(lines.back(), "5001 errors, 0 warnings");

  const CheckOutput json = runCheckIn(scratch.path(), {"spec.txt", "--json"});
  const nlohmann::json findings = nlohmann::json::parse(json.out);
  // In JSON the omitted findings become one last object that carries the count under "omitted";
  // shown findings have no such field.
  ASSERT_EQ(findings.size(), kShownPerKind + 1);
  EXPECT_EQ(findings.back()["omitted"], 4981);
  EXPECT_EQ(findings.back()["code"], "unreadable-value");
  EXPECT_FALSE(findings.front().contains("omitted"));
}

TEST(CheckOutputs, JsonStaysValidForBytesThatAreNotUtf8) {
  hdfe::testing::ScratchDir scratch;
  hdfe::testing::copyExample("t5-truck", scratch.path());
  // The literal is split after "\x83" because the 'b' that follows is a hex digit and would
  // otherwise be read as part of the escape. The name ends in 0xFF, which is not valid Shift_JIS.
  replaceLine("spec.txt", 1,
              "'T5 \x83g\x83\x89\x83"
              "b\x83N\xFF' vehicle name")(scratch.path());
  const CheckOutput run = runCheckIn(scratch.path(), {"spec.txt", "--json"});
  // parse throws on malformed JSON, so this line alone checks that the output stays valid JSON
  // although the name's bytes are not UTF-8.
  const nlohmann::json findings = nlohmann::json::parse(run.out);
  ASSERT_FALSE(findings.empty());
  EXPECT_EQ(findings[0]["code"], "encoding");
}

// The table of category codes in the input files' page is the one
// hdfe-check --categories prints from the built-in table, so the two cannot
// drift apart. After a change of the table, HDFE_UPDATE_EXPECTED=1 rewrites
// the page's copy.
TEST(CheckCategories, DocumentedTableIsThePrintedOne) {
  // The page holds the table between a marker comment and an end marker; only the text between
  // them is compared or rewritten.
  const fs::path readme = fs::path(HDFE_SOURCE_DIR) / "docs" / "input-files.md";
  std::string text = readFile(readme);
  const std::string begin =
      "generated by hdfe-check --categories; the check test compares it -->\n";
  const std::string end = "<!-- end of category table -->";
  const std::size_t from = text.find(begin);
  ASSERT_NE(from, std::string::npos);
  const std::size_t first = from + begin.size();
  const std::size_t last = text.find(end, first);
  ASSERT_NE(last, std::string::npos);
  // --categories reads no vehicle files, so the check runs in the current directory.
  const CheckOutput run = runCheckIn(fs::current_path(), {"--categories"});
  EXPECT_EQ(run.status, 0);
  // When the variable is set, the page's copy is replaced by the printed table and the comparison
  // is skipped, so that run passes by construction.
  if (std::getenv("HDFE_UPDATE_EXPECTED") != nullptr) {
    writeFile(readme, text.replace(first, last - first, run.out));
    return;
  }
  EXPECT_EQ(text.substr(first, last - first), run.out);
  // T10 stands for a 19,529 kg truck.
  EXPECT_NE(run.out.find("| T10 | truck | 8310 | 11109 | 2 crew | 19529 |"), std::string::npos);
}

// One command line for the check, with its expected exit status, the expected start of standard
// output, and whether anything is written to standard error.
struct Usage {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* outStart;  // the start of standard output
  bool errWritten;
};

// Google Test prints the case's name for a failed case.
void PrintTo(const Usage& c, std::ostream* os) { *os << c.name; }

class CheckUsage : public ::testing::TestWithParam<Usage> {};

TEST_P(CheckUsage, ExitsWithItsStatus) {
  const Usage& c = GetParam();
  hdfe::testing::ScratchDir scratch;
  // Each command line runs in an empty scratch folder, so spec.txt, a.txt and similar names find
  // no file.
  const CheckOutput run = runCheckIn(scratch.path(), c.args);
  EXPECT_EQ(run.status, c.status);
  // Only a prefix of standard output is compared; an empty outStart matches any output, and for
  // usage errors it is the only expectation on standard output.
  EXPECT_EQ(run.out.substr(0, std::string(c.outStart).size()), c.outStart);
  EXPECT_EQ(!run.err.empty(), c.errWritten) << run.err;
  // No command line may create a file, not even a usage error or --categories.
  EXPECT_TRUE(fs::is_empty(scratch.path()));  // nothing written
}

// Usage errors give status 2. --help, --version and --categories alone give 0, and a specification
// file that cannot be opened is an ordinary error finding with status 1.
INSTANTIATE_TEST_SUITE_P(
    Check, CheckUsage,
    ::testing::Values(
        Usage{"NoSpecificationFile", {}, 2, "", true},
        Usage{"UnknownOption", {"spec.txt", "--fast"}, 2, "", true},
        Usage{"TwoSpecificationFiles", {"a.txt", "b.txt"}, 2, "", true},
        Usage{"Help", {"--help"}, 0, "Checks a vehicle's input files", false},
        Usage{"Categories", {"--categories"}, 0, "| code | type |", false},
        // The table alone: a file beside it would go unchecked.
        Usage{"CategoriesWithAFile", {"--categories", "spec.txt"}, 2, "", true},
        Usage{"CategoriesWithJson", {"--categories", "--json"}, 2, "", true},
        Usage{"Version", {"--version"}, 0, "hdfe-check Version 20221014", false},
        Usage{"MissingSpecificationFile",
              {"absent.txt"},
              1,
              "absent.txt: error: cannot open the specification file 'absent.txt': there is no "
              "such file",
              false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hdfe::check
