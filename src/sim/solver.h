#pragma once
// The vehicle step solver, the per-cycle simulation loop
// and the idle stop adjustment. The solver reports what happened as data:
// cautions, warnings and stops with their second. It never writes to a
// console or reads one; hdfe's driver turns the data into its console lines.

#include <cstdint>
#include <optional>
#include <vector>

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
enum class StepStop : std::uint8_t {
  None,
  MissingGear,      // no gear with a target above standstill
  UnknownGear,      // a gear the gearbox does not have
  SpeedUnderLimit,  // the speed search ended below the gear's minimum engine speed
  EngineOverrun,    // the engine would exceed Nex
  SpeedBelowZero,   // the speed search went below standstill
};

// One second as the solver decided it. A stop leaves `step` as far as the
// solver got (the searched speed and engine speed where a search ran).
struct StepOutcome {
  StepResult step;
  StepStop stop = StepStop::None;
  // Speed search iterations from the 996th on, each one convergence warning.
  std::int32_t slowIterations = 0;
  // The speed search ran: without a stop, the second lacks torque.
  bool searched = false;
  // Top gear above Nex: the speed was capped where the engine reaches Nex.
  bool capped = false;
};

// What the solver noted about a second, in the order it happened.
enum class SolverEventKind : std::uint8_t {
  SlowConvergence,  // speed search iterations from the 996th on (`repeats` of them)
  SpeedCapped,      // top gear above Nex: speed capped where the engine reaches Nex
  LackOfTorque,     // the speed search ended within the limits: the vehicle falls behind
};

struct SolverEvent {
  std::int32_t second = 0;
  SolverEventKind kind = SolverEventKind::LackOfTorque;
  bool preparatory = false;  // from the preparatory step made for second 1
  std::int32_t repeats = 1;  // SlowConvergence: iterations; otherwise 1

  bool operator==(const SolverEvent&) const = default;
};

// A second the cycle could not be simulated in.
struct CycleStop {
  StepStop kind = StepStop::None;
  std::int32_t second = 0;
  std::int32_t gear = 0;
  double Vtarget = 0.0;  // km/h
  double Vprev = 0.0;    // km/h, the speed the second started from
  StepResult reached;    // where the solver got before it stopped
  bool preparatory = false;
};

// One second of the cycle in gear g, starting from Vprev, as VEHSTEP decides
// it: a stop is reported as a value, for callers that try several gears and
// keep the ones that go.
StepOutcome solveStep(std::int32_t i, const DriveCycle& cycle, double Vprev, std::int32_t g,
                      const VehicleSpec& vehicle, const EngineSpec& engine,
                      const GearboxSpec& gearbox, const TorqueCurve& fullLoad);

struct Drivetrain;

// solveStep for a gear g of the gearbox (1..GearCount) and a target above
// standstill, in the drivetrain d that drivetrainOf makes for the second:
// for callers that already hold it.
StepOutcome solveStepIn(const Drivetrain& d, std::int32_t i, const DriveCycle& cycle,
                        std::int32_t g, const EngineSpec& engine, const GearboxSpec& gearbox,
                        const TorqueCurve& fullLoad);

// solveStepIn for a caller that only wants the gear when the speed it
// reaches may lie above `floor`: nothing when the speed search meets a speed
// at or below `floor` that lacks torque, since it ends below that speed (to
// far less than 1e-9 km/h of rounding, however long it runs).
std::optional<StepOutcome> solveStepAbove(double floor, const Drivetrain& d, std::int32_t i,
                                          const DriveCycle& cycle, std::int32_t g,
                                          const EngineSpec& engine, const GearboxSpec& gearbox,
                                          const TorqueCurve& fullLoad);

// The events of one step, appended in the order VEHSTEP notes them: the
// capping, the convergence warnings, then (without a stop) the caution.
void appendStepEvents(const StepOutcome& outcome, std::int32_t i, bool preparatory,
                      std::vector<SolverEvent>& events);

// What simulating one cycle gave besides its trace.
struct CycleSimulation {
  double startSpeed = 0.0;  // km/h, the speed the preparatory step reached
  CycleStop stop;           // kind None when every second was simulated
};

// The preparatory step and the loop over seconds 1..n: fills Vreal, Ne, Te,
// N_norm and T_norm of a trace whose Shift is already read, and appends the
// solver's events. A stop ends the cycle at its second.
CycleSimulation simulateCycle(const DriveCycle& cycle, ModeTrace& trace, const VehicleSpec& vehicle,
                              const EngineSpec& engine, const GearboxSpec& gearbox,
                              const TorqueCurve& fullLoad, std::vector<SolverEvent>& events);

// The standstill seconds in which idle stop has the engine off, ascending,
// from the real speeds Vreal[1..n] of the cycle alone.
std::vector<std::int32_t> engineOffSeconds(const std::vector<double>& Vreal,
                                           const DriveCycle& cycle, std::int32_t W, std::int32_t S,
                                           std::int32_t L);

// Idle stop: zeroes Ne and FC of the standstill seconds in which the engine is
// off. W = IdleStopWait, S = StartIdleStopTime, L = EngineStartTiming.
void IDLESTOP(ModeTrace& trace, const DriveCycle& cycle, std::int32_t W, std::int32_t S,
              std::int32_t L);

}  // namespace hdfe
