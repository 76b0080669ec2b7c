#pragma once
// hdfe's console rendering of an evaluation: the solver's cautions and
// warnings, the trace check's lines and the stops, in the run's order and
// exactly as the run has always written them. The only place that turns the
// evaluation's events into message text.

#include <cstdint>
#include <span>

#include "base/output.h"
#include "eval/evaluate.h"

namespace hdfe {
inline namespace run {

// The console lines of solver events, in order.
void writeSolverEvents(std::ostream& out, std::span<const SolverEvent> events);

// Ends the run at a stop with its message (throws FatalStop). The missing-gear
// stop first shows its second and waits for one integer on the console.
[[noreturn]] void raiseStop(const RunStop& stop, std::int32_t gearCount, Console& console);

// The trace check's lines of a cycle: a line per second above the target up
// to the first second above the full-load torque, which ends the run there.
void writeTraceCheck(std::ostream& out, const TraceCheck& check);

// Everything the run writes between the vehicle summary and the output file
// line: each cycle's solver events, the hyphen line, the warnings of figures
// that are not finite and the trace checks. A stop is raised where the run
// meets it.
void renderEvaluation(const Evaluation& e, const LoadedVehicle& v, Console& console);

// One second of the cycle in gear g as VEHSTEP does it on the console: its
// notes are written to console.out and a stop ends the run (the missing-gear
// stop first reads one integer from console.in).
StepResult VEHSTEP(std::int32_t i, const DriveCycle& cycle, double Vprev, std::int32_t g,
                   const VehicleSpec& vehicle, const EngineSpec& engine, const GearboxSpec& gearbox,
                   const TorqueCurve& fullLoad, Console& console);

}  // namespace run
}  // namespace hdfe
