#pragma once
// The vehicle step solver: one second of a cycle in one gear. It reports what
// happened as data (cautions, warnings and stops); it never writes to a
// console or reads one.

#include <cstdint>
#include <optional>
#include <vector>

#include "input/records.h"
#include "sim/cycles.h"
#include "sim/torqat.h"

namespace hdfe {
inline namespace sim {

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

}  // namespace sim
}  // namespace hdfe
