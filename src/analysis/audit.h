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
  double air = 0.0;           // N, MuAir V^2
  double acceleration = 0.0;  // N, (V - Vprev) / 3.6 x (Wtest + DW)
  double rolling = 0.0;       // N, MuRoll Wtest
  double climb = 0.0;         // N, 9.8 sin(atan(G/100)) Wtest
  double total = 0.0;         // N, as the solver forms it
  double efficiency = 0.0;    // overall driveline efficiency of the gear
  double engineSpeed = 0.0;   // rpm, engine speed that V gives in the gear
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
  double air = 0.0;
  double rolling = 0.0;
  double gradient = 0.0;      // net: climbs less descents
  double acceleration = 0.0;  // net: speeding up less slowing down
  double braking = 0.0;       // work removed by the brakes and engine braking
  double traction = 0.0;      // positive work at the wheels
  double drivelineLoss = 0.0;
  // Work of the engine turning faster than the road speed gives in the gear
  // (held at its floor speed when moving off or below a gear's minimum): lost
  // in the clutch or converter.
  double slipLoss = 0.0;
  double enginePositiveWork = 0.0;  // engine torque times speed, driving seconds
  // enginePositiveWork - (traction + drivelineLoss + slipLoss), and relative
  // to enginePositiveWork in percent.
  double closure = 0.0;
  double closurePercent = 0.0;
  double fuel = 0.0;           // l, all seconds
  double drivingFuel = 0.0;    // l, seconds with positive engine work
  double noLoadFuel = 0.0;     // l, idling, standstill, engine braking
  double idleStopSaved = 0.0;  // l, the idle fuel of the seconds the engine was off
  std::int32_t engineOffSeconds = 0;
  double distance = 0.0;            // km
  double kwhPerLitre = 0.0;         // engine positive work per litre of all fuel
  double drivingKwhPerLitre = 0.0;  // per litre burnt while driving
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
