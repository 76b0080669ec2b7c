#pragma once
// The energy audit of a simulated cycle: where the work the engine delivers
// goes (air drag, rolling resistance, the climb, acceleration, braking, the
// driveline), what fuel it took, and how well the balance closes.

#include <cstdint>

#include "fuel/fuel.h"
#include "input/records.h"
#include "sim/cycles.h"

namespace hdfe {
inline namespace analysis {

// The road load of one second in one gear, term by term, with exactly the
// solver's drivetrain physics; Total is the solver's own F.
struct RoadLoad {
  double Air = 0.0;           // N, MuAir V^2
  double Acceleration = 0.0;  // N, (V - Vprev) / 3.6 x (Wtest + DW)
  double Rolling = 0.0;       // N, MuRoll Wtest
  double Climb = 0.0;         // N, 9.8 sin(atan(G/100)) Wtest
  double Total = 0.0;         // N, as the solver forms it
  double Efficiency = 0.0;    // overall driveline efficiency of the gear
  double EngineSpeed = 0.0;   // rpm, engine speed that V gives in the gear
};

// Gear g must be in the gear table.
RoadLoad roadLoadOf(const VehicleSpec& vehicle, const GearboxSpec& gearbox, std::int32_t g,
                    double gradePercent, double Vprev, double V);

// Energies in kWh, fuel in litres, over one cycle. Work at the wheels is each
// second's force times the distance at the speed reached in that second, the
// speed the solver turns into engine speed.
struct EnergyAudit {
  // Demand at the wheels over every second in motion: the four terms and the
  // braking sum to the traction work.
  double Air = 0.0;
  double Rolling = 0.0;
  double Gradient = 0.0;      // net: climbs less descents
  double Acceleration = 0.0;  // net: speeding up less slowing down
  double Braking = 0.0;       // work removed by the brakes and engine braking
  double Traction = 0.0;      // positive work at the wheels
  double DrivelineLoss = 0.0;
  // Work of the engine turning faster than the road speed gives in the gear
  // (held at its floor speed when moving off or below a gear's minimum): lost
  // in the clutch or converter.
  double SlipLoss = 0.0;
  double EnginePositiveWork = 0.0;  // engine torque times speed, driving seconds
  // EnginePositiveWork - (Traction + DrivelineLoss + SlipLoss), and relative
  // to EnginePositiveWork in percent.
  double Closure = 0.0;
  double ClosurePercent = 0.0;
  double Fuel = 0.0;           // l, all seconds
  double DrivingFuel = 0.0;    // l, seconds with positive engine work
  double NoLoadFuel = 0.0;     // l, idling, standstill, engine braking
  double IdleStopSaved = 0.0;  // l, the idle fuel of the seconds the engine was off
  std::int32_t EngineOffSeconds = 0;
  double Distance = 0.0;            // km
  double KWhPerLitre = 0.0;         // engine positive work per litre of all fuel
  double DrivingKWhPerLitre = 0.0;  // per litre burnt while driving
};

// A closure error above this share of the engine's work is a finding.
inline constexpr double kClosureLimitPercent = 0.5;

// The audit of a final trace (after idle stop); startSpeed is the speed the
// first second starts from.
EnergyAudit auditCycle(const DriveCycle& cycle, const ModeTrace& trace, double startSpeed,
                       const VehicleSpec& vehicle, const GearboxSpec& gearbox,
                       const FuelGrid& grid);

}  // namespace analysis
}  // namespace hdfe
