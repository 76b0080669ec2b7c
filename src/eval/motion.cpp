/*
 * Decides whether the motion of a cycle, and what was derived from it, can be reused from an
 * earlier vehicle for the vehicle now being evaluated, and stores that motion for the vehicles
 * after it. Reuse of the trace is gated by bit-for-bit comparison of the records the solver reads.
 * motionFor hands back the earlier motion, takeMotion copies its simulated fields, and keptMotion
 * starts a new record from a fresh simulation. Each derived result is added by a keep function
 * that sets its known flag, and is read back only while that flag is set and its inputs compare
 * equal.
 */
#include "eval/motion.h"

#include <algorithm>
#include <iterator>

#include "base/bits.h"
#include "sim/idlestop.h"

namespace hdfe {
inline namespace eval {
namespace {

// Bit for bit: a -0 is no 0 and a NaN is itself, as the solver's results
// would tell.
bool sameBits(double a, double b) { return doubleBits(a) == doubleBits(b); }

// The sizes are checked first because std::equal with three iterators reads b only over the length
// of a.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](double x, double y) { return sameBits(x, y); });
}

bool sameCurve(const TorqueCurve& a, const TorqueCurve& b) {
  return a.Count == b.Count && sameBits(a.Speed, b.Speed) && sameBits(a.Torque, b.Torque);
}

// The records as compared below; a field added to one of them must be
// compared there too. The sizes are those of a 64-bit build, which every
// native build is; the browser's 32-bit one pads differently.
constexpr bool k64Bit = sizeof(void*) == 8;
// If a field is added, the record's size changes and the build stops here until the comparison
// below is extended as well.
static_assert(!k64Bit || sizeof(VehicleSpec) == 14 * sizeof(double) + 8);
static_assert(!k64Bit || sizeof(EngineSpec) == 5 * sizeof(double) + sizeof(std::vector<double>));
static_assert(sizeof(GearEntry) == 4 * sizeof(double));
static_assert(!k64Bit || sizeof(GearboxSpec) == 6 * sizeof(std::int32_t) + 2 * sizeof(double) +
                                                    sizeof(std::vector<GearEntry>) +
                                                    2 * sizeof(std::vector<double>));

bool sameVehicle(const VehicleSpec& a, const VehicleSpec& b) {
  // A table of member pointers lets all_of test the fourteen double fields counted in the
  // static_assert above with one comparison.
  const double VehicleSpec::*const fields[] = {&VehicleSpec::MuAir,
                                               &VehicleSpec::MuRoll,
                                               &VehicleSpec::TireRadius,
                                               &VehicleSpec::FlatTireRadius,
                                               &VehicleSpec::TireCircumference,
                                               &VehicleSpec::Width,
                                               &VehicleSpec::Height,
                                               &VehicleSpec::Wcurb,
                                               &VehicleSpec::Wpayload,
                                               &VehicleSpec::Wtest,
                                               &VehicleSpec::GVW,
                                               &VehicleSpec::HighwayRatio,
                                               &VehicleSpec::LoadFactor,
                                               &VehicleSpec::Inertia};
  // Crew is compared with ==, not by its bits.
  return a.Crew == b.Crew && std::all_of(std::begin(fields), std::end(fields),
                                         [&](auto f) { return sameBits(a.*f, b.*f); });
}

bool sameEngine(const EngineSpec& a, const EngineSpec& b) {
  return sameBits(a.Nex, b.Nex) && sameBits(a.Nrate, b.Nrate) && sameBits(a.Nidle, b.Nidle) &&
         sameBits(a.Nes, b.Nes) && sameBits(a.Nec, b.Nec) &&
         sameBits(a.GearMinSpeed, b.GearMinSpeed);
}

bool sameGear(const GearEntry& a, const GearEntry& b) {
  return sameBits(a.Ratio, b.Ratio) && sameBits(a.Efficiency, b.Efficiency) &&
         sameBits(a.TorqueMargin, b.TorqueMargin) && sameBits(a.DW, b.DW);
}

// Gears are compared by count first, so std::equal never reads past the end of b.Gears.
bool sameGearbox(const GearboxSpec& a, const GearboxSpec& b) {
  return a.Kind == b.Kind && a.LowGearCount == b.LowGearCount &&
         a.StartGearLimit == b.StartGearLimit && a.GearCount == b.GearCount &&
         a.MainRatioCount == b.MainRatioCount && a.SubRatioCount == b.SubRatioCount &&
         sameBits(a.FinalRatio, b.FinalRatio) && sameBits(a.FinalEfficiency, b.FinalEfficiency) &&
         a.Gears.size() == b.Gears.size() &&
         std::equal(a.Gears.begin(), a.Gears.end(), b.Gears.begin(), sameGear) &&
         sameBits(a.MainRatios, b.MainRatios) && sameBits(a.SubRatios, b.SubRatios);
}

bool sameGrid(const FuelGrid& a, const FuelGrid& b) {
  return a.SpeedCount == b.SpeedCount && a.TorqueCount == b.TorqueCount &&
         sameBits(a.IdleFuel, b.IdleFuel) && sameBits(a.Speed, b.Speed) &&
         sameBits(a.Torque, b.Torque) && sameBits(a.Fuel, b.Fuel);
}

// The engine-off seconds depend on the real speeds and these three settings, so reuse needs all
// three equal and the seconds already worked out.
bool sameIdleStop(const CycleMotion& m, const RunSettings& s) {
  return m.engineOffKnown && m.idleStopWait == s.IdleStopWait &&
         m.startIdleStopTime == s.StartIdleStopTime && m.engineStartTiming == s.EngineStartTiming;
}

}  // namespace

bool seesAlike(const SolverRecords& records, const LoadedVehicle& v) {
  return sameVehicle(records.vehicle, v.vehicle) && sameEngine(records.engine, v.engine) &&
         sameGearbox(records.gearbox, v.gearbox) && sameCurve(records.fullLoad, v.fullLoad);
}

bool movesAlike(const CycleMotion& motion, const LoadedVehicle& v) {
  return seesAlike(motion.records, v);
}

std::shared_ptr<const CycleMotion> motionFor(const std::shared_ptr<const CycleMotion>& earlier,
                                             const std::vector<std::int32_t>& gears,
                                             const LoadedVehicle& v) {
  // An earlier motion is returned only if it exists, the solver saw the same records, and the gear
  // sequence matches in length and in every second. A single second in another gear gives null,
  // and the caller simulates again.
  if (!earlier || !movesAlike(*earlier, v) || earlier->trace.Shift != gears) return nullptr;
  return earlier;
}

void takeMotion(const CycleMotion& m, ModeTrace& trace, std::vector<SolverEvent>& events,
                CycleSimulation& simulation) {
  // Copied into the empty fields, none filled twice.
  trace.FC.assign(trace.Shift.size(), 0.0);
  trace.Vreal = m.trace.Vreal;
  trace.Ne = m.trace.Ne;
  trace.Te = m.trace.Te;
  trace.N_norm = m.trace.N_norm;
  trace.T_norm = m.trace.T_norm;
  events = m.events;
  simulation = m.simulation;
}

std::shared_ptr<CycleMotion> keptMotion(const ModeTrace& trace,
                                        const std::vector<SolverEvent>& events,
                                        const CycleSimulation& simulation, const LoadedVehicle& v) {
  // The records are copied so that later vehicles are compared against this vehicle's. Every known
  // flag starts false until its keep function sets it.
  auto motion = std::make_shared<CycleMotion>();
  motion->records.vehicle = v.vehicle;
  motion->records.engine = v.engine;
  motion->records.gearbox = v.gearbox;
  motion->records.fullLoad = v.fullLoad;
  motion->trace = trace;
  motion->events = events;
  motion->simulation = simulation;
  return motion;
}

bool takeFuelRates(const CycleMotion* earlier, const DriveCycle& cycle, const LoadedVehicle& v,
                   std::vector<double>& FC) {
  // The plan's case for each second (idle, cut, map) depends on the motoring curve, so that curve
  // must match before any rates are reused.
  if (earlier == nullptr || !earlier->fuelKnown || !sameCurve(earlier->motoring, v.motoring)) {
    return false;
  }
  // With an identical grid the stored rates are exactly what CALCFC would give, so they are copied
  // as they are.
  if (sameGrid(earlier->grid, v.grid)) {
    FC = earlier->trace.FC;
    return true;
  }
  // A grid on the same axes, for example a map with its fuel values scaled, only needs the
  // interpolation redone through the plan.
  if (!fitsPlan(earlier->fuelPlan, v.grid)) return false;
  fuelRatesByPlan(FC, cycle, earlier->fuelPlan, v.grid);
  return true;
}

void keepFuelRates(CycleMotion& kept, ModeTrace& trace, const DriveCycle& cycle,
                   const LoadedVehicle& v) {
  // The rates come from the plan rather than from CALCFC, so the kept plan and the kept rates
  // always agree.
  kept.fuelPlan = planFuelRates(trace, cycle, v.motoring, v.grid, v.engine);
  fuelRatesByPlan(trace.FC, cycle, kept.fuelPlan, v.grid);
  // The fuel rates follow from the motion and the fuel inputs: kept for a
  // vehicle whose fuel inputs are the same.
  kept.trace.FC = trace.FC;
  kept.motoring = v.motoring;
  kept.grid = v.grid;
  kept.fuelKnown = true;
}

// The count is tied to the motion, the reach's speed and top bit for bit, and the motoring curve.
bool sameOutside(const CycleMotion* earlier, const LoadedVehicle& v, const MapReach& reach) {
  return earlier != nullptr && earlier->outsideKnown && sameCurve(earlier->motoring, v.motoring) &&
         sameBits(earlier->reach.speed, reach.speed) && sameBits(earlier->reach.top, reach.top);
}

void keepOutside(CycleMotion& kept, const MapReach& reach, std::int32_t outsideMap) {
  kept.reach = reach;
  kept.outsideMap = outsideMap;
  kept.outsideKnown = true;
}

std::span<const std::int32_t> engineOffOf(const std::vector<double>& speeds,
                                          const DriveCycle& cycle, const LoadedVehicle& v,
                                          const CycleMotion* earlier, CycleMotion* kept,
                                          std::vector<std::int32_t>& worked) {
  const RunSettings& s = v.settings;
  // The returned span views the earlier motion's vector and stays valid only while that motion
  // lives; `worked` is left untouched.
  if (earlier != nullptr && sameIdleStop(*earlier, s)) return earlier->engineOff;
  worked =
      engineOffSeconds(speeds, cycle, s.IdleStopWait, s.StartIdleStopTime, s.EngineStartTiming);
  // kept is null when the caller only needs the seconds, as fuelOfWhole does.
  if (kept != nullptr) {
    kept->idleStopWait = s.IdleStopWait;
    kept->startIdleStopTime = s.StartIdleStopTime;
    kept->engineStartTiming = s.EngineStartTiming;
    kept->engineOff = worked;
    kept->engineOffKnown = true;
  }
  // This span views the caller's `worked` vector and is invalidated if that vector is resized.
  return worked;
}

void keepCheck(CycleMotion& kept, const TraceCheck& check, const CycleCounts& counts) {
  kept.check = check;
  // The whole counts are stored, but takeBehind reads back only the four that follow from the
  // motion.
  kept.behind = counts;
  kept.checked = true;
}

void takeBehind(CycleCounts& counts, const CycleCounts& behind) {
  // Only these counts are overwritten; outsideMap and the rest keep the values the caller worked
  // out.
  counts.behindTarget = behind.behindTarget;
  counts.lackOfTorque = behind.lackOfTorque;
  counts.worstDeficit = behind.worstDeficit;
  counts.worstDeficitSecond = behind.worstDeficitSecond;
}

bool takesWhole(const CycleMotion& m, const LoadedVehicle& v, const MapReach& reach) {
  // A torque above the full load in the earlier run excludes reuse. The fuel rates must be
  // obtainable by copy or by plan, and the outside count must be v's.
  return m.checked && m.check.torqueAboveFullLoad == 0 && m.fuelKnown &&
         sameCurve(m.motoring, v.motoring) &&
         (sameGrid(m.grid, v.grid) || fitsPlan(m.fuelPlan, v.grid)) && sameOutside(&m, v, reach);
}

std::vector<double> fuelOfWhole(const CycleMotion& m, const DriveCycle& cycle,
                                const LoadedVehicle& v, bool idleStop) {
  std::vector<double> FC;
  if (sameGrid(m.grid, v.grid)) {
    FC = m.trace.FC;
  } else {
    // The vector is sized to the gears because fuelRatesByPlan fills seconds 1..n, and entry 0
    // stays zero.
    FC.assign(m.trace.Shift.size(), 0.0);
    fuelRatesByPlan(FC, cycle, m.fuelPlan, v.grid);
  }
  if (idleStop) {
    std::vector<std::int32_t> worked;
    // Idle stop sets the fuel rate of each engine-off second to zero. Passing &m reuses m's
    // seconds when the settings match, and computes them into `worked` otherwise.
    for (const std::int32_t i : engineOffOf(m.trace.Vreal, cycle, v, &m, nullptr, worked)) {
      FC[static_cast<std::size_t>(i)] = 0.0;
    }
  }
  return FC;
}

}  // namespace eval
}  // namespace hdfe
