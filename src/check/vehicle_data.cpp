// Warnings on values the readers accept but that are almost certainly wrong:
// torque curves that cross, a fuel map that does not reach the full-load
// curve or the engine's speed range, shift factors outside 0..1, gear ratios
// that do not decrease and schedules that do not fit the cycle or gearbox.

#include <algorithm>

#include "base/fields.h"
#include "base/output.h"
#include "check/inputs.h"
#include "sim/cycles.h"
#include "sim/torqat.h"

namespace hdfe::check {
namespace {

// Speeds and torques in messages, to a tenth at most: values read from the
// files show as written, interpolated ones without a tail of digits.
std::string compact(double value) {
  std::string result = formatFixed(value, 1);
  if (result.size() > 2 && result.compare(result.size() - 2, 2, ".0") == 0) {
    result.resize(result.size() - 2);
  }
  return result == "-0" ? "0" : result;
}

std::string rpm(double value) { return compact(value) + " rpm"; }
std::string newtonMetres(double value) { return compact(value) + " N\u00b7m"; }

// Findings of one kind in one file: the first few each on their own line,
// the count of the rest on the last of them, so a systematic fault does not
// bury everything else.
class Limited {
 public:
  Limited(Findings& findings, std::string file, std::string code, std::string rest)
      : findings_(findings),
        file_(std::move(file)),
        code_(std::move(code)),
        rest_(std::move(rest)) {}
  ~Limited() {
    if (count_ > kShown) {
      findings_[last_].message +=
          " (and " + std::to_string(count_ - kShown) + " more " + rest_ + ")";
    }
  }
  Limited(const Limited&) = delete;
  Limited& operator=(const Limited&) = delete;

  void add(Location at, std::string message) {
    ++count_;
    if (count_ > kShown) return;
    last_ = findings_.size();
    findings_.push_back({.file = file_,
                         .line = at.line,
                         .column = at.column,
                         .severity = Severity::Warning,
                         .code = code_,
                         .message = std::move(message)});
  }

 private:
  static constexpr std::int32_t kShown = 3;
  Findings& findings_;
  std::string file_;
  std::string code_;
  std::string rest_;
  std::int32_t count_ = 0;
  std::size_t last_ = 0;
};

// Between idle and the overrun limit the engine must deliver torque, and more
// than it takes to turn it over unfired.
void checkFullLoadCurve(const CheckedInputs& in, Findings& findings) {
  if (!in.fullLoadLoaded) return;
  Limited notPositive(findings, in.fullLoadFile, "full-load-not-positive", "points");
  Limited belowMotoring(findings, in.fullLoadFile, "full-load-below-motoring", "points");
  for (const PointAt& point : in.fullLoadPoints) {
    // Beyond the engine's speed range the curve may fall to zero and below.
    if (!in.engineLoaded || point.speed < in.run.engine.Nidle || point.speed > in.run.engine.Nex) {
      continue;
    }
    if (!(point.torque > 0.0)) {
      notPositive.add(point.where, "the full-load torque at " + rpm(point.speed) + " is " +
                                       newtonMetres(point.torque) +
                                       "; between Nidle and Nex it must be positive");
      continue;
    }
    if (!in.motoringLoaded) continue;
    const double motoring = TORQAT(in.run.motoring, point.speed);
    if (!(point.torque > motoring)) {
      belowMotoring.add(point.where, "the full-load torque " + newtonMetres(point.torque) + " at " +
                                         rpm(point.speed) + " is not above the motoring torque " +
                                         newtonMetres(motoring) + " there");
    }
  }
}

// The fuel grid puts a zero-fuel point at the motoring torque of every speed
// line; a measured point at or below it contradicts it.
void checkMapAgainstMotoring(const CheckedInputs& in, Findings& findings) {
  if (!in.fuelMapLoaded || !in.motoringLoaded) return;
  Limited report(findings, in.fuelMapFile, "map-below-motoring", "points");
  for (const PointAt& point : in.fuelMapPoints) {
    const double motoring = TORQAT(in.run.motoring, point.speed);
    if (point.torque <= motoring) {
      report.add(point.where, "the map point at " + rpm(point.speed) + ", " +
                                  newtonMetres(point.torque) +
                                  " lies at or below the motoring torque " +
                                  newtonMetres(motoring) + " there, where no fuel is burnt");
    }
  }
}

// A speed line is short of the full-load curve when its highest measured
// torque is more than this share below the full-load torque at its speed.
constexpr double kCoverageShortfall = 0.02;

// Returns the index of the coverage warning, or -1.
std::int64_t checkMapCoverage(const CheckedInputs& in, Findings& findings) {
  if (!in.fuelMapLoaded || !in.fullLoadLoaded || in.run.fuelMap.Count < 1) return -1;
  const FuelMap& map = in.run.fuelMap;
  std::int32_t shortLines = 0;
  double worstShortfall = 0.0, worstSpeed = 0.0, worstTop = 0.0, worstFull = 0.0;
  for (std::int32_t k = 1; k <= map.Count;) {
    const double speed = map.Speed[k];
    double top = map.Torque[k];
    for (; k <= map.Count && map.Speed[k] == speed; ++k) top = std::max(top, map.Torque[k]);
    const double full = TORQAT(in.run.fullLoad, speed);
    if (!(full > 0.0) || top >= full * (1.0 - kCoverageShortfall)) continue;
    ++shortLines;
    if (full - top > worstShortfall) {
      worstShortfall = full - top;
      worstSpeed = speed;
      worstTop = top;
      worstFull = full;
    }
  }
  std::int64_t index = -1;
  if (shortLines > 0) {
    index = static_cast<std::int64_t>(findings.size());
    std::string message = "the map covers torque only up to " + newtonMetres(worstTop) + " at " +
                          rpm(worstSpeed) + "; the full-load curve reaches " +
                          newtonMetres(worstFull) + " there";
    if (shortLines > 1) {
      message += "; " + std::to_string(shortLines - 1) +
                 (shortLines == 2 ? " more speed line falls" : " more speed lines fall") +
                 " short too";
    }
    findings.push_back({.file = in.fuelMapFile,
                        .severity = Severity::Warning,
                        .code = "map-below-full-load",
                        .message = message});
  }
  if (in.engineLoaded) {
    const EngineSpec& engine = in.run.engine;
    if (map.Speed[1] > engine.Nidle) {
      findings.push_back({.file = in.fuelMapFile,
                          .severity = Severity::Warning,
                          .code = "map-speed-range",
                          .message = "the map's lowest speed line is " + rpm(map.Speed[1]) +
                                     ", above the idle speed Nidle " + rpm(engine.Nidle) +
                                     "; fuel rates below it are extrapolated"});
    }
    if (map.Speed[map.Count] < engine.Nex) {
      findings.push_back({.file = in.fuelMapFile,
                          .severity = Severity::Warning,
                          .code = "map-speed-range",
                          .message = "the map's highest speed line is " +
                                     rpm(map.Speed[map.Count]) +
                                     ", below the overrun limit speed Nex " + rpm(engine.Nex) +
                                     "; fuel rates above it are extrapolated"});
    }
  }
  return index;
}

void checkShiftFactors(const CheckedInputs& in, Findings& findings) {
  for (std::size_t k = 0; k < kShiftParamItems.size(); ++k) {
    const std::optional<double>& factor = in.shiftParams.factor[k];
    if (!factor || (*factor >= 0.0 && *factor <= 1.0)) continue;
    const Location at = in.shiftParams.where[k];
    findings.push_back({.file = in.shiftParamFile,
                        .line = at.line,
                        .column = at.column,
                        .severity = Severity::Warning,
                        .code = "factor-out-of-range",
                        .message = "the " + std::string(kShiftParamItems[k].what) + " " +
                                   formatShortest(*factor) +
                                   " lies outside 0..1 (0 puts the speed at Nidle, 1 at Nrate)"});
  }
}

void checkEngineSpeeds(const CheckedInputs& in, Findings& findings) {
  if (!in.engineLoaded) return;
  const EngineSpec& engine = in.run.engine;
  if (engine.Nex > engine.Nrate) return;
  const Location at = in.engine.where[indexOf(EngineItemId::Nex)];
  findings.push_back({.file = in.engineFile,
                      .line = at.line,
                      .column = at.column,
                      .severity = Severity::Warning,
                      .code = "nex-not-above-nrate",
                      .message = "the overrun limit speed Nex " + rpm(engine.Nex) +
                                 " is not above the rated speed Nrate " + rpm(engine.Nrate)});
}

// Gears run from the largest ratio down; a gear whose ratio does not fall
// below the one before points to a ratio typed in the wrong place.
void checkGearRatios(const CheckedInputs& in, Findings& findings) {
  if (!in.vehicleDerived) return;
  const GearboxSpec& gearbox = in.run.gearbox;
  const std::int32_t subSteps = gearbox.SubRatioCount;
  for (std::int32_t g = 2; g <= gearbox.GearCount; ++g) {
    const double ratio = gearbox.Gears[g].Ratio;
    const double before = gearbox.Gears[g - 1].Ratio;
    if (ratio < before) continue;
    const std::int32_t k = (g - 1) / subSteps + 1;
    const std::int32_t j = (g - 1) % subSteps + 1;
    const std::vector<Location>& where = in.transmission.where[indexOf(
        j == 1 ? TransmissionItemId::MainRatios : TransmissionItemId::SubRatios)];
    const std::size_t index = static_cast<std::size_t>(j == 1 ? k : j);
    const Location at = index < where.size() ? where[index] : Location{};
    findings.push_back({.file = in.transmissionFile,
                        .line = at.line,
                        .column = at.column,
                        .severity = Severity::Warning,
                        .code = "ratios-not-decreasing",
                        .message = "gear " + std::to_string(g) + " has the ratio " +
                                   formatShortest(ratio) + ", not below the ratio " +
                                   formatShortest(before) + " of gear " + std::to_string(g - 1) +
                                   "; ratios must decrease from first gear up"});
  }
}

void checkSchedule(const CheckedInputs& in, const std::string& file, const DriveCycle& cycle,
                   const ScheduleValues& values, Findings& findings) {
  Limited noGear(findings, file, "no-gear-at-speed", "seconds");
  Limited unknownGear(findings, file, "gear-not-in-table", "seconds");
  const std::string cycleName(cycle.Name);
  for (std::int32_t i = 1; i <= values.secondsRead; ++i) {
    const Location at = values.where[static_cast<std::size_t>(i)];
    if (at.line == 0) continue;
    const std::int32_t g = values.gear[static_cast<std::size_t>(i)];
    const double target = cycle.Vtarget[static_cast<std::size_t>(i)];
    if (g == 0 && target > 0.0) {
      noGear.add(at, "gear 0 (no gear) at second " + std::to_string(i) + ", where the " +
                         cycleName + " target is " + formatShortest(target) +
                         " km/h; the run stops there");
    } else if (in.vehicleDerived && g != 0 && (g < 1 || g > in.run.gearbox.GearCount)) {
      unknownGear.add(at, "gear " + std::to_string(g) + " at second " + std::to_string(i) +
                              " is not in the gear table (1.." +
                              std::to_string(in.run.gearbox.GearCount) + ")");
    }
  }
}

}  // namespace

std::int64_t checkVehicleData(const CheckedInputs& in, Findings& findings) {
  checkEngineSpeeds(in, findings);
  checkShiftFactors(in, findings);
  checkGearRatios(in, findings);
  checkFullLoadCurve(in, findings);
  checkMapAgainstMotoring(in, findings);
  const std::int64_t coverage = checkMapCoverage(in, findings);
  if (!in.urbanFile.empty()) {
    checkSchedule(in, in.urbanFile, urbanCycle(), in.urbanSchedule, findings);
  }
  if (!in.highwayFile.empty()) {
    checkSchedule(in, in.highwayFile, highwayCycle(), in.highwaySchedule, findings);
  }
  return coverage;
}

}  // namespace hdfe::check
