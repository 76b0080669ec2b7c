// Torque curve files: headers, counting and second pass, the speed sort, and
// the failures, including lines that hold a speed without its torque.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "input/readers.h"
#include "input/stop_message.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

using testing::crlf;
using testing::ScratchDir;
using testing::stopLines;

using CurvePoints = std::vector<std::pair<double, double>>;

// Lists the curve's points as (speed, torque) pairs from index 1 to Count. Index 0 is never read,
// so Speed and Torque hold Count + 1 entries, as the size check of 4 for a count of 3 shows.
CurvePoints pointsOf(const TorqueCurve& curve) {
  CurvePoints points;
  for (std::int32_t i = 1; i <= curve.Count; ++i)
    points.emplace_back(curve.Speed[i], curve.Torque[i]);
  return points;
}

// A failed read throws FatalStop out of this call, and stopLines catches it.
TorqueCurve readTorque(const std::string& path) {
  TorqueCurve curve;
  READTORQUE(path, curve);
  return curve;
}

TEST(ReadTorque, PointsAreSortedBySpeedWithTheirTorques) {
  ScratchDir dir;
  // The two header lines are skipped whatever they hold. A data line may separate speed and torque
  // by spaces or by a comma, and words after the torque are ignored.
  const TorqueCurve curve = readTorque(dir.write("full.txt", crlf("full-load curve\n"
                                                                  "rpm  Nm\n"
                                                                  "1600 900\n"
                                                                  "800  600   comment\n"
                                                                  "1200,1000\n")));
  EXPECT_EQ(curve.Count, 3);
  ASSERT_EQ(curve.Speed.size(), 4u);
  EXPECT_EQ(pointsOf(curve), (CurvePoints{{800, 600}, {1200, 1000}, {1600, 900}}));
}

TEST(ReadTorque, HeadersAreWholeLinesEvenEmptyAndEmptyDataLinesAreSkipped) {
  ScratchDir dir;
  // The empty first line and the data-like second line are both headers. Empty and blank lines
  // after them add no point and break no count.
  const TorqueCurve curve = readTorque(
      dir.write("motoring.txt", "\n1000 999 looks like data\n600 -40\n\n  \t\n2200 -120\n"));
  EXPECT_EQ(pointsOf(curve), (CurvePoints{{600, -40}, {2200, -120}}));
}

TEST(ReadTorque, EqualSpeedsInsideTheCurveStayInTheOrderTheGappedSortLeaves) {
  ScratchDir dir;
  // Equal speeds inside the curve are accepted; only equal speeds at either end fail, as the
  // failure cases below show.
  const TorqueCurve curve =
      readTorque(dir.write("full.txt", "h\nh\n1200 10\n900 20\n1200 30\n600 40\n1500 50\n"));
  // The gap-2 pass carries (1200, 30) ahead of (1200, 10).
  EXPECT_EQ(pointsOf(curve),
            (CurvePoints{{600, 40}, {900, 20}, {1200, 30}, {1200, 10}, {1500, 50}}));
}

TEST(ReadTorque, ManyPointsInReverseOrderComeOutAscending) {
  ScratchDir dir;
  std::string content = "h\nh\n";
  CurvePoints expected;
  // Twenty-three points run from 2300 down to 100, with torque k at speed k * 100, so each torque
  // shows which point it came with.
  for (int k = 23; k >= 1; --k) content += std::to_string(k * 100) + " " + std::to_string(k) + "\n";
  for (int k = 1; k <= 23; ++k) expected.emplace_back(k * 100, k);
  EXPECT_EQ(pointsOf(readTorque(dir.write("full.txt", content))), expected);
}

TEST(ReadTorque, FailuresEndTheRunWithTheirMessages) {
  struct Case {
    const char* what;
    const char* content;
    const char* message;  // after the file name
  };
  const std::string failed = " Failed to read torque data. Data No.= ";
  const Case cases[] = {
      {"a speed without torque shifts no later point", "h\nh\n1000 500\n1200\n1400 600\n",
       "2 in [ "},
      {"a last line holding a speed only", "h\nh\n1000 500\n1200 600\n1400\n", "3 in [ "},
      {"a trailing word after the data", "h\nh\n1000 500\n1200 600\nend\n", "3 in [ "},
      {"letters for a torque", "h\nh\n1000 five\n", "1 in [ "},
      {"headers only", "h\nh\n", ": fewer than two points (0)"},
      {"one point", "h\nh\n1000 500\n", ": fewer than two points (1)"},
      {"equal speeds at the low end", "h\nh\n1400 600\n800 300\n800 350\n",
       ": equal speeds in its first two points (800)"},
      {"equal speeds at the high end", "h\nh\n2200.5 600\n800 300\n2200.5 350\n",
       ": equal speeds in its last two points (2200.5)"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string path = dir.write("full.txt", c.content);
    const std::string message = c.message;
    // A message ending in a space is a read failure: the data number and "in [ " come before the
    // path, e.g. " Failed to read torque data. Data No.= 2 in [ path ]". Any other message follows
    // " Invalid torque curve [ path ]".
    const std::string expected = message.back() == ' '
                                     ? failed + message + path + " ]"
                                     : " Invalid torque curve [ " + path + " ]" + message;
    EXPECT_EQ(stopLines([&] { readTorque(path); }), std::vector<std::string>{expected}) << c.what;
  }
}

TEST(ReadTorque, MissingFileAndFewerThanTwoHeaderLines) {
  ScratchDir dir;
  // Nothing is written at this path, so opening it fails.
  const std::string missing = dir.file("missing.txt");
  EXPECT_EQ(stopLines([&] { readTorque(missing); }),
            std::vector<std::string>{" Cannot open torque data file [ " + missing + " ]"});
  const std::string oneLine = dir.write("one.txt", "only a header\n");
  // The file ends while the second header is read. That gives the shared unguarded-read message
  // for EndOfFile, not a torque message.
  EXPECT_EQ(stopLines([&] { readTorque(oneLine); }),
            std::vector<std::string>{testing::unguardedLine(oneLine, ReadStatus::EndOfFile)});
}

// A curve given is taken as read, from the first layer that holds the file,
// with its text or alone; a layer above it that holds only a text has that
// text read.
TEST(ReadTorque, ACurveGivenIsTakenAsRead) {
  // One point, with index 0 unused as in a read curve.
  TorqueCurve given;
  given.Count = 1;
  given.Speed = {0.0, 900.0};
  given.Torque = {0.0, 700.0};
  InputFiles common;
  common.texts["full.txt"] = "a\nb\n800 600\n1200 1000\n";
  common.torqueCurves["full.txt"] = given;
  InputFiles variant;
  variant.common = &common;
  TorqueCurve curve;
  // The trailing spaces of the name still match "full.txt". The curve held in common is returned
  // as given, although common's text beside it would give two points.
  READTORQUE("full.txt  ", curve, variant);
  EXPECT_EQ(pointsOf(curve), pointsOf(given));

  // Once variant, the nearer layer, holds a text of that name, that text is read instead of the
  // curve in common.
  variant.texts["full.txt"] = "a\nb\n700 500\n900 650\n";
  READTORQUE("full.txt", curve, variant);
  EXPECT_EQ(pointsOf(curve), (CurvePoints{{700, 500}, {900, 650}}));

  InputFiles curveAlone;
  // curveAlone is nearest and holds a curve with no text, so its curve wins over variant's text.
  curveAlone.torqueCurves["full.txt"] = given;
  curveAlone.common = &variant;
  READTORQUE("full.txt", curve, curveAlone);
  EXPECT_EQ(pointsOf(curve), pointsOf(given));
}

}  // namespace
}  // namespace hdfe
