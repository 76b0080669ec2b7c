// The specification file: the twenty values, the idle stop defaults, the
// flat-road correction of the rolling resistance addend and the failures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "input/readers.h"
#include "input/spec_items.h"
#include "input/stop_message.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

using testing::ScratchDir;
using testing::stopLines;

// A specification file as users write it: each value with a label behind it.
std::vector<std::string> labelledSpecLines() {
  // The name and the highway file are quoted because they hold blanks. The category is lower case
  // on purpose, and the test below checks it is kept that way.
  return {
      "'Test truck 1'      vehicle name",
      "t5                  category",
      "engine.txt          engine file",
      "trans.txt           transmission file",
      "4.875               final gear ratio",
      "0.4                 tire radius (m)",
      "0.0                 flat-road tire radius (m)",
      "0                   trace output",
      "0.001               rolling resistance addend",
      "0.0043              air resistance coefficient",
      "1                   idle stop",
      "5                   wait until engine stop (s)",
      "1                   idle stop at start",
      "10                  its duration (s)",
      "2                   engine start timing (s)",
      "1.05                Kf1",
      "0.98                Kf2",
      "urban.txt           urban gear schedule",
      "'highway gears.txt' highway gear schedule",
      "AMT_val.txt         shift parameters",
  };
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct SpecRecords {
  RunSettings settings;
  VehicleSpec vehicle;
  GearboxSpec gearbox;
};

// Reads by path; the memory version below reads under the name "spec.txt".
SpecRecords readSpec(const std::string& path) {
  SpecRecords records;
  READSPEC(path, records.settings, records.vehicle, records.gearbox);
  return records;
}

SpecRecords readSpecLines(const std::vector<std::string>& lines) {
  std::istringstream in(joined(lines));
  SpecRecords records;
  READSPEC(in, "spec.txt", records.settings, records.vehicle, records.gearbox);
  return records;
}

TEST(ReadSpec, TakesOneValuePerLineAndIgnoresLabelsEmptyLinesAndExtraLines) {
  std::vector<std::string> lines = labelledSpecLines();
  // The blank line goes in at index 4, then the whitespace line at index 9 of the already longer
  // list. Every value still reaches its field, so empty lines are passed over and nothing after
  // the twentieth value is read.
  lines.insert(lines.begin() + 4, "");
  lines.insert(lines.begin() + 9, "   \t ");
  lines.push_back("extra line that nobody reads");
  const SpecRecords r = readSpecLines(lines);

  EXPECT_EQ(r.settings.VehicleName, "Test truck 1");
  EXPECT_EQ(r.settings.Category, "t5");  // upper-cased later, with the category table
  EXPECT_EQ(r.settings.EngineFile, "engine.txt");
  EXPECT_EQ(r.settings.TransmissionFile, "trans.txt");
  EXPECT_EQ(r.gearbox.FinalRatio, 4.875);
  EXPECT_EQ(r.vehicle.TireRadius, 0.4);
  EXPECT_EQ(r.vehicle.FlatTireRadius, 0.0);
  EXPECT_EQ(r.settings.TraceOutput, 0);
  EXPECT_EQ(r.settings.RollAddend, 0.001);
  EXPECT_EQ(r.settings.AirCoefficient, 0.0043);
  EXPECT_EQ(r.settings.IdleStop, 1);
  EXPECT_EQ(r.settings.IdleStopWait, 5);
  EXPECT_EQ(r.settings.StartIdleStop, 1);
  EXPECT_EQ(r.settings.StartIdleStopTime, 10);
  EXPECT_EQ(r.settings.EngineStartTiming, 2);
  EXPECT_EQ(r.settings.Kf1, 1.05);
  EXPECT_EQ(r.settings.Kf2, 0.98);
  EXPECT_EQ(r.settings.UrbanScheduleFile, "urban.txt");
  EXPECT_EQ(r.settings.HighwayScheduleFile, "highway gears.txt");
  EXPECT_EQ(r.settings.ShiftParamFile, "AMT_val.txt");
}

TEST(ReadSpec, UnquotedNameWithBlankKeepsItsFirstWordAndTheNextValueStaysInPlace) {
  std::vector<std::string> lines = labelledSpecLines();
  // Without quotes the name takes only "Test". The rest of the line is dropped and the category
  // still comes from the next line.
  lines[0] = "Test truck 1";
  const SpecRecords r = readSpecLines(lines);
  EXPECT_EQ(r.settings.VehicleName, "Test");
  EXPECT_EQ(r.settings.Category, "t5");
}

TEST(ReadSpec, FlatTireRadiusScalesTheRollingResistanceAddend) {
  struct Case {
    const char* flatTireRadius;
    double rollAddend;
  };
  // The cases fit addend × sqrt(1 / (radius + 1)): 0 gives sqrt(1) = 1, and 3 gives sqrt(1/4) =
  // 0.5. The comparison is exact, so the reader must compute the same double.
  const Case cases[] = {
      {"0", 0.001},                                   // unchanged
      {"3", 0.0005},                                  // halved
      {"0.5", 0.001 * std::sqrt(1.0 / (0.5 + 1.0))},  // by the root of 2/3
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = labelledSpecLines();
    lines[6] = c.flatTireRadius;
    const SpecRecords r = readSpecLines(lines);
    EXPECT_EQ(r.settings.RollAddend, c.rollAddend) << "FlatTireRadius " << c.flatTireRadius;
    EXPECT_EQ(r.vehicle.FlatTireRadius, std::stod(c.flatTireRadius));
  }
}

TEST(ReadSpec, IdleStopNotFittedNeverStopsTheEngine) {
  struct Case {
    const char* idleStop;
    const char* startIdleStop;
    int wait;
    int startTime;
  };
  // Each flag works on its own time: 0 sets that time to 999, and any other value keeps the time
  // as read.
  const Case cases[] = {
      {"0", "0", 999, 999}, {"1", "1", 5, 10},
      {"2", "2", 5, 10},  // any value but 0 keeps the times as read
      {"0", "1", 999, 10},  {"1", "0", 5, 999},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = labelledSpecLines();
    lines[10] = c.idleStop;
    lines[12] = c.startIdleStop;
    const SpecRecords r = readSpecLines(lines);
    EXPECT_EQ(r.settings.IdleStopWait, c.wait) << c.idleStop << " " << c.startIdleStop;
    EXPECT_EQ(r.settings.StartIdleStopTime, c.startTime) << c.idleStop << " " << c.startIdleStop;
  }
}

TEST(ReadSpec, FailuresEndTheRunWithTheirMessages) {
  const std::string readFailure = " Failed to read spec_data file ";
  struct Case {
    const char* what;
    std::size_t line;  // the line replaced; past the end: the file is cut there
    const char* value;
    std::string message;  // "@" stands for the file's name
  };
  const Case cases[] = {
      {"letters in the final ratio", 4, "four", readFailure},
      {"decimal point in the trace output", 7, "1.0", readFailure},
      {"decimal point in the idle stop", 10, "1.", readFailure},
      {"decimal point in the engine start timing", 14, "2.5", readFailure},
      {"letters in Kf2", 16, "x", readFailure},
      {"flat-road tire radius -1", 6, "-1",
       " Invalid spec-file [ @ ]: flat-road tire radius -1 is not above -1"},
      {"flat-road tire radius -2.5", 6, "-2.5",
       " Invalid spec-file [ @ ]: flat-road tire radius -2.5 is not above -1"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::vector<std::string> lines = labelledSpecLines();
    lines[c.line] = c.value;
    const std::string path = dir.write("spec.txt", joined(lines));
    std::string expected = c.message;
    // Only messages with "@" name the file; the read-failure message holds no name and is left as
    // it is.
    if (const auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, path);
    EXPECT_EQ(stopLines([&] { readSpec(path); }), std::vector<std::string>{expected}) << c.what;
  }
}

TEST(ReadSpec, ReadErrorComesBeforeTheFlatTireRadiusRefusal) {
  ScratchDir dir;
  std::vector<std::string> lines = labelledSpecLines();
  lines[6] = "-1";
  lines[15] = "one";
  const std::string path = dir.write("spec.txt", joined(lines));
  EXPECT_EQ(stopLines([&] { readSpec(path); }),
            std::vector<std::string>{" Failed to read spec_data file "});
}

TEST(ReadSpec, MissingFileIsAFreeFormatLineAndAShortFileEndsAtTheEndOfFile) {
  ScratchDir dir;
  const std::string missing = dir.file("nothing.txt");
  // The open failure has its own form, two blanks and "Cannot open spec-file :", unlike the
  // bracketed form of the other readers.
  EXPECT_EQ(stopLines([&] { readSpec(missing); }),
            std::vector<std::string>{"  Cannot open spec-file : " + missing});

  std::vector<std::string> lines = labelledSpecLines();
  // With the last line gone, reading the twentieth value meets the end of the file.
  lines.pop_back();
  const std::string shortFile = dir.write("short.txt", joined(lines));
  EXPECT_EQ(stopLines([&] { readSpec(shortFile); }),
            std::vector<std::string>{testing::unguardedLine(shortFile, ReadStatus::EndOfFile)});
}

// The kind of value a reader's item takes, and the field it fills.
ValueKind kindOf(const FreeItem& item) {
  // A WholeText item is neither an integer nor a real pointer, so it counts as text, like a plain
  // text item.
  if (std::holds_alternative<std::int32_t*>(item)) return ValueKind::Integer;
  if (std::holds_alternative<double*>(item)) return ValueKind::Real;
  return ValueKind::Text;
}

const void* fieldOf(const FreeItem& item) {
  return std::visit(
      [](auto target) -> const void* {
        // Pointer items give the field itself, and a WholeText item gives its text member, so
        // items of both text forms that write one string give the same address.
        if constexpr (std::is_pointer_v<decltype(target)>) {
          return target;
        } else {
          return target.text;
        }
      },
      item);
}

// The one description of the twenty values: each names a field of its own,
// of its kind, under a key of its own; the reader fills them in this order.
TEST(SpecItems, EachItemNamesItsOwnFieldOfItsKind) {
  RunSettings settings;
  VehicleSpec vehicle;
  GearboxSpec gearbox;
  std::set<const void*> fields;
  std::set<std::string_view> keys;
  for (const SpecItem& item : kSpecItems) {
    const FreeItem field = item.field(settings, vehicle, gearbox);
    EXPECT_EQ(kindOf(field), item.kind) << item.key;
    // A repeated address would mean two items write the same field.
    EXPECT_TRUE(fields.insert(fieldOf(field)).second) << item.key;
    EXPECT_TRUE(keys.insert(item.key).second) << item.key;
  }
  // Each insert must succeed, so this count matches only if the walk over kSpecItems gave
  // kSpecItemCount distinct fields.
  EXPECT_EQ(fields.size(), kSpecItemCount);
}

}  // namespace
}  // namespace hdfe
