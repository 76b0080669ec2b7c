#pragma once
// The per-cycle simulation loop: the preparatory step and every second of a
// cycle through the step solver. The solver's cautions, warnings and stops
// come back as data; hdfe's driver turns them into its console lines.

#include <cstdint>
#include <vector>

#include "input/records.h"
#include "sim/cycles.h"
#include "sim/vehstep.h"

namespace hdfe {
inline namespace sim {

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

}  // namespace sim
}  // namespace hdfe
