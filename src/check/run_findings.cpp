// Both cycles simulated with the evaluation's own routines, on a console whose
// input is empty and whose output is kept: what would stop the run, which
// seconds fall behind the target and which run outside the measured fuel map.

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "base/failure.h"
#include "base/output.h"
#include "base/texts.h"
#include "check/inputs.h"
#include "fuel/fuel.h"
#include "sim/drivetrain.h"
#include "sim/solver.h"
#include "sim/torqat.h"

namespace hdfe::check {
namespace {

// The trace check's threshold of a real speed above the target, 0.01 km/h
// carried at single precision; the same margin counts a second as behind.
constexpr double kSpeedMargin = 0.009999999776482582;

// A measured speed line counts as reaching a torque up to this share beyond
// its highest point.
constexpr double kMapMargin = 0.02;

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

struct CycleRun {
  const DriveCycle& cycle;
  const std::string& scheduleFile;
  const ScheduleValues& schedule;
  const std::vector<std::int32_t>& shift;
};

Location lineOfSecond(const CycleRun& c, std::int32_t i) {
  if (i < 1 || static_cast<std::size_t>(i) >= c.schedule.where.size()) return {};
  return c.schedule.where[static_cast<std::size_t>(i)];
}

// The last whole number of a text: the second a solver stop names.
std::int32_t lastNumber(const std::string& text) {
  std::size_t end = text.find_last_of("0123456789");
  if (end == std::string::npos) return 0;
  std::size_t start = end;
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  return static_cast<std::int32_t>(std::stol(text.substr(start, end - start + 1)));
}

// Engine speed of gear g at speed V, as the solver computes it.
double engineSpeedAt(const LoadedVehicle& v, std::int32_t g, double V) {
  return engineSpeed(drivetrainOf(v.vehicle, v.gearbox, g, V, 0.0), V);
}

std::string stopReason(const LoadedVehicle& v, const std::string& stopLine,
                       const std::string& console, std::int32_t g, double target) {
  const std::string gearAtTarget =
      "gear " + std::to_string(g) + " at the target " + formatShortest(target) + " km/h";
  const bool knownGear = g >= 1 && g <= v.gearbox.GearCount;
  const std::string engineSpeed =
      knownGear ? fixed(engineSpeedAt(v, g, target), 0) + " rpm" : std::string();
  if (console.find(texts::kShiftZeroWithSpeed.cp932) != std::string::npos && g == 0) {
    return "no gear (0) while the target is " + formatShortest(target) + " km/h";
  }
  const std::string Nex = formatShortest(v.engine.Nex) + " rpm";
  if (stopLine.find("engine overrun") != std::string::npos && knownGear) {
    if (engineSpeedAt(v, g, target) >= v.engine.Nex) {
      return "engine overrun: " + gearAtTarget + " turns the engine at " + engineSpeed +
             ", at or above Nex " + Nex;
    }
    // The torque was lacking and the speed search ended on a floor speed at
    // or above the overrun limit.
    return "engine overrun: " + gearAtTarget + " lacks torque at " + engineSpeed +
           ", and the speed search ends at or above Nex " + Nex + " (the floor speed Nes is " +
           fixed(v.engine.Nes, 0) + " rpm, the gear's minimum speed " +
           fixed(v.engine.GearMinSpeed[static_cast<std::size_t>(g)], 0) + " rpm)";
  }
  if (stopLine.find("speed under limit") != std::string::npos && knownGear) {
    return "engine speed under the gear's minimum: " + gearAtTarget + " (" + engineSpeed +
           ") lacks the torque above the minimum speed " +
           fixed(v.engine.GearMinSpeed[static_cast<std::size_t>(g)], 0) + " rpm";
  }
  if (!knownGear) return "gear " + std::to_string(g) + " is not in the gear table";
  return gearAtTarget + " (" + engineSpeed + "): " + stopLine;
}

// One cycle's first stop, reported at the schedule line of its second.
void reportStop(const CycleRun& c, const LoadedVehicle& v, const FatalStop& stop,
                const std::string& console, Findings& findings) {
  const std::string stopLine = stopMessage(stop);
  std::string lastConsoleLine = console;
  if (const std::size_t cut = console.rfind('\n', console.size() > 2 ? console.size() - 3 : 0);
      cut != std::string::npos) {
    lastConsoleLine = console.substr(cut + 1);
  }
  // The solver's stops name their second; the missing-gear stop names it on
  // the console before it waits for the operator. Any other stop (the fuel
  // rate's interpolation, for one) names none.
  std::int32_t i = 0;
  if (stopLine.find("time=") != std::string::npos) {
    i = lastNumber(stopLine);
  } else if (lastConsoleLine.find(texts::kShiftZeroWithSpeed.cp932) != std::string::npos) {
    i = lastNumber(lastConsoleLine);
  }
  const bool inCycle = i >= 1 && i <= c.cycle.Seconds;
  const std::string cycleName(c.cycle.Name);
  if (!inCycle) {
    findings.push_back({c.scheduleFile, 0, 0, Severity::Error, "run-stops",
                        "the " + cycleName + " run stops: " + printable(stopLine)});
    return;
  }
  const std::int32_t g = c.shift[static_cast<std::size_t>(i)];
  const double target = c.cycle.Vtarget[static_cast<std::size_t>(i)];
  const Location at = lineOfSecond(c, i);
  findings.push_back({c.scheduleFile, at.line, at.column, Severity::Error, "run-stops",
                      cycleName + " second " + std::to_string(i) + ": " +
                          stopReason(v, stopLine, console, g, target) +
                          "; the run stops here. If the schedule was made for another vehicle "
                          "or final ratio, regenerate it with hdfe-schedule"});
}

// The highest measured torque of the map at an engine speed, linear between
// the speed lines; below the lowest or above the highest line, none.
struct MapReach {
  std::vector<double> speed, top;
  bool covers(double ne, double te) const {
    if (speed.empty() || ne < speed.front() || ne > speed.back()) return false;
    const auto upper = std::lower_bound(speed.begin(), speed.end(), ne);
    const std::size_t k = static_cast<std::size_t>(upper - speed.begin());
    double reach = top[k];
    if (speed[k] != ne) {
      const double w = (ne - speed[k - 1]) / (speed[k] - speed[k - 1]);
      reach = top[k - 1] + w * (top[k] - top[k - 1]);
    }
    return te <= reach + kMapMargin * std::abs(reach);
  }
};

MapReach mapReach(const FuelMap& map) {
  MapReach reach;
  for (std::int32_t k = 1; k <= map.Count; ++k) {
    if (reach.speed.empty() || map.Speed[k] != reach.speed.back()) {
      reach.speed.push_back(map.Speed[k]);
      reach.top.push_back(map.Torque[k]);
    } else {
      reach.top.back() = std::max(reach.top.back(), map.Torque[k]);
    }
  }
  return reach;
}

// Seconds whose fuel rate comes from the map grid at a point the map does not
// reach (the same cases as the fuel rate: a gear engaged, not idling, above
// the motoring curve).
std::int32_t secondsOutsideMap(const ModeTrace& trace, const DriveCycle& cycle,
                               const LoadedVehicle& v, const MapReach& reach) {
  std::int32_t count = 0;
  for (std::int32_t i = 1; i <= cycle.Seconds; ++i) {
    const double ne = trace.Ne[i];
    const double te = trace.Te[i];
    if (trace.Shift[i] == 0 || (ne == v.engine.Nidle && te <= 0.0)) continue;
    if (te <= TORQAT(v.motoring, ne)) continue;
    if (!reach.covers(ne, te)) ++count;
  }
  return count;
}

void reportBehindTarget(const CycleRun& c, const ModeTrace& trace, Findings& findings) {
  std::int32_t count = 0, worstSecond = 0;
  double worst = 0.0;
  for (std::int32_t i = 1; i <= c.cycle.Seconds; ++i) {
    const double deficit = c.cycle.Vtarget[static_cast<std::size_t>(i)] - trace.Vreal[i];
    if (!(deficit > kSpeedMargin)) continue;
    ++count;
    if (deficit > worst) {
      worst = deficit;
      worstSecond = i;
    }
  }
  if (count == 0) return;
  const Location at = lineOfSecond(c, worstSecond);
  findings.push_back({c.scheduleFile, at.line, at.column, Severity::Warning, "behind-target",
                      std::string(c.cycle.Name) + ": " + std::to_string(count) +
                          (count == 1 ? " second" : " seconds") +
                          " behind the target speed (the engine lacks torque); the worst is " +
                          fixed(worst, 2) + " km/h behind at second " +
                          std::to_string(worstSecond)});
}

// A torque above the full-load curve stops the run at the trace check.
void reportTorqueCheck(const CycleRun& c, const ModeTrace& trace, Findings& findings) {
  for (std::int32_t i = 1; i <= c.cycle.Seconds; ++i) {
    if (!(trace.T_norm[i] > 100.0)) continue;
    const Location at = lineOfSecond(c, i);
    findings.push_back({c.scheduleFile, at.line, at.column, Severity::Error, "run-stops",
                        std::string(c.cycle.Name) + " second " + std::to_string(i) +
                            ": the engine torque is " + fixed(trace.T_norm[i], 2) +
                            "% of the full-load torque; the run stops at the trace check"});
    return;
  }
}

// Returns the seconds outside the measured map, or -1 when the cycle stopped.
std::int32_t runCycle(const CycleRun& c, const LoadedVehicle& v, const MapReach& reach,
                      Findings& findings) {
  ModeTrace trace = makeModeTrace(c.cycle.Seconds);
  trace.Shift = c.shift;
  std::istringstream noInput;
  std::ostringstream out, err;
  Console console{noInput, out, err};
  try {
    simulateCycle(c.cycle, trace, v.vehicle, v.engine, v.gearbox, v.fullLoad, console);
    CALCFC(trace, c.cycle, v.motoring, v.grid, v.engine);
  } catch (const FatalStop& stop) {
    reportStop(c, v, stop, out.str(), findings);
    return -1;
  }
  const std::int32_t outside = secondsOutsideMap(trace, c.cycle, v, reach);
  reportBehindTarget(c, trace, findings);
  reportTorqueCheck(c, trace, findings);
  if (outside > 0) {
    findings.push_back({v.settings.FuelMapFile, 0, 0, Severity::Warning, "outside-map",
                        std::string(c.cycle.Name) + ": " + std::to_string(outside) +
                            (outside == 1 ? " second runs" : " seconds run") +
                            " outside the measured fuel map; their fuel rates are extrapolated"});
  }
  return outside;
}

}  // namespace

std::int32_t checkRun(const CheckedInputs& in, Findings& findings) {
  const LoadedVehicle& v = in.run;
  const MapReach reach = mapReach(v.fuelMap);
  const DriveCycle urban = urbanCycle();
  const DriveCycle highway = highwayCycle();
  std::int32_t outside = 0;
  for (const CycleRun& c :
       {CycleRun{urban, in.urbanFile, in.urbanSchedule, in.urbanShift},
        CycleRun{highway, in.highwayFile, in.highwaySchedule, in.highwayShift}}) {
    outside += std::max(0, runCycle(c, v, reach, findings));
  }
  return outside;
}

}  // namespace hdfe::check
