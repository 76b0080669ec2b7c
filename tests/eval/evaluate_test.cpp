// The one evaluation: the definitions every tool counts with, and
// `evaluate` on the example vehicles and weakened variants of them, its
// events, stops, checks and counts as data.

#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/texts.h"
#include "eval/motion.h"
#include "input/readers.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

using hdfe::testing::bitsOf;
using hdfe::testing::kNaN;

TEST(Definitions, SpeedToleranceIsTheSinglePrecisionHundredthBothWays) {
  struct Case {
    double real, target;
    bool above, behind;
  };
  const Case cases[] = {
      {80.01, 80.0, true, false},  // 0.01 as a double lies above the single-precision 0.01
      {79.99, 80.0, false, true},
      {0.009999999776482582, 0.0, false, false},  // the tolerance itself is within
      {0.0, 0.009999999776482582, false, false},
      {0.009999999776482583, 0.0, true, false},  // the next double up
      {0.0, 0.009999999776482583, false, true},
      {77.0, 80.0, false, true},
      {kNaN, 80.0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(aboveTarget(c.real, c.target), c.above) << c.real << " against " << c.target;
    EXPECT_EQ(behindTarget(c.real, c.target), c.behind) << c.real << " against " << c.target;
  }
  EXPECT_FALSE(aboveFullLoad(100.0));
  EXPECT_TRUE(aboveFullLoad(100.0000001));
  EXPECT_FALSE(aboveFullLoad(kNaN));
}

TEST(Definitions, MeasuredMapReachesTwoPercentAboveItsHighestTorques) {
  FuelMap map;
  map.Count = 5;
  map.Speed = {0.0, 1000.0, 1000.0, 2000.0, 2000.0, 2000.0};
  map.Torque = {0.0, 50.0, 400.0, 100.0, 600.0, 300.0};
  map.Fuel = std::vector<double>(6, 1.0);
  const MapReach reach = mapReachOf(map);
  EXPECT_EQ(reach.speed, (std::vector<double>{1000.0, 2000.0}));
  EXPECT_EQ(reach.top, (std::vector<double>{400.0, 600.0}));
  struct Case {
    double ne, te;
    bool within;
  };
  const Case cases[] = {
      {1000.0, 408.0, true},  {1000.0, 408.1, false}, {1500.0, 500.0 * 1.02, true},
      {1500.0, 511.0, false}, {999.0, 10.0, false},   {2000.1, 10.0, false},
      {2000.0, -500.0, true}, {kNaN, 10.0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withinMeasuredMap(reach, c.ne, c.te), c.within) << c.ne << " rpm " << c.te;
  }
  // The fuel rate's own cases never count: no gear, idling, fuel cut, engine off.
  EngineSpec engine;
  engine.Nidle = 600.0;
  const TorqueCurve motoring = testing::curveOf({{500.0, -50.0}, {3000.0, -150.0}});
  EXPECT_TRUE(outsideMeasuredMap(reach, 3, 2500.0, 100.0, motoring, engine));
  EXPECT_FALSE(outsideMeasuredMap(reach, 0, 2500.0, 100.0, motoring, engine));
  EXPECT_FALSE(outsideMeasuredMap(reach, 3, 600.0, 0.0, motoring, engine));
  EXPECT_FALSE(outsideMeasuredMap(reach, 3, 0.0, 0.0, motoring, engine));
  EXPECT_FALSE(outsideMeasuredMap(reach, 3, 2500.0, -200.0, motoring, engine));
}

// An example vehicle loaded from a scratch copy that a case may edit.
struct Example {
  explicit Example(const char* name) {
    testing::copyExample(name, scratch.path());
    inside.emplace(scratch.path());
  }
  LoadedVehicle load() {
    LoadedVehicle v;
    v.settings.InputName = "spec.txt";
    loadVehicle(v);
    return v;
  }
  testing::ScratchDir scratch;
  std::optional<testing::WorkingDirectory> inside;
};

TEST(Evaluate, ExamplesCompleteWithTheirFiguresChecksAndCounts) {
  for (const char* name : {"t5-truck", "br4-city-bus", "tt2-tractor"}) {
    SCOPED_TRACE(name);
    Example example(name);
    const LoadedVehicle v = example.load();
    const Evaluation e = evaluate(v);
    ASSERT_TRUE(e.complete());
    for (const CycleEvaluation* c : {&e.urban, &e.highway}) {
      EXPECT_TRUE(c->simulated);
      EXPECT_TRUE(c->check.aboveTarget.empty());
      EXPECT_EQ(c->check.torqueAboveFullLoad, 0);
      // Every second behind the target is one the solver noted.
      std::vector<bool> noted(static_cast<std::size_t>(c->cycle.Seconds) + 1, false);
      for (const SolverEvent& ev : c->events) {
        if (ev.kind == SolverEventKind::LackOfTorque) noted[ev.second] = true;
        EXPECT_TRUE(!ev.preparatory || ev.second == 1);
      }
      std::int32_t behind = 0;
      for (std::int32_t t = 1; t <= c->cycle.Seconds; ++t) {
        if (!behindTarget(c->trace.Vreal[t], c->cycle.Vtarget[t])) continue;
        ++behind;
        EXPECT_TRUE(noted[t]) << c->cycle.Name << " second " << t;
      }
      EXPECT_EQ(c->counts.behindTarget, behind);
      EXPECT_GE(c->counts.lackOfTorque, behind);
    }
    EXPECT_GT(e.derived.AverageFC, 0.0);
  }
}

// The gears given as data and the same gears read from the files give the
// very same evaluation.
TEST(Evaluate, GearsGivenAsDataEqualTheScheduleFiles) {
  Example example("t5-truck");
  const LoadedVehicle v = example.load();
  const Evaluation fromFiles = evaluate(v);
  EvaluateOptions options;
  for (auto [schedule, file, seconds] :
       {std::tuple{&options.urbanSchedule, v.settings.UrbanScheduleFile, 1830},
        std::tuple{&options.highwaySchedule, v.settings.HighwayScheduleFile, 3120}}) {
    std::vector<std::int32_t> shift(static_cast<std::size_t>(seconds) + 1);
    READSHIFT(file, seconds, shift);
    schedule->gears.assign(shift.begin() + 1, shift.end());
  }
  const Evaluation fromData = evaluate(v, options);
  EXPECT_EQ(fromData.urban.trace.FC, fromFiles.urban.trace.FC);
  EXPECT_EQ(fromData.highway.trace.Vreal, fromFiles.highway.trace.Vreal);
  EXPECT_EQ(fromData.derived.AverageFC, fromFiles.derived.AverageFC);
  EXPECT_EQ(fromData.highway.events, fromFiles.highway.events);

  options.urbanSchedule.gears.pop_back();
  EXPECT_THROW(evaluate(v, options), std::invalid_argument);
}

// The parts of two evaluations that tell whether they are the same run.
void expectSameEvaluation(const Evaluation& a, const Evaluation& b) {
  for (auto [x, y] : {std::pair{&a.urban, &b.urban}, std::pair{&a.highway, &b.highway}}) {
    EXPECT_EQ(x->simulated, y->simulated);
    for (auto field :
         {&ModeTrace::Vreal, &ModeTrace::Ne, &ModeTrace::Te, &ModeTrace::T_norm, &ModeTrace::FC}) {
      EXPECT_EQ(x->trace.*field, y->trace.*field) << x->cycle.Name;
    }
    EXPECT_EQ(x->events, y->events);
    EXPECT_EQ(x->counts.outsideMap, y->counts.outsideMap);
    EXPECT_EQ(x->counts.lackOfTorque, y->counts.lackOfTorque);
  }
  EXPECT_EQ(a.stop.has_value(), b.stop.has_value());
  if (a.stop && b.stop) {
    EXPECT_EQ(describeStop(*a.stop), describeStop(*b.stop));
  }
  EXPECT_EQ(a.urbanFigures.FuelEconomy, b.urbanFigures.FuelEconomy);
  EXPECT_EQ(a.highwayFigures.FuelEconomy, b.highwayFigures.FuelEconomy);
  EXPECT_EQ(a.derived.AverageFC, b.derived.AverageFC);
}

// An earlier evaluation's motion is taken for a vehicle the solver sees the
// same (another fuel map, idle fuel, Kf, idle stop), its fuel rates as well
// where the fuel inputs are the same, and never for a vehicle that moves
// otherwise: the evaluation is in every case the one made without it.
TEST(Evaluate, MotionOfAVehicleThatMovesAlike) {
  Example example("t5-truck");
  const LoadedVehicle base = example.load();
  EvaluateOptions keep;
  keep.keepMotion = true;
  const Evaluation first = evaluate(base, keep);
  ASSERT_TRUE(first.urban.motion && first.highway.motion);

  struct Case {
    const char* what;
    void (*change)(LoadedVehicle&);
    bool moves, fuels;  // the motion, the fuel rates taken
  };
  const Case cases[] = {
      {"the same vehicle", [](LoadedVehicle&) {}, true, true},
      {"other Kf factors and idle stop",
       [](LoadedVehicle& v) {
         v.settings.Kf1 = 0.93;
         v.settings.Kf2 = 1.1;
         v.settings.IdleStopWait = 3;
         v.settings.EngineStartTiming = 2;
       },
       true, true},
      {"a richer fuel map",
       [](LoadedVehicle& v) {
         for (double& fuel : v.grid.Fuel) fuel *= 1.05;
       },
       true, false},
      {"more idle fuel", [](LoadedVehicle& v) { v.grid.IdleFuel += 0.1; }, true, false},
      {"a fuel grid on other torques", [](LoadedVehicle& v) { v.grid.Torque[5] += 1.0; }, true,
       false},
      {"another motoring curve", [](LoadedVehicle& v) { v.motoring.Torque[2] -= 5.0; }, true,
       false},
      {"a map measured to less torque",
       [](LoadedVehicle& v) {
         for (double& torque : v.fuelMap.Torque) torque *= 0.8;
       },
       true, true},
      {"a heavier truck", [](LoadedVehicle& v) { v.vehicle.Wtest += 1.0; }, false, false},
      {"a final ratio one bit higher",
       [](LoadedVehicle& v) { v.gearbox.FinalRatio = std::nextafter(v.gearbox.FinalRatio, 9.0); },
       false, false},
      {"less full-load torque", [](LoadedVehicle& v) { v.fullLoad.Torque[3] -= 1.0; }, false,
       false},
      {"another minimum speed of a gear", [](LoadedVehicle& v) { v.engine.GearMinSpeed[4] += 1.0; },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedVehicle v = base;
    c.change(v);
    EvaluateOptions options = keep;
    options.urbanMotion = first.urban.motion;
    options.highwayMotion = first.highway.motion;
    const Evaluation reused = evaluate(v, options);
    expectSameEvaluation(reused, evaluate(v));
    EXPECT_EQ(reused.urban.motion == first.urban.motion, c.moves);
    EXPECT_EQ(reused.highway.motion == first.highway.motion, c.moves);
    EXPECT_EQ(movesAlike(*first.urban.motion, v), c.moves);
    // A fuel change shows in the URBAN fuel rates: not those taken.
    if (c.moves && !c.fuels && std::string(c.what) != "another motoring curve") {
      EXPECT_NE(reused.urban.trace.FC, first.urban.trace.FC);
    }
    // A map of less reach has more seconds outside it: not the count taken.
    if (std::string(c.what) == "a map measured to less torque") {
      EXPECT_GT(reused.urban.counts.outsideMap + reused.highway.counts.outsideMap,
                first.urban.counts.outsideMap + first.highway.counts.outsideMap);
    }
  }

  // Other gears: simulated anew.
  EvaluateOptions otherGears = keep;
  otherGears.urbanMotion = first.urban.motion;
  otherGears.urbanSchedule.gears.assign(first.urban.trace.Shift.begin() + 1,
                                        first.urban.trace.Shift.end());
  std::replace(otherGears.urbanSchedule.gears.begin(), otherGears.urbanSchedule.gears.end(), 6, 5);
  const Evaluation regeared = evaluate(base, otherGears);
  EXPECT_NE(regeared.urban.motion, first.urban.motion);
  otherGears.urbanMotion = nullptr;
  expectSameEvaluation(regeared, evaluate(base, otherGears));
}

// Everything a caller that does not read the traces reads of an evaluation:
// the same to the last bit as the plain evaluation's. A cycle taken whole
// from a motion has the plain trace in the motion (Ne before idle stop) and
// its own FC, and no trace of its own.
void expectSameResult(const Evaluation& a, const Evaluation& plain) {
  for (auto [x, y] : {std::pair{&a.urban, &plain.urban}, std::pair{&a.highway, &plain.highway}}) {
    SCOPED_TRACE(x->cycle.Name);
    ASSERT_EQ(x->simulated, y->simulated);
    EXPECT_EQ(bitsOf(x->startSpeed), bitsOf(y->startSpeed));
    EXPECT_EQ(x->check.aboveTarget, y->check.aboveTarget);
    EXPECT_EQ(x->check.torqueAboveFullLoad, y->check.torqueAboveFullLoad);
    EXPECT_EQ(x->counts.behindTarget, y->counts.behindTarget);
    EXPECT_EQ(x->counts.lackOfTorque, y->counts.lackOfTorque);
    EXPECT_EQ(x->counts.outsideMap, y->counts.outsideMap);
    EXPECT_EQ(bitsOf(x->counts.worstDeficit), bitsOf(y->counts.worstDeficit));
    EXPECT_EQ(x->counts.worstDeficitSecond, y->counts.worstDeficitSecond);
    if (!x->simulated) continue;
    EXPECT_EQ(x->fuelRates(), y->trace.FC);
    EXPECT_EQ(x->speeds(), y->trace.Vreal);
    if (x->taken) {
      // The motion's, as it was simulated; nothing half filled beside it.
      const ModeTrace& motion = x->taken->motion->trace;
      EXPECT_EQ(x->taken->motion, x->motion);
      EXPECT_TRUE(x->trace.Shift.empty() && x->trace.FC.empty() && x->events.empty());
      EXPECT_EQ(motion.Shift, y->trace.Shift);
      EXPECT_EQ(motion.Vreal, y->trace.Vreal);
      EXPECT_EQ(motion.Te, y->trace.Te);
      EXPECT_EQ(motion.T_norm, y->trace.T_norm);
      EXPECT_EQ(x->taken->motion->events, y->events);
      continue;
    }
    EXPECT_EQ(x->trace.Shift, y->trace.Shift);
    EXPECT_EQ(x->trace.FC, y->trace.FC);
    EXPECT_EQ(x->trace.Vreal, y->trace.Vreal);
    EXPECT_EQ(x->trace.Te, y->trace.Te);
    EXPECT_EQ(x->trace.T_norm, y->trace.T_norm);
    EXPECT_EQ(x->events, y->events);
    EXPECT_EQ(x->trace.Ne, y->trace.Ne);
  }
  EXPECT_EQ(a.stop.has_value(), plain.stop.has_value());
  if (a.stop && plain.stop) {
    EXPECT_EQ(describeStop(*a.stop), describeStop(*plain.stop));
  }
  const std::pair<const ModeFigures*, const ModeFigures*> figures[] = {
      {&a.urbanFigures, &plain.urbanFigures},
      {&a.midTownFigures, &plain.midTownFigures},
      {&a.highwayFigures, &plain.highwayFigures}};
  for (const auto& [x, y] : figures) {
    EXPECT_EQ(bitsOf(x->FuelEconomy), bitsOf(y->FuelEconomy));
    EXPECT_EQ(bitsOf(x->AveSpeed), bitsOf(y->AveSpeed));
  }
  EXPECT_EQ(bitsOf(a.derived.AverageFC), bitsOf(plain.derived.AverageFC));
  EXPECT_EQ(bitsOf(a.derived.UrbanKf), bitsOf(plain.derived.UrbanKf));
  EXPECT_EQ(bitsOf(a.derived.HighwayKf), bitsOf(plain.derived.HighwayKf));
  EXPECT_EQ(bitsOf(a.derived.MidTownTransient), bitsOf(plain.derived.MidTownTransient));
}

// A chain of random variants, each evaluated with the motion the last one
// kept, as a study's thread does, with and without the traces: the result is
// always the plain evaluation's (the oracle). Most variants change only what
// cannot move the vehicle (fuel grid, idle fuel, Kf, idle stop settings),
// so they take the motion, some without their traces; a few change the
// motoring curve, the map's reach, the grid's axes or the vehicle, which
// takes the other routes or a motion of its own.
TEST(Evaluate, VariantsThatTakeAMotionGiveThePlainEvaluation) {
  for (const char* name : {"t5-truck", "tt2-tractor"}) {
    SCOPED_TRACE(name);
    Example example(name);
    const LoadedVehicle base = example.load();
    std::mt19937 random(7);
    const auto uniform = [&](double lo, double hi) {
      return std::uniform_real_distribution<>(lo, hi)(random);
    };
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
    const auto pick = [&](std::initializer_list<std::int32_t> values) {
      return values
          .begin()[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)];
    };
    for (const bool traces : {false, true}) {
      SCOPED_TRACE(traces ? "with traces" : "without traces");
      std::shared_ptr<const CycleMotion> urban;
      std::shared_ptr<const CycleMotion> highway;
      int whole = 0;
      for (int k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        LoadedVehicle v = base;
        if (chance(0.6)) {
          const double scale = uniform(0.9, 1.1);
          for (double& fuel : v.grid.Fuel) fuel *= scale;
        }
        if (chance(0.3)) v.grid.IdleFuel = uniform(0.5, 3.0);
        if (chance(0.3)) v.settings.Kf1 = uniform(0.9, 1.1);
        if (chance(0.4)) {
          v.settings.IdleStopWait = pick({0, 1, 3, 999});
          v.settings.StartIdleStopTime = pick({0, 5, 999});
          v.settings.EngineStartTiming = pick({0, 1, 2});
        }
        if (chance(0.08)) v.motoring.Torque[2] -= 5.0;
        if (chance(0.08)) {
          for (double& torque : v.fuelMap.Torque) torque *= 0.8;
        }
        if (chance(0.08)) v.grid.Torque[5] += 1.0;
        if (chance(0.08)) v.vehicle.Wtest += 100.0;
        EvaluateOptions options;
        options.keepMotion = true;
        options.traces = traces;
        options.urbanMotion = urban;
        options.highwayMotion = highway;
        const Evaluation e = evaluate(v, options);
        expectSameResult(e, evaluate(v));
        if (traces) expectSameEvaluation(e, evaluate(v));
        whole += e.urban.taken.has_value() + e.highway.taken.has_value();
        if (e.urban.motion) urban = e.urban.motion;
        if (e.highway.motion) highway = e.highway.motion;
      }
      if (traces) {
        EXPECT_EQ(whole, 0);
      } else {
        EXPECT_GT(whole, 20);
      }
    }
  }
}

// One cycle alone: HIGHWAY without URBAN has its figures but no AVERAGE.
TEST(Evaluate, OneCycleAlone) {
  Example example("t5-truck");
  const LoadedVehicle v = example.load();
  const Evaluation both = evaluate(v);
  EvaluateOptions options;
  options.urban = false;
  const Evaluation highway = evaluate(v, options);
  EXPECT_FALSE(highway.urban.simulated);
  EXPECT_EQ(highway.highwayFigures.FuelEconomy, both.highwayFigures.FuelEconomy);
  EXPECT_EQ(highway.derived.AverageFC, 0.0);
}

struct EvaluationStopCase {
  const char* what;
  std::string urbanSchedule;  // the schedule file's text; empty: the example's
  StopKind kind;
  std::int32_t second;  // -1: any
};

std::string scheduleOf(std::int32_t seconds, std::int32_t gear) {
  std::string text = "time\tgear\r\n";
  for (std::int32_t t = 1; t <= seconds; ++t) {
    text += std::to_string(t) + "\t" + std::to_string(t <= 25 ? 0 : gear) + "\r\n";
  }
  return text;
}

// Every stop is data: no console is read, nothing is thrown, and the cycle
// after it is not simulated.
TEST(Evaluate, StopsAreDataWithTheirSecondAndGear) {
  const EvaluationStopCase cases[] = {
      {"no gear while moving", scheduleOf(1830, 0), StopKind::MissingGear, 26},
      {"a gear the gearbox lacks", scheduleOf(1830, 9), StopKind::UnknownGear, 26},
      {"first gear all the way", scheduleOf(1830, 1), StopKind::EngineOverrun, -1},
      {"a schedule that does not read", "time\tgear\r\n1\tx\r\n", StopKind::ScheduleRefused, 0},
  };
  for (const EvaluationStopCase& c : cases) {
    SCOPED_TRACE(c.what);
    Example example("t5-truck");
    example.scratch.write("urban_shift.txt", c.urbanSchedule);
    const LoadedVehicle v = example.load();
    const Evaluation e = evaluate(v);
    ASSERT_TRUE(e.stop.has_value());
    EXPECT_EQ(e.stop->cycle, CycleId::Urban);
    EXPECT_EQ(e.stop->kind, c.kind) << describeStop(*e.stop);
    if (c.second >= 0) {
      EXPECT_EQ(e.stop->second, c.second);
    }
    EXPECT_FALSE(e.urban.simulated);
    EXPECT_FALSE(e.highway.simulated);
    EXPECT_TRUE(e.highway.events.empty());
    EXPECT_EQ(e.stop->failure.has_value(), c.kind == StopKind::ScheduleRefused);
    EXPECT_EQ(describeStop(*e.stop).rfind("URBAN", 0), 0u) << describeStop(*e.stop);
    // What stopped it is the description after its place, for a page that
    // shows the place in columns of its own.
    EXPECT_TRUE(describeStop(*e.stop).ends_with(": " + whatStopped(*e.stop)))
        << describeStop(*e.stop);
  }
}

// A stop's lines in one line, the form of a table cell, a JSON member, a
// finding and an exception's message: each line readable, the lines with
// nothing to say dropped, the others joined by "; ".
TEST(DescribeStop, AStopsLinesInOneLine) {
  struct Case {
    std::vector<std::string> lines;
    std::string oneLine;
  };
  const Case cases[] = {
      {{" Cannot open data file [ AMT_val.txt] ", " Failed to read [ AMT_val.txt] "},
       "Cannot open data file [ AMT_val.txt]; Failed to read [ AMT_val.txt]"},
      {{"no gear runs   second 26", "", "   ", "likely cause:\tthe schedule\r\n"},
       "no gear runs second 26; likely cause: the schedule"},
      {{std::string(texts::kShiftZeroWithSpeed.cp932) + "  26"}, "シフトゼロで車速あり 26"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describeFailure(FatalStop(Channel::Err, c.lines)), c.oneLine);
  }
}

// With four times the air drag the truck cannot hold 80 km/h from the start:
// the preparatory step's caution counts once with second 1.
TEST(Evaluate, LackOfTorqueSecondsAreDistinctSeconds) {
  Example example("t5-truck");
  LoadedVehicle v = example.load();
  v.vehicle.MuAir *= 4.2;
  const Evaluation e = evaluate(v);
  ASSERT_TRUE(e.highway.simulated) << (e.stop ? describeStop(*e.stop) : "");
  const std::vector<SolverEvent>& events = e.highway.events;
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], (SolverEvent{1, SolverEventKind::LackOfTorque, true, 1}));
  EXPECT_EQ(events[1], (SolverEvent{1, SolverEventKind::LackOfTorque, false, 1}));
  std::int32_t cautions = 0;
  for (const SolverEvent& ev : events) cautions += ev.kind == SolverEventKind::LackOfTorque;
  EXPECT_EQ(e.highway.counts.lackOfTorque, cautions - 1);
  EXPECT_GT(e.highway.counts.behindTarget, 0);
}

}  // namespace
}  // namespace hdfe
