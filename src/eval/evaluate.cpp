#include "eval/evaluate.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "eval/motion.h"
#include "fuel/fuel.h"
#include "input/readers.h"
#include "sim/drivetrain.h"
#include "sim/idlestop.h"
#include "sim/torqat.h"

namespace hdfe {
inline namespace eval {

StopKind stopKindOf(StepStop stop) {
  switch (stop) {
    case StepStop::MissingGear:
      return StopKind::MissingGear;
    case StepStop::UnknownGear:
      return StopKind::UnknownGear;
    case StepStop::SpeedUnderLimit:
      return StopKind::SpeedUnderLimit;
    case StepStop::EngineOverrun:
      return StopKind::EngineOverrun;
    case StepStop::None:
    case StepStop::SpeedBelowZero:
      break;
  }
  return StopKind::SpeedBelowZero;
}

namespace {

RunStop failureStop(StopKind kind, CycleId cycle, FatalStop failure) {
  RunStop stop;
  stop.kind = kind;
  stop.cycle = cycle;
  stop.failure = std::move(failure);
  return stop;
}

// The gears of a cycle, entries 1..n with entry 0 unused, from the given
// gears or the schedule file; a file that does not read is the run's stop.
bool readGears(CycleEvaluation& c, const CycleSchedule& schedule, const std::string& specFile,
               const EvaluateOptions& options, std::optional<RunStop>& stop) {
  const auto n = static_cast<std::size_t>(c.cycle.Seconds);
  if (!schedule.gears.empty()) {
    if (schedule.gears.size() != n) {
      throw std::invalid_argument(std::string(c.cycle.Name) +
                                  " gears: " + std::to_string(schedule.gears.size()) +
                                  " given for " + std::to_string(n) + " seconds");
    }
    std::copy(schedule.gears.begin(), schedule.gears.end(), c.trace.Shift.begin() + 1);
    return true;
  }
  static const InputFiles kNoFiles;
  try {
    READSHIFT(schedule.file.empty() ? specFile : schedule.file, c.cycle.Seconds, c.trace.Shift,
              options.files != nullptr ? *options.files : kNoFiles);
  } catch (const FatalStop& failure) {
    stop = failureStop(StopKind::ScheduleRefused, c.id, failure);
    return false;
  }
  return true;
}

// The seconds behind the target and with the lack-of-torque caution of a
// finished cycle, or of the seconds a stopped one ran (c.seconds).
void countBehind(CycleEvaluation& c) {
  const DriveCycle& cycle = c.cycle;
  const ModeTrace& trace = c.trace;
  CycleCounts& counts = c.counts;
  for (std::int32_t t = 1; t <= c.seconds; ++t) {
    const auto s = static_cast<std::size_t>(t);
    const double Vt = cycle.Vtarget[s];
    const double V = trace.Vreal[s];
    if (behindTarget(V, Vt)) {
      ++counts.behindTarget;
      if (Vt - V > counts.worstDeficit) {
        counts.worstDeficit = Vt - V;
        counts.worstDeficitSecond = t;
      }
    }
  }
  // Distinct seconds: the preparatory step's caution is one for second 1.
  std::int32_t last = 0;
  for (const SolverEvent& e : c.events) {
    if (e.kind != SolverEventKind::LackOfTorque || e.second == last) continue;
    ++counts.lackOfTorque;
    last = e.second;
  }
}

std::int32_t countOutsideMap(const ModeTrace& trace, std::int32_t n, const LoadedVehicle& v,
                             const MapReach& reach) {
  std::int32_t count = 0;
  for (std::int32_t t = 1; t <= n; ++t) {
    const auto s = static_cast<std::size_t>(t);
    if (outsideMeasuredMap(reach, trace.Shift[s], trace.Ne[s], trace.Te[s], v.motoring, v.engine)) {
      ++count;
    }
  }
  return count;
}

// The trace of gears just read (makeModeTrace's, but for the gears): the
// other fields as long and zero.
void blankBesideGears(ModeTrace& trace) {
  const std::size_t entries = trace.Shift.size();
  for (auto field : {&ModeTrace::Vreal, &ModeTrace::Ne, &ModeTrace::Te, &ModeTrace::N_norm,
                     &ModeTrace::T_norm, &ModeTrace::FC}) {
    (trace.*field).assign(entries, 0.0);
  }
}

// The cycle's motion: taken from an earlier motion in these gears, simulated
// otherwise.
CycleSimulation move(CycleEvaluation& c, const LoadedVehicle& v, const CycleMotion* earlier) {
  CycleSimulation sim;
  if (earlier != nullptr) {
    takeMotion(*earlier, c.trace, c.events, sim);
  } else {
    blankBesideGears(c.trace);
    sim = simulateCycle(c.cycle, c.trace, v.vehicle, v.engine, v.gearbox, v.fullLoad, c.events);
  }
  return sim;
}

// The fuel rates of the cycle's seconds before idle stop: taken from an
// earlier motion where they can be, worked out through a plan kept with a
// motion kept for later vehicles, CALCFC's otherwise.
void fuelRates(CycleEvaluation& c, const LoadedVehicle& v, const CycleMotion* earlier,
               CycleMotion* kept) {
  if (takeFuelRates(earlier, c.cycle, v, c.trace.FC)) return;
  if (kept != nullptr) {
    keepFuelRates(*kept, c.trace, c.cycle, v);
    return;
  }
  CALCFC(c.trace, c.cycle, v.motoring, v.grid, v.engine);
}

// Idle stop on URBAN and the routes: the engine off, and no fuel, in the
// standstill seconds it stops the engine.
void applyIdleStop(CycleEvaluation& c, const LoadedVehicle& v, const CycleMotion* earlier,
                   CycleMotion* kept) {
  if (c.id == CycleId::Highway) return;
  std::vector<std::int32_t> worked;
  for (const std::int32_t i : engineOffOf(c.trace.Vreal, c.cycle, v, earlier, kept, worked)) {
    c.trace.FC[static_cast<std::size_t>(i)] = 0.0;
    c.trace.Ne[static_cast<std::size_t>(i)] = 0.0;
  }
}

// A cycle taken whole from an earlier motion (takesWhole): the fuel rates
// and idle stop alone are its own. Returns false when the run stopped in it.
bool takeWhole(CycleEvaluation& c, const LoadedVehicle& v,
               const std::shared_ptr<const CycleMotion>& earlier, std::optional<RunStop>& stop) {
  const CycleMotion& m = *earlier;
  c.trace = ModeTrace{};
  c.motion = earlier;
  c.startSpeed = m.simulation.startSpeed;
  try {
    c.taken = TakenCycle{earlier, fuelOfWhole(m, c.cycle, v, c.id != CycleId::Highway)};
  } catch (const FatalStop& failure) {
    stop = failureStop(StopKind::FuelRateFailed, c.id, failure);
    return false;
  }
  c.counts.outsideMap = m.outsideMap;
  c.simulated = true;
  c.seconds = c.cycle.Seconds;
  c.check = m.check;
  takeBehind(c.counts, m.behind);
  return true;
}

// The fuel rates and idle stop of the seconds a cycle ran before the
// solver stopped it (c.seconds of them), as a complete cycle gets them: the
// trace of a stopped run shows what happened up to the stop. Idle stop looks
// ahead to the moving off, so the seconds not run count as the target
// speeds: the engine was started to move off where the target moves.
void fuelUpToStop(CycleEvaluation& c, const LoadedVehicle& v) {
  if (c.seconds < 1) return;
  DriveCycle driven = c.cycle;
  driven.Seconds = c.seconds;
  try {
    CALCFC(c.trace, driven, v.motoring, v.grid, v.engine);
  } catch (const FatalStop&) {
    // The run stopped for another reason first; a fuel rate the map cannot
    // give is shown as none, never as a made-up number.
    for (std::int32_t t = 1; t <= c.seconds; ++t) {
      c.trace.FC[static_cast<std::size_t>(t)] = std::numeric_limits<double>::quiet_NaN();
    }
  }
  if (c.id != CycleId::Urban) return;
  std::vector<double> speeds = c.trace.Vreal;
  for (std::int32_t t = c.seconds + 1; t <= c.cycle.Seconds; ++t) {
    speeds[static_cast<std::size_t>(t)] = c.cycle.Vtarget[static_cast<std::size_t>(t)];
  }
  const RunSettings& s = v.settings;
  for (const std::int32_t i : engineOffSeconds(speeds, c.cycle, s.IdleStopWait, s.StartIdleStopTime,
                                               s.EngineStartTiming)) {
    if (i > c.seconds) break;
    c.trace.FC[static_cast<std::size_t>(i)] = 0.0;
    c.trace.Ne[static_cast<std::size_t>(i)] = 0.0;
  }
}

// One cycle from its gears to its fuel rates (URBAN: after idle stop).
// Returns false when the run stopped in it.
bool runCycle(CycleEvaluation& c, const CycleSchedule& schedule, const std::string& specFile,
              const LoadedVehicle& v, const EvaluateOptions& options, const MapReach& reach,
              const std::shared_ptr<const CycleMotion>& earlier, std::optional<RunStop>& stop) {
  // The gears first: the rest of the trace is the earlier motion's where it
  // is the same, and only then filled.
  c.trace.Shift.assign(static_cast<std::size_t>(c.cycle.Seconds) + 1, 0);
  if (!readGears(c, schedule, specFile, options, stop)) {
    blankBesideGears(c.trace);
    return false;
  }
  const std::shared_ptr<const CycleMotion> taken = motionFor(earlier, c.trace.Shift, v);
  if (taken && !options.traces && options.counts && takesWhole(*taken, v, reach)) {
    return takeWhole(c, v, taken, stop);
  }
  const CycleMotion* reused = taken.get();
  const CycleSimulation sim = move(c, v, reused);
  std::shared_ptr<CycleMotion> kept;
  if (reused != nullptr) {
    c.motion = taken;
  } else if (options.keepMotion) {
    kept = keptMotion(c.trace, c.events, sim, v);
    c.motion = kept;
  }
  c.startSpeed = sim.startSpeed;
  if (sim.stop.kind != StepStop::None) {
    const CycleStop& s = sim.stop;
    stop = RunStop{.kind = stopKindOf(s.kind),
                   .cycle = c.id,
                   .second = s.second,
                   .gear = s.gear,
                   .Vtarget = s.Vtarget,
                   .Vprev = s.Vprev,
                   .Vreal = s.reached.Vreal,
                   .Ne = s.reached.Ne,
                   .preparatory = s.preparatory};
    addDemand(*stop, v, c.cycle);
    c.seconds = s.preparatory ? 0 : s.second - 1;
    if (options.traces) fuelUpToStop(c, v);
    if (options.counts) countBehind(c);
    return false;
  }
  try {
    fuelRates(c, v, reused, kept.get());
  } catch (const FatalStop& failure) {
    stop = failureStop(StopKind::FuelRateFailed, c.id, failure);
    return false;
  }
  // Counted before idle stop, where every fuel rate still comes from the map
  // or the idle rate.
  if (options.counts) {
    c.counts.outsideMap = sameOutside(reused, v, reach)
                              ? reused->outsideMap
                              : countOutsideMap(c.trace, c.cycle.Seconds, v, reach);
    if (kept) keepOutside(*kept, reach, c.counts.outsideMap);
  }
  applyIdleStop(c, v, reused, kept.get());
  c.simulated = true;
  c.seconds = c.cycle.Seconds;
  if (reused != nullptr && reused->checked && options.counts) {
    c.check = reused->check;
    takeBehind(c.counts, reused->behind);
    return true;
  }
  c.check = checkTrace(c.cycle, c.trace);
  if (options.counts) countBehind(c);
  if (kept && options.counts) keepCheck(*kept, c.check, c.counts);
  return true;
}

// The stop of a simulated cycle whose trace check found a torque above the
// full load.
RunStop torqueStop(const CycleEvaluation& c, const LoadedVehicle& v) {
  const std::int32_t t = c.check.torqueAboveFullLoad;
  const auto s = static_cast<std::size_t>(t);
  RunStop stop;
  stop.kind = StopKind::TorqueAboveFullLoad;
  stop.cycle = c.id;
  stop.second = t;
  stop.gear = c.trace.Shift[s];
  stop.Vtarget = c.cycle.Vtarget[s];
  stop.Vprev = t > 1 ? c.trace.Vreal[s - 1] : c.startSpeed;
  stop.Vreal = c.trace.Vreal[s];
  stop.Ne = c.trace.Ne[s];
  stop.T_norm = c.trace.T_norm[s];
  stop.demandKnown = true;
  stop.NeDemand = stop.Ne;
  stop.Tneeded = c.trace.Te[s];
  stop.Tfull = TORQAT(v.fullLoad, stop.Ne);
  return stop;
}

// The trace check after both cycles: the first second above the full-load
// torque, URBAN before HIGHWAY, stops the run. The trace then ends with that
// second; a HIGHWAY after a stop in URBAN is none of the run's.
void applyTorqueCheck(Evaluation& e, const LoadedVehicle& v) {
  for (CycleEvaluation* c : {&e.urban, &e.highway}) {
    if (!c->simulated || c->check.torqueAboveFullLoad == 0) continue;
    e.stop = torqueStop(*c, v);
    c->seconds = c->check.torqueAboveFullLoad;
    if (c->id == CycleId::Urban) e.highway.seconds = 0;
    return;
  }
}

// A route as URBAN is run: its gears, the solver, the fuel rates, idle stop,
// the trace check and the counts; then its figures over seconds 1..n.
RouteEvaluation evaluateRoute(const LoadedVehicle& v, const RouteRun& r,
                              const EvaluateOptions& options, const MapReach& reach) {
  RouteEvaluation route;
  route.name = r.route->name;
  CycleEvaluation& c = route.run;
  c.id = CycleId::Route;
  c.cycle = routeCycle(*r.route);
  CycleSchedule schedule;
  schedule.gears = r.gears;
  EvaluateOptions plain = options;
  plain.keepMotion = false;
  plain.traces = true;
  if (!runCycle(c, schedule, {}, v, plain, reach, nullptr, route.stop)) return route;
  if (c.check.torqueAboveFullLoad != 0) {
    route.stop = torqueStop(c, v);
    c.seconds = c.check.torqueAboveFullLoad;
    return route;
  }
  const std::int32_t n = c.cycle.Seconds;
  route.figures = MODEFC(&c.trace.Vreal[1], &c.trace.FC[1], n);
  if (isTorqueConverter(v.gearbox)) {
    route.figures.FuelEconomy = route.figures.FuelEconomy * routeConverterFactor(*r.route);
  }
  double fuel = 0.0;
  for (std::int32_t t = 1; t <= n; ++t) fuel = fuel + c.trace.FC[static_cast<std::size_t>(t)];
  route.fuelLitres = fuel / 3600.0;  // l/h over seconds of one second each
  return route;
}

}  // namespace

TraceCheck checkTrace(const DriveCycle& cycle, const ModeTrace& trace) {
  TraceCheck check;
  for (std::int32_t t = 1; t <= cycle.Seconds; ++t) {
    const auto s = static_cast<std::size_t>(t);
    if (aboveTarget(trace.Vreal[s], cycle.Vtarget[s])) check.aboveTarget.push_back(t);
    if (aboveFullLoad(trace.T_norm[s])) {
      check.torqueAboveFullLoad = t;
      break;  // the run stops at the first
    }
  }
  return check;
}

void addDemand(RunStop& stop, const LoadedVehicle& v, const DriveCycle& cycle) {
  const std::int32_t g = stop.gear;
  if (stop.kind == StopKind::SpeedUnderLimit && g >= 1 && g <= v.gearbox.GearCount) {
    stop.limit = v.engine.GearMinSpeed[static_cast<std::size_t>(g)];
  } else if (stop.kind == StopKind::EngineOverrun) {
    stop.limit = v.engine.Nex;
  }
  const auto s = static_cast<std::size_t>(stop.second);
  if (g < 1 || g > v.gearbox.GearCount || stop.second < 1 || s >= cycle.Grade.size() ||
      !(stop.Vtarget > 0.0)) {
    return;
  }
  // The target values of the second and the engine speed whose full-load
  // torque the solver holds them against: the floor speed Nes below the
  // gear's minimum speed and when moving off, the target's own otherwise.
  const Drivetrain d = drivetrainOf(v.vehicle, v.gearbox, g, stop.Vprev, cycle.Grade[s]);
  const double Nt = engineSpeed(d, stop.Vtarget);
  double N = Nt;
  if (Nt < v.engine.GearMinSpeed[static_cast<std::size_t>(g)]) {
    N = v.engine.Nes;
  } else if (stop.Vprev == 0.0) {
    N = std::max(v.engine.Nes, Nt);
  }
  stop.demandKnown = true;
  stop.NeDemand = N;
  stop.Tneeded = engineTorque(d, roadLoad(d, stop.Vtarget));
  stop.Tfull = TORQAT(v.fullLoad, N);
}

const std::vector<double>& CycleEvaluation::speeds() const {
  return taken ? taken->motion->trace.Vreal : trace.Vreal;
}

const std::vector<double>& CycleEvaluation::fuelRates() const {
  return taken ? taken->FC : trace.FC;
}

std::string_view cycleName(CycleId cycle) {
  return cycle == CycleId::Urban ? "URBAN" : cycle == CycleId::Highway ? "HIGHWAY" : "ROUTE";
}

DriveCycle routeCycle(const RouteTable& route) {
  return {route.name, route.Seconds, std::span<const double>(route.Vtarget),
          std::span<const double>(route.Grade)};
}

double routeConverterFactor(const RouteTable& route) {
  std::size_t firstMoving = 1;
  while (firstMoving < route.Vtarget.size() && route.Vtarget[firstMoving] == 0.0) ++firstMoving;
  std::size_t lastMoving = route.Vtarget.size() - 1;
  while (lastMoving > firstMoving && route.Vtarget[lastMoving] == 0.0) --lastMoving;
  for (std::size_t t = firstMoving; t < lastMoving; ++t) {
    if (route.Vtarget[t] == 0.0) return kTorqueConverterUrbanFactor;
  }
  return kTorqueConverterHighwayFactor;
}

Evaluation evaluate(const LoadedVehicle& v, const EvaluateOptions& options) {
  Evaluation e;
  e.urban.id = CycleId::Urban;
  e.urban.cycle = urbanCycle();
  e.highway.id = CycleId::Highway;
  e.highway.cycle = highwayCycle();
  const MapReach reach = options.counts ? mapReachOf(v.fuelMap) : MapReach{};
  const RunSettings& s = v.settings;

  if (options.urban) {
    if (!runCycle(e.urban, options.urbanSchedule, s.UrbanScheduleFile, v, options, reach,
                  options.urbanMotion, e.stop))
      return e;
    const double* speeds = e.urban.speeds().data();
    const double* fuel = e.urban.fuelRates().data();
    e.urbanFigures = MODEFC(speeds + 1, fuel + 1, e.urban.cycle.Seconds);
    e.midTownFigures =
        MODEFC(speeds + kMidTownFirstSecond, fuel + kMidTownFirstSecond, kMidTownSeconds);
  }
  if (options.highway) {
    if (!runCycle(e.highway, options.highwaySchedule, s.HighwayScheduleFile, v, options, reach,
                  options.highwayMotion, e.stop))
      return e;
    e.highwayFigures =
        MODEFC(&e.highway.speeds()[1], &e.highway.fuelRates()[1], e.highway.cycle.Seconds);
  }
  applyTorqueConverterFactors(v.gearbox, e.urbanFigures, e.midTownFigures, e.highwayFigures);
  if (options.urban && options.highway) {
    e.derived = deriveFigures(e.urbanFigures, e.midTownFigures, e.highwayFigures, s.Kf1, s.Kf2,
                              v.vehicle.HighwayRatio);
  }
  applyTorqueCheck(e, v);
  if (e.complete() && options.urban && options.highway) {
    for (const RouteRun& r : options.routes)
      e.routes.push_back(evaluateRoute(v, r, options, reach));
  }
  return e;
}

}  // namespace eval
}  // namespace hdfe
