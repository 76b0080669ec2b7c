// Values no vehicle can have, data files too large to be real, and inputs
// that are not files: each refused with one line naming the file and the
// value, with the place in the file for tools that point at it. Byte order
// marks at the start of a file are passed over.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "input/input_files.h"
#include "input/readers.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

// Each line, the last one included, gets a carriage return and line feed, so a reader meets the
// same line ending after the final value as after any other.
std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The stop `call` throws; a stop with no line when it returns.
FatalStop stopOf(const std::function<void()>& call) {
  // Only a FatalStop is caught; any other exception passes on to the test.
  try {
    call();
  } catch (const FatalStop& stop) {
    return stop;
  }
  // If the call returns, the input was taken. The test is marked failed, and a stop with no lines
  // comes back, so the caller's later checks on it fail too.
  ADD_FAILURE() << "the input was accepted";
  return FatalStop(Channel::Out, {});
}

// Twenty lines, one value each, in the order the reader takes them. The tests below use these
// indices: 4 final ratio, 5 radius, 6 flat, 8 rolling, 9 air, 10 idle stop, 11 wait, 12 at start,
// 13 duration, 14 start timing, 15 Kf1, 16 Kf2.
std::vector<std::string> specLines() {
  return {"'Test truck'  name", "T5  category", "engine.txt",  "trans.txt",       "4.875  final",
          "0.375  radius",      "0.375  flat",  "0  trace",    "0.0055  rolling", "0.0287  air",
          "1  idle stop",       "3  wait",      "1  at start", "10  duration",    "2  start timing",
          "1.05  Kf1",          "0.98  Kf2",    "urban.txt",   "highway.txt",     "shift.txt"};
}

// Reads from memory under the name "spec.txt", which the messages and where.file are checked
// against. The records are dropped, because only the stop matters.
void readSpecText(const std::string& text) {
  std::istringstream in(text);
  RunSettings settings;
  VehicleSpec vehicle;
  GearboxSpec gearbox;
  READSPEC(in, "spec.txt", settings, vehicle, gearbox);
}

struct ValueCase {
  std::size_t line;     // from 0
  std::string value;    // written in place of the line's value
  std::string message;  // after " Invalid spec-file [ spec.txt ]: "
};

TEST(Refusals, SpecFileValuesNoVehicleCanHave) {
  const ValueCase cases[] = {
      {4, "0", "final ratio 0 is not above 0"},
      {4, "-4.875", "final ratio -4.875 is not above 0"},
      {5, "-0.375", "tire radius -0.375 is not above 0"},
      {5, "0.0", "tire radius 0 is not above 0"},
      {8, "-0.001", "rolling resistance addend -0.001 is negative"},
      {9, "-1e-3", "air resistance coefficient -0.001 is negative"},
      {15, "-1", "Kf1 -1 is not above 0"},
      {16, "0", "Kf2 0 is not above 0"},
      {11, "-1", "idle stop wait -1 is negative"},
      {13, "-5", "start idle stop time -5 is negative"},
      {14, "-2", "engine start timing -2 is negative"},
  };
  for (const ValueCase& c : cases) {
    std::vector<std::string> lines = specLines();
    lines[c.line] = "  " + c.value + "  label";
    const FatalStop stop = stopOf([&] { readSpecText(crlfLines(lines)); });
    EXPECT_EQ(stop.channel, Channel::Err) << c.value;
    // The message prints the value as a number (0.0 becomes 0, -1e-3 becomes -0.001), while
    // where.text below keeps the characters as written.
    EXPECT_EQ(stop.lines,
              std::vector<std::string>{" Invalid spec-file [ spec.txt ]: " + c.message});
    EXPECT_EQ(stop.where.file, "spec.txt") << c.message;
    EXPECT_EQ(stop.where.line, static_cast<std::int32_t>(c.line + 1)) << c.message;
    EXPECT_EQ(stop.where.column, 3) << c.message;
    EXPECT_EQ(stop.where.text, c.value) << c.message;
  }
}

TEST(Refusals, IdleStopTimesNotInEffectAreNotChecked) {
  std::vector<std::string> lines = specLines();
  lines[10] = "0";  // no idle stop: the wait is replaced by 999
  lines[11] = "-1";
  lines[12] = "0";  // none at the start either
  lines[13] = "-1";
  EXPECT_NO_THROW(readSpecText(crlfLines(lines)));
}

TEST(Refusals, TransmissionRatiosMustBeAboveZero) {
  const struct {
    std::vector<std::string> lines;
    std::string message;
    // where.line is the file line of the refused value. In the first case the fourth line, -1, is
    // the value named as main gear ratio 2.
    std::int32_t line;
  } cases[] = {
      {{"1", "3", "5.0", "-1", "1.0", "1", "1.0", "0"},
       " Invalid transmission file [ t.txt ]: main gear ratio 2 -1 is not above 0",
       4},
      {{"1", "1", "5.0", "2", "1.0", "0", "0"},
       " Invalid transmission file [ t.txt ]: auxiliary ratio 2 0 is not above 0",
       6},
      // A negative number of low gears was once taken as it came.
      {{"-2  low gears", "1", "5.0", "1", "1.0", "0"},
       " Invalid transmission file [ t.txt ]: negative number of low gears (-2)",
       1},
  };
  for (const auto& c : cases) {
    std::istringstream in(crlfLines(c.lines));
    GearboxSpec gearbox;
    // Only the message and the line are checked here; the column is not.
    const FatalStop stop = stopOf([&] { READTRANS(in, "t.txt", gearbox); });
    EXPECT_EQ(stop.lines, std::vector<std::string>{c.message});
    EXPECT_EQ(stop.where.line, c.line) << c.message;
  }
}

TEST(Refusals, EngineSpeeds) {
  const struct {
    const char *idle, *rated, *overrun;
    std::string message;
  } cases[] = {
      {"0", "2800", "3100", "idle speed 0 is not above 0"},
      {"-650", "2800", "3100", "idle speed -650 is not above 0"},
      {"650", "2800", "650", "overrun limit speed 650 is not above idle speed 650"},
      {"650", "2800", "600", "overrun limit speed 600 is not above idle speed 650"},
  };
  for (const auto& c : cases) {
    // The sixth line is the overrun limit. It must lie strictly above idle: equal speeds of 650
    // are refused just as 600 is.
    std::istringstream in(
        crlfLines({"map.txt", "full.txt", "mot.txt", c.idle, c.rated, c.overrun}));
    RunSettings settings;
    EngineSpec engine;
    const FatalStop stop = stopOf([&] { READENGINE(in, "e.txt", settings, engine); });
    EXPECT_EQ(stop.lines, std::vector<std::string>{" Invalid engine file [ e.txt ]: " + c.message});
  }
}

// A negative fuel rate at a map point once gave URBAN 889 km/l and an
// AVERAGE beyond the results file's field, with exit status 0.
TEST(Refusals, NegativeFuelRateAtAMapPoint) {
  const struct {
    std::vector<std::string> lines;
    std::string message;
    std::int32_t line, column;
  } cases[] = {
      {{"MAP", "head", "650 0 1", "650 10 1", "", "800 10 -2.5  measured"},
       " Invalid fuel map [ map.txt ]: fuel rate -2.5 at line 6 is negative",
       6,
       8},
      {{"MAP", "head", "650 0 1", "800 10 -1e-300", "650 10 1"},
       " Invalid fuel map [ map.txt ]: fuel rate -1e-300 at line 4 is negative",
       4,
       8},
  };
  for (const auto& c : cases) {
    std::istringstream in(crlfLines(c.lines));
    FuelMap map;
    const FatalStop stop = stopOf([&] { READFMAP(in, "map.txt", map); });
    EXPECT_EQ(stop.lines, std::vector<std::string>{c.message});
    EXPECT_EQ(stop.where.line, c.line) << c.message;
    EXPECT_EQ(stop.where.column, c.column) << c.message;
  }
  // No fuel at a point (the motoring side of a map) stays allowed.
  std::istringstream zero(crlfLines({"MAP", "head", "650 0 1", "650 0 0", "800 -0 -0.0"}));
  FuelMap map;
  // -0 and -0.0 compare equal to zero, so they pass a check for values below zero.
  EXPECT_NO_THROW(READFMAP(zero, "map.txt", map));
}

TEST(Refusals, NegativeIdleFuelRateAndShiftFactors) {
  // The third line is the idle point; a negative rate there gets its own message. Column 7 follows
  // "650 0 ", which is six characters.
  std::istringstream map(crlfLines({"MAP", "head", "650 0 -1", "650 10 1", "800 10 2"}));
  FuelMap fuelMap;
  const FatalStop mapStop = stopOf([&] { READFMAP(map, "map.txt", fuelMap); });
  EXPECT_EQ(mapStop.lines, std::vector<std::string>{
                               " Invalid fuel map [ map.txt ]: idle fuel rate -1 is negative"});
  EXPECT_EQ(mapStop.where.line, 3);
  EXPECT_EQ(mapStop.where.column, 7);
  EXPECT_EQ(mapStop.where.text, "-1");

  // Each pass makes one of the three factors -0.5, and the refusal must name that factor and its
  // line, k + 1.
  for (int k = 0; k < 3; ++k) {
    std::vector<std::string> factors = {"0.15", "0.1", "0.2"};
    factors[static_cast<std::size_t>(k)] = "-0.5";
    const char* what[] = {"Nes factor", "Nec factor", "gear minimum speed factor"};
    std::istringstream in(crlfLines(factors));
    RunSettings settings;
    settings.Category = "T5";
    VehicleSpec vehicle;
    EngineSpec engine;
    GearboxSpec gearbox;
    const FatalStop stop =
        stopOf([&] { SETVEHICLE(in, "s.txt", settings, vehicle, engine, gearbox); });
    EXPECT_EQ(stop.lines, std::vector<std::string>{" Invalid shift parameter file [ s.txt ]: " +
                                                   std::string(what[k]) + " -0.5 is negative"});
    EXPECT_EQ(stop.where.line, k + 1);
  }
}

// Two header lines, then `points` points at speeds 500, 501, and so on, each with torque 100.
std::string torqueText(std::int32_t points) {
  std::string text = "curve\r\nspeed torque\r\n";
  for (std::int32_t k = 0; k < points; ++k) text += std::to_string(500 + k) + " 100\r\n";
  return text;
}

// Speed lines of `perLine` points each.
std::string fuelMapText(std::int32_t lines, std::int32_t perLine) {
  // Three header lines, the third being the idle point at 600, then lines × perLine points, with
  // speeds 600 + s and torques 0 up to perLine - 1.
  std::string text = "MAP\r\nhead\r\n600 0 0.5\r\n";
  for (std::int32_t s = 0; s < lines; ++s) {
    for (std::int32_t t = 0; t < perLine; ++t) {
      text += std::to_string(600 + s) + " " + std::to_string(t) + " 1\r\n";
    }
  }
  return text;
}

TEST(Refusals, SizeBounds) {
  const struct {
    std::string text;
    bool torque;
    std::string message;  // empty: accepted
  } cases[] = {
      {torqueText(kMaxTorquePoints), true, ""},
      {torqueText(kMaxTorquePoints + 1), true,
       " Invalid torque curve [ f.txt ]: more than 10000 points"},
      {fuelMapText(100, 1000), false, ""},
      {fuelMapText(1001, 100), false, " Invalid fuel map [ f.txt ]: more than 100000 points"},
      {fuelMapText(1001, 1), false,
       " Invalid fuel map [ f.txt ]: 1001 speed lines, more than 1000"},
      {fuelMapText(1, 1001), false,
       " Invalid fuel map [ f.txt ]: 1001 points at speed 600, more than 1000 on one speed line"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    TorqueCurve curve;
    FuelMap map;
    // Each case gets a fresh stream and fresh records, and only the reader its flag picks runs.
    const auto read = [&] {
      if (c.torque) {
        READTORQUE(in, "f.txt", curve);
      } else {
        READFMAP(in, "f.txt", map);
      }
    };
    if (c.message.empty()) {
      EXPECT_NO_THROW(read());
    } else {
      EXPECT_EQ(stopOf(read).lines, std::vector<std::string>{c.message});
    }
  }
}

TEST(Refusals, ReadFailuresCarryTheirPlace) {
  std::vector<std::string> lines = specLines();
  // The empty line moves every value down one index. lines[6] now holds the radius and lines[7]
  // the flat-road radius, which gets the unreadable "0.3x7" after three blanks.
  lines.insert(lines.begin() + 2, "");
  lines[6] = "4.875 label";
  lines[7] = "   0.3x7  radius";
  const FatalStop spec = stopOf([&] { readSpecText(crlfLines(lines)); });
  EXPECT_EQ(spec.lines, std::vector<std::string>{" Failed to read spec_data file "});
  EXPECT_EQ(spec.where.file, "spec.txt");
  EXPECT_EQ(spec.where.line, 8);
  EXPECT_EQ(spec.where.column, 4);
  EXPECT_EQ(spec.where.text, "0.3x7");

  std::istringstream torque("curve\r\nhead\r\n500 100\r\n\r\n600 1O0\r\n");
  TorqueCurve curve;
  const FatalStop point = stopOf([&] { READTORQUE(torque, "full.txt", curve); });
  EXPECT_EQ(point.where.line, 5);
  EXPECT_EQ(point.where.column, 5);
  EXPECT_EQ(point.where.text, "1O0");
}

// Inputs by name: a byte order mark is passed over, whether the text comes
// from a file or from memory; a name that is not a regular file gets the
// reader's own open failure at once, a FIFO without a writer included.
TEST(Refusals, InputsByName) {
  testing::ScratchDir dir;
  const std::string bom = "\xEF\xBB\xBF";
  // The mark comes before the first line, so the map name is read correctly only if the mark is
  // skipped.
  const std::string withMark = dir.write(
      "engine.txt", bom + crlfLines({"map.txt", "f.txt", "m.txt", "650", "2800", "3100"}));
  RunSettings settings;
  EngineSpec engine;
  READENGINE(withMark, settings, engine);
  EXPECT_EQ(settings.FuelMapFile, "map.txt");

  // A text held in memory under a name that is not on disk. Its quoted first value keeps its
  // blank.
  InputFiles files;
  files.texts["held.txt"] =
      bom + crlfLines({"'held map.txt'", "f.txt", "m.txt", "650", "2800", "3100"});
  READENGINE("held.txt", settings, engine, files);
  // The same settings are reused, so this checks that the in-memory read replaced the name read
  // from disk.
  EXPECT_EQ(settings.FuelMapFile, "held map.txt");

  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A directory, a FIFO, /dev/null (a character device) and a name that does not exist. Each gets
  // the same open message, with where.file set to the name.
  for (const std::string& name :
       {dir.path().string(), fifo, std::string("/dev/null"), (dir.path() / "missing").string()}) {
    const FatalStop stop = stopOf([&] { READENGINE(name, settings, engine); });
    EXPECT_EQ(stop.lines, std::vector<std::string>{" Cannot open engine file [ " + name + " ]"});
    EXPECT_EQ(stop.where.file, name);
  }
}

}  // namespace
}  // namespace hdfe
