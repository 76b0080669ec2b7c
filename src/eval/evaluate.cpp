#include "eval/evaluate.h"

#include <stdexcept>
#include <utility>

#include "fuel/fuel.h"
#include "input/readers.h"
#include "sim/torqat.h"

namespace hdfe {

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
// finished cycle.
void countBehind(CycleEvaluation& c) {
  const DriveCycle& cycle = c.cycle;
  const ModeTrace& trace = c.trace;
  CycleCounts& counts = c.counts;
  for (std::int32_t t = 1; t <= cycle.Seconds; ++t) {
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

// One cycle from its gears to its fuel rates (URBAN: after idle stop).
// Returns false when the run stopped in it.
bool runCycle(CycleEvaluation& c, const CycleSchedule& schedule, const std::string& specFile,
              const LoadedVehicle& v, const EvaluateOptions& options, const MapReach& reach,
              std::optional<RunStop>& stop) {
  c.trace = makeModeTrace(c.cycle.Seconds);
  if (!readGears(c, schedule, specFile, options, stop)) return false;
  const CycleSimulation sim =
      simulateCycle(c.cycle, c.trace, v.vehicle, v.engine, v.gearbox, v.fullLoad, c.events);
  c.startSpeed = sim.startSpeed;
  if (sim.stop.kind != StepStop::None) {
    const CycleStop& s = sim.stop;
    stop = RunStop{stopKindOf(s.kind), c.id,         s.second, s.gear,        s.Vtarget,   s.Vprev,
                   s.reached.Vreal,    s.reached.Ne, 0.0,      s.preparatory, std::nullopt};
    return false;
  }
  try {
    CALCFC(c.trace, c.cycle, v.motoring, v.grid, v.engine);
  } catch (const FatalStop& failure) {
    stop = failureStop(StopKind::FuelRateFailed, c.id, failure);
    return false;
  }
  // Counted before idle stop, where every fuel rate still comes from the map
  // or the idle rate.
  if (options.counts) c.counts.outsideMap = countOutsideMap(c.trace, c.cycle.Seconds, v, reach);
  if (c.id == CycleId::Urban) {
    const RunSettings& s = v.settings;
    IDLESTOP(c.trace, c.cycle, s.IdleStopWait, s.StartIdleStopTime, s.EngineStartTiming);
  }
  c.simulated = true;
  c.check = checkTrace(c.cycle, c.trace);
  if (options.counts) countBehind(c);
  return true;
}

// The trace check after both cycles: the first second above the full-load
// torque, URBAN before HIGHWAY, stops the run.
void applyTorqueCheck(Evaluation& e) {
  for (CycleEvaluation* c : {&e.urban, &e.highway}) {
    if (!c->simulated || c->check.torqueAboveFullLoad == 0) continue;
    const std::int32_t t = c->check.torqueAboveFullLoad;
    const auto s = static_cast<std::size_t>(t);
    RunStop stop;
    stop.kind = StopKind::TorqueAboveFullLoad;
    stop.cycle = c->id;
    stop.second = t;
    stop.gear = c->trace.Shift[s];
    stop.Vtarget = c->cycle.Vtarget[s];
    stop.Vprev = t > 1 ? c->trace.Vreal[s - 1] : c->startSpeed;
    stop.Vreal = c->trace.Vreal[s];
    stop.Ne = c->trace.Ne[s];
    stop.T_norm = c->trace.T_norm[s];
    e.stop = std::move(stop);
    return;
  }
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

std::string_view cycleName(CycleId cycle) { return cycle == CycleId::Urban ? "URBAN" : "HIGHWAY"; }

Evaluation evaluate(const LoadedVehicle& v, const EvaluateOptions& options) {
  Evaluation e;
  e.urban.id = CycleId::Urban;
  e.urban.cycle = urbanCycle();
  e.highway.id = CycleId::Highway;
  e.highway.cycle = highwayCycle();
  const MapReach reach = options.counts ? mapReachOf(v.fuelMap) : MapReach{};
  const RunSettings& s = v.settings;

  if (options.urban) {
    if (!runCycle(e.urban, options.urbanSchedule, s.UrbanScheduleFile, v, options, reach, e.stop))
      return e;
    e.urbanFigures = MODEFC(&e.urban.trace.Vreal[1], &e.urban.trace.FC[1], e.urban.cycle.Seconds);
    e.midTownFigures = MODEFC(&e.urban.trace.Vreal[kMidTownFirstSecond],
                              &e.urban.trace.FC[kMidTownFirstSecond], kMidTownSeconds);
  }
  if (options.highway) {
    if (!runCycle(e.highway, options.highwaySchedule, s.HighwayScheduleFile, v, options, reach,
                  e.stop))
      return e;
    e.highwayFigures =
        MODEFC(&e.highway.trace.Vreal[1], &e.highway.trace.FC[1], e.highway.cycle.Seconds);
  }
  applyTorqueConverterFactors(v.gearbox.Kind, e.urbanFigures, e.midTownFigures, e.highwayFigures);
  if (options.urban && options.highway) {
    e.derived = deriveFigures(e.urbanFigures, e.midTownFigures, e.highwayFigures, s.Kf1, s.Kf2,
                              v.vehicle.HighwayRatio);
  }
  applyTorqueCheck(e);
  return e;
}

}  // namespace hdfe
