#pragma once
// Earlier motions taken again. A study evaluates many vehicles that differ
// only in what the vehicle solver never sees (the fuel map, idle fuel, the
// motoring curve, the figure factors, idle stop): each of them moves the
// same, to the last bit, as the one before it. The evaluation
// (eval/evaluate.cpp) asks here, at each step of a cycle, whether what it
// would work out is already known from such a vehicle, and hands here what it
// worked out, for the vehicles after it.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "eval/definitions.h"
#include "eval/evaluate.h"
#include "eval/vehicle.h"
#include "fuel/fuel.h"
#include "input/records.h"
#include "sim/cycles.h"
#include "sim/simulate.h"

namespace hdfe {
inline namespace eval {

// The records the vehicle solver sees of a vehicle, and nothing else of it:
// two vehicles whose records are the same bit for bit move the same in the
// same gears.
struct SolverRecords {
  VehicleSpec vehicle;
  EngineSpec engine;
  GearboxSpec gearbox;
  TorqueCurve fullLoad;
};

// Whether the solver sees v as it saw `records`, bit for bit.
bool seesAlike(const SolverRecords& records, const LoadedVehicle& v);

// The motion of one cycle: the gears and what the vehicle solver made of
// them, with the records it made it from, and what follows from it for the
// vehicles that move alike. Where the fuel map's grid and the motoring curve
// are the same too, so are the fuel rates before idle stop.
struct CycleMotion {
  SolverRecords records;
  // Shift, Vreal, Ne, Te, N_norm and T_norm as simulated (Ne before idle
  // stop); FC as CALCFC gave it when `fuelKnown`.
  ModeTrace trace;
  std::vector<SolverEvent> events;
  CycleSimulation simulation;
  bool fuelKnown = false;
  TorqueCurve motoring;  // with fuelKnown
  FuelGrid grid;         // with fuelKnown
  // With fuelKnown: where each second takes its fuel rate from, for a
  // vehicle whose motoring curve is the same and whose fuel grid lies on the
  // same axes (another scale of the map, another idle fuel).
  FuelRatePlan fuelPlan;
  // The seconds outside the measured map (CycleCounts::outsideMap), counted
  // against the map's reach and the motoring curve above.
  bool outsideKnown = false;
  MapReach reach;  // with outsideKnown
  std::int32_t outsideMap = 0;
  // Once the cycle ran to its end with its counts: the trace check and the
  // counts behind the target and of the lack-of-torque caution (`behind`,
  // its outsideMap unused), which follow from the motion alone.
  bool checked = false;
  TraceCheck check;
  CycleCounts behind;
  // URBAN, once it ran to its end: the seconds idle stop has the engine off
  // with the settings below, which follow from the real speeds alone.
  bool engineOffKnown = false;
  std::int32_t idleStopWait = 0;
  std::int32_t startIdleStopTime = 0;
  std::int32_t engineStartTiming = 0;
  std::vector<std::int32_t> engineOff;
};

// Whether the vehicle solver sees v as it saw the vehicle of `motion`: the
// same drivetrain records, bit for bit.
bool movesAlike(const CycleMotion& motion, const LoadedVehicle& v);

// The earlier motion, when it is v's in these gears (seconds 0..n); null
// otherwise.
std::shared_ptr<const CycleMotion> motionFor(const std::shared_ptr<const CycleMotion>& earlier,
                                             const std::vector<std::int32_t>& gears,
                                             const LoadedVehicle& v);

// The motion's speeds, engine values and events, as simulating would give
// them, into a trace whose gears are the motion's.
void takeMotion(const CycleMotion& motion, ModeTrace& trace, std::vector<SolverEvent>& events,
                CycleSimulation& simulation);

// A motion to keep for later vehicles: the trace and events just simulated
// in v; what follows from them is added as it is worked out.
std::shared_ptr<CycleMotion> keptMotion(const ModeTrace& trace,
                                        const std::vector<SolverEvent>& events,
                                        const CycleSimulation& simulation, const LoadedVehicle& v);

// The fuel rates before idle stop of seconds 1..n into FC: those of the
// earlier motion where v's fuel inputs are the same, from its plan where
// only the rates of the fuel grid differ. False when neither is known; a
// failed interpolation throws FatalStop, as CALCFC's.
bool takeFuelRates(const CycleMotion* earlier, const DriveCycle& cycle, const LoadedVehicle& v,
                   std::vector<double>& FC);

// Works out the fuel rates as CALCFC does, through a plan kept with the
// motion for later vehicles, and keeps them too.
void keepFuelRates(CycleMotion& kept, ModeTrace& trace, const DriveCycle& cycle,
                   const LoadedVehicle& v);

// Whether the seconds outside the measured map of an earlier motion are v's:
// the same motion, reach of the map and motoring curve.
bool sameOutside(const CycleMotion* earlier, const LoadedVehicle& v, const MapReach& reach);

void keepOutside(CycleMotion& kept, const MapReach& reach, std::int32_t outsideMap);

// The seconds idle stop has the engine off over the real speeds: those of
// an earlier motion where v's settings are the same (its real speeds are),
// worked out into `worked` otherwise, and kept with a motion kept for later
// vehicles (`kept`, may be null).
std::span<const std::int32_t> engineOffOf(const std::vector<double>& speeds,
                                          const DriveCycle& cycle, const LoadedVehicle& v,
                                          const CycleMotion* earlier, CycleMotion* kept,
                                          std::vector<std::int32_t>& worked);

// The trace check and the counts behind the target and with the caution of
// a cycle that ran to its end, kept for later vehicles; and those of an
// earlier motion taken again.
void keepCheck(CycleMotion& kept, const TraceCheck& check, const CycleCounts& counts);
void takeBehind(CycleCounts& counts, const CycleCounts& behind);

// Whether a caller that reads no trace can take a cycle whole from an
// earlier motion of v in the same gears: the motion ran to its end without a
// torque above the full load, and its fuel rates, seconds outside the map,
// check and counts are v's.
bool takesWhole(const CycleMotion& m, const LoadedVehicle& v, const MapReach& reach);

// The fuel rates of such a cycle (seconds 0..n, idle stop applied where
// `idleStop`), the rest being the motion's. A failed interpolation throws
// FatalStop, as CALCFC's.
std::vector<double> fuelOfWhole(const CycleMotion& m, const DriveCycle& cycle,
                                const LoadedVehicle& v, bool idleStop);

}  // namespace eval
}  // namespace hdfe
