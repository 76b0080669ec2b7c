// Own routes: the route file's reader and its refusals, and a route
// evaluated as the built-in cycles are, to the last bit.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/fields.h"
#include "eval/evaluate.h"
#include "eval/figure_table.h"
#include "input/route_file.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

// A built-in cycle's tables as a route file: every double as the shortest
// text that reads back as it.
std::string routeText(const DriveCycle& cycle, bool altitudes) {
  std::string text =
      altitudes ? "second,speed_km_per_h,altitude_m\n" : "second,speed_km_per_h,grade_pct\n";
  double altitude = 100.0;
  for (std::int32_t t = 0; t <= cycle.Seconds; ++t) {
    const auto i = static_cast<std::size_t>(t);
    double road = cycle.Grade[i];
    if (altitudes) {
      // The altitude climbs by the rise of the grade over the distance
      // driven in the second at the mean of its target speeds.
      if (t > 0) {
        const double distance = (cycle.Vtarget[i - 1] + cycle.Vtarget[i]) / 2.0 / 3.6;
        const double g = cycle.Grade[i];
        altitude = altitude + distance * g / std::sqrt(100.0 * 100.0 + g * g);
      }
      road = altitude;
    }
    text += std::to_string(t) + "," + formatShortest(cycle.Vtarget[i]) + "," +
            formatShortest(road) + "\r\n";
  }
  return text;
}

struct RouteExample {
  explicit RouteExample(const char* name) {
    testing::copyExample(name, scratch.path());
    inside.emplace(scratch.path());
    vehicle.settings.InputName = "spec.txt";
    loadVehicle(vehicle);
  }
  testing::ScratchDir scratch;
  std::optional<testing::WorkingDirectory> inside;
  LoadedVehicle vehicle;
};

RouteRun runOf(const std::string& text, const std::string& file, const CycleEvaluation& cycle) {
  return {std::make_shared<const RouteTable>(parseRoute(text, file)),
          std::vector<std::int32_t>(cycle.trace.Shift.begin() + 1, cycle.trace.Shift.end())};
}

void expectSameBits(const ModeFigures& route, const ModeFigures& cycle) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(route.FuelEconomy),
            std::bit_cast<std::uint64_t>(cycle.FuelEconomy));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(route.AveSpeed),
            std::bit_cast<std::uint64_t>(cycle.AveSpeed));
}

// URBAN's speeds on a level road and HIGHWAY's speeds and grades, as route
// files (HIGHWAY also as altitudes integrated from its grades), give those
// cycles' figures and counts to the last bit: a manual, the torque-converter
// automatic (its factors by the route's kind) and the tractor that lacks
// torque on the steepest climbs.
TEST(Routes, RouteEqualToABuiltInCycleGivesItsFiguresToTheLastBit) {
  for (const char* name : {"t5-truck", "br4-city-bus", "tt2-tractor"}) {
    SCOPED_TRACE(name);
    RouteExample example(name);
    const Evaluation base = evaluate(example.vehicle);
    ASSERT_TRUE(base.complete());
    EvaluateOptions options;
    options.routes = {runOf(routeText(urbanCycle(), false), "urban-copy.csv", base.urban),
                      runOf(routeText(highwayCycle(), false), "highway-copy.csv", base.highway),
                      runOf(routeText(highwayCycle(), true), "highway-hills.csv", base.highway)};
    EXPECT_FALSE(options.routes[1].route->fromAltitude);
    EXPECT_TRUE(options.routes[2].route->fromAltitude);
    // The altitude form's grades are HIGHWAY's own doubles.
    EXPECT_EQ(options.routes[2].route->Grade,
              std::vector<double>(highwayCycle().Grade.begin(), highwayCycle().Grade.end()));
    const Evaluation e = evaluate(example.vehicle, options);
    ASSERT_TRUE(e.complete());
    ASSERT_EQ(e.routes.size(), 3u);
    EXPECT_EQ(e.routes[0].name, "urban_copy");
    const CycleEvaluation* cycles[] = {&base.urban, &base.highway, &base.highway};
    const ModeFigures* figures[] = {&base.urbanFigures, &base.highwayFigures, &base.highwayFigures};
    for (std::size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(e.routes[k].name);
      const RouteEvaluation& route = e.routes[k];
      ASSERT_TRUE(route.complete());
      expectSameBits(route.figures, *figures[k]);
      EXPECT_EQ(route.run.trace.FC, cycles[k]->trace.FC);
      EXPECT_EQ(route.run.trace.Vreal, cycles[k]->trace.Vreal);
      EXPECT_EQ(route.run.counts.behindTarget, cycles[k]->counts.behindTarget);
      EXPECT_EQ(route.run.counts.lackOfTorque, cycles[k]->counts.lackOfTorque);
      EXPECT_EQ(route.run.counts.outsideMap, cycles[k]->counts.outsideMap);
      // The route's columns convert its own km/l as the built-in ones do.
      const RouteFigureSet set = routeFigureSetOf(route);
      const FigureSet builtIn = figureSetOf(base);
      const Span span = k == 0 ? Span::Urban : Span::Highway;
      for (const RouteFigureColumn& column : routeFigureColumns()) {
        if (const FigureColumn* same = findFigure(span, column.quantity)) {
          EXPECT_EQ(routeFigureValue(column, set), figureValue(*same, builtIn)) << column.suffix;
        }
      }
      double fuel = 0.0;
      for (std::size_t t = 1; t < route.run.trace.FC.size(); ++t) fuel += route.run.trace.FC[t];
      EXPECT_EQ(route.fuelLitres, fuel / 3600.0);
    }
    // The certification figures stay as they were.
    expectSameBits(e.urbanFigures, base.urbanFigures);
    EXPECT_EQ(e.derived.AverageFC, base.derived.AverageFC);
  }
}

TEST(Routes, ConverterFactorFollowsWhetherTheRouteStopsOnTheWay) {
  const auto route = [](std::vector<double> speeds) {
    RouteTable r;
    r.Vtarget = std::move(speeds);
    r.Seconds = static_cast<std::int32_t>(r.Vtarget.size()) - 1;
    return r;
  };
  EXPECT_EQ(routeConverterFactor(route({0, 0, 10, 20, 0, 0})), 0.96);  // moves off once, stops
  EXPECT_EQ(routeConverterFactor(route({80, 80, 80})), 0.96);
  EXPECT_EQ(routeConverterFactor(route({0, 10, 0, 10, 0})), 0.91);  // stops on the way
  EXPECT_EQ(routeConverterFactor(route({0, 0, 0})), 0.96);
}

TEST(Routes, GradeFromAltitude) {
  // 72 km/h: 20 m a second; a rise of 12 m over 20 m of road is 12 / 16.
  EXPECT_EQ(routeGradeFromAltitude(100.0, 112.0, 72.0, 72.0).grade, 75.0);
  EXPECT_EQ(routeGradeFromAltitude(100.0, 100.0, 72.0, 72.0).grade, 0.0);
  // Standing: no distance; the same altitude carries the grade on.
  EXPECT_TRUE(routeGradeFromAltitude(5.0, 5.0, 0.0, 0.0).standing);
  EXPECT_TRUE(routeGradeFromAltitude(5.0, 5.0, 0.0, 0.0).ok);
  EXPECT_FALSE(routeGradeFromAltitude(5.0, 5.5, 0.0, 0.0).ok);
  EXPECT_FALSE(routeGradeFromAltitude(0.0, 30.0, 72.0, 72.0).ok);  // steeper than the road is long
}

// Each hostile file is refused with its file, line and column.
TEST(Routes, HostileRouteFilesAreRefusedWithFileLineAndColumn) {
  struct Case {
    const char* text;
    const char* where;  // "file:line:column: "
    const char* what;
  };
  const Case cases[] = {
      {"", "r.csv:1:1: ", "no header line"},
      {"# only a comment\n", "r.csv:1:1: ", "no header line"},
      {"second,speed_km_per_h,grade_pct\n0,0,0\n", "r.csv:2:1: ", "at least one second"},
      {"second,speed,grade_pct\n", "r.csv:1:8: ", "unknown column 'speed'"},
      {"second,speed_km_per_h\n0,0\n", "r.csv:1:1: ", "lacks the road"},
      {"second,speed_km_per_h,grade_pct,altitude_m\n", "r.csv:1:33: ", "both grade_pct"},
      {"second,second,speed_km_per_h,grade_pct\n", "r.csv:1:8: ", "column 'second' twice"},
      {"speed_km_per_h,grade_pct\n", "r.csv:1:1: ", "lacks the column second"},
      {"second,speed_km_per_h,grade_pct\n0,0,0\n1,x1,0\n", "r.csv:3:3: ", "not a number: 'x1'"},
      {"second,speed_km_per_h,grade_pct\n0,0,0\n1,,0\n", "r.csv:3:3: ", "speed_km_per_h is empty"},
      {"second,speed_km_per_h,grade_pct\n0,0,0\n1,5,0,7\n", "r.csv:3:7: ", "4 fields"},
      {"second,speed_km_per_h,grade_pct\n0,0,0\n1,5\n", "r.csv:3:1: ", "2 fields"},
      {"second,speed_km_per_h,grade_pct\n0,0,0\n2,5,0\n", "r.csv:3:1: ", "second 1 follows"},
      {"second,speed_km_per_h,grade_pct\n0,0,0\n1.5,5,0\n", "r.csv:3:1: ", "second '1.5'"},
      {"second,speed_km_per_h,grade_pct\n0,0,0\n1,-3,0\n", "r.csv:3:3: ", "outside 0 to 250"},
      {"second,speed_km_per_h,grade_pct\n0,0,0\n1,nan,0\n", "r.csv:3:3: ", "not a number"},
      {"second,speed_km_per_h,grade_pct\n0,0,0\n1,1e400,0\n", "r.csv:3:3: ", "not a number"},
      {"second,speed_km_per_h,grade_pct\n0,0,0\n1,5,60\n", "r.csv:3:5: ", "outside -50 to 50"},
      {"second,speed_km_per_h,grade_pct\n0,0,0\n1, 5\x01,0\n", "r.csv:3:4: ", "'5\\x01'"},
      {"second,speed_km_per_h,altitude_m\n0,0,10\n1,0,11\n",
       "r.csv:3:5: ", "changes while the target speed is 0"},
      {"second,speed_km_per_h,altitude_m\n0,36,10\n1,36,25\n",
       "r.csv:3:6: ", "as much as the distance"},
      {"second,speed_km_per_h,altitude_m\n0,36,10\n1,36,16\n", "r.csv:3:6: ", "steeper than 50 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseRoute(c.text, "r.csv");
      ADD_FAILURE() << "not refused";
    } catch (const FatalStop& stop) {
      ASSERT_EQ(stop.lines.size(), 1u);
      EXPECT_EQ(stop.lines[0].rfind(c.where, 0), 0u) << stop.lines[0];
      EXPECT_NE(stop.lines[0].find(c.what), std::string::npos) << stop.lines[0];
      EXPECT_EQ(stop.where.file, "r.csv");
      EXPECT_GT(stop.where.line, 0);
      EXPECT_GT(stop.where.column, 0);
    }
  }
}

TEST(Routes, ReaderTakesCommentsBlanksAndCrLfAndBoundsTheRoute) {
  const RouteTable r = parseRoute(
      "# a route\r\n second , speed_km_per_h , grade_pct \r\n\r\n0,0,0\r\n1, 2.5 ,+1\r\n",
      "dir/my route.csv");
  EXPECT_EQ(r.name, "my_route");
  EXPECT_EQ(r.Seconds, 1);
  EXPECT_EQ(r.Vtarget, (std::vector<double>{0.0, 2.5}));
  EXPECT_EQ(r.Grade, (std::vector<double>{0.0, 1.0}));
  std::string tooLong = "second,speed_km_per_h,grade_pct\n";
  for (std::int32_t t = 0; t <= kMaxRouteSeconds + 1; ++t) tooLong += std::to_string(t) + ",0,0\n";
  EXPECT_THROW(parseRoute(tooLong, "long.csv"), FatalStop);
  EXPECT_THROW(readRouteFile("no such route.csv"), FatalStop);
}

}  // namespace
}  // namespace hdfe
