#pragma once
// The vehicle step solver, the per-cycle simulation loop
// and the idle stop adjustment.

#include <cstdint>
#include <iosfwd>
#include <optional>

#include "base/output.h"
#include "input/records.h"
#include "sim/cycles.h"
#include "sim/torqat.h"

namespace hdfe {

struct StepResult {
  double Vreal = 0.0;
  double Ne = 0.0;
  double Te = 0.0;
};

// Why a second could not be simulated.
enum class StepStop {
  None,
  MissingGear,      // no gear with a target above standstill
  UnknownGear,      // a gear the gearbox does not have
  SpeedUnderLimit,  // the speed search ended below the gear's minimum engine speed
  EngineOverrun,    // the engine would exceed Nex
  SpeedBelowZero,   // the speed search went below standstill
};

struct StepOutcome {
  StepResult step;
  StepStop stop = StepStop::None;
};

// One second of the cycle in gear g as VEHSTEP computes it, with a stop
// reported as a value rather than thrown: for callers that try several gears
// and keep the ones that go. The cautions and warnings go to `notes` when it
// is not null, in the order VEHSTEP writes them.
StepOutcome solveStep(std::int32_t i, const DriveCycle& cycle, double Vprev, std::int32_t g,
                      const VehicleSpec& vehicle, const EngineSpec& engine,
                      const GearboxSpec& gearbox, const TorqueCurve& fullLoad, std::ostream* notes);

struct Drivetrain;

// solveStep for a gear g of the gearbox (1..GearCount) and a target above
// standstill, in the drivetrain d that drivetrainOf makes for the second:
// for callers that already hold it.
StepOutcome solveStepIn(const Drivetrain& d, std::int32_t i, const DriveCycle& cycle,
                        std::int32_t g, const EngineSpec& engine, const GearboxSpec& gearbox,
                        const TorqueCurve& fullLoad, std::ostream* notes);

// solveStepIn, silently, for a caller that only wants the gear when the speed
// it reaches may lie above `floor`: nothing when the speed search meets a
// speed at or below `floor` that lacks torque, since it ends below that speed
// (to far less than 1e-9 km/h of rounding, however long it runs).
std::optional<StepOutcome> solveStepAbove(double floor, const Drivetrain& d, std::int32_t i,
                                          const DriveCycle& cycle, std::int32_t g,
                                          const EngineSpec& engine, const GearboxSpec& gearbox,
                                          const TorqueCurve& fullLoad);

// One second of the cycle in gear g, starting from Vprev. Writes its cautions
// and warnings to console.out; a stop throws FatalStop (the gear-missing stop
// first reads one integer from console.in).
StepResult VEHSTEP(std::int32_t i, const DriveCycle& cycle, double Vprev, std::int32_t g,
                   const VehicleSpec& vehicle, const EngineSpec& engine, const GearboxSpec& gearbox,
                   const TorqueCurve& fullLoad, Console& console);

// The preparatory step and the loop over seconds 1..n: fills Vreal, Ne, Te,
// N_norm and T_norm of a trace whose Shift is already read.
void simulateCycle(const DriveCycle& cycle, ModeTrace& trace, const VehicleSpec& vehicle,
                   const EngineSpec& engine, const GearboxSpec& gearbox,
                   const TorqueCurve& fullLoad, Console& console);

// Idle stop: zeroes Ne and FC of the standstill seconds in which the engine is
// off. W = IdleStopWait, S = StartIdleStopTime, L = EngineStartTiming.
void IDLESTOP(ModeTrace& trace, const DriveCycle& cycle, std::int32_t W, std::int32_t S,
              std::int32_t L);

}  // namespace hdfe
