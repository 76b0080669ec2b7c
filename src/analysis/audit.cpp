/*
 * Builds one cycle's energy and fuel balance from a simulated trace. auditCycle walks the seconds
 * once. Each second's fuel is split into driving or no-load fuel by whether torque and engine
 * speed are both positive. For each moving second in a gear of the table, it asks roadLoadOf for
 * the solver's force terms and turns them into joules over that second. After the loop the
 * energies are converted to kWh together, and the closure and the per-litre ratios are derived
 * from the sums.
 */
#include "analysis/audit.h"

#include <cassert>
#include <numbers>

#include "sim/drivetrain.h"

namespace hdfe {
inline namespace analysis {

namespace {

constexpr double kJoulesPerKWh = 3.6e6;

// Work of a force over one second at V km/h, in J.
double workOver(double force, double V) { return force * (V / 3.6); }

// Engine work in one second at torque te and speed ne (rpm), in J.
double engineWork(double te, double ne) { return te * ne * (2.0 * std::numbers::pi / 60.0); }

}  // namespace

// The terms, the total and the engine speed come from the solver's own
// drivetrain physics, so Total is bit for bit the solver's force.
RoadLoad roadLoadOf(const VehicleSpec& vehicle, const GearboxSpec& gearbox, std::int32_t g,
                    double gradePercent, double Vprev, double V) {
  assert(g >= 1 && g <= gearbox.GearCount);
  const Drivetrain d = drivetrainOf(vehicle, gearbox, g, Vprev, gradePercent);
  const RoadForces forces = roadForces(d, V);
  RoadLoad load;
  load.air = forces.air;
  load.acceleration = forces.acceleration;
  load.rolling = forces.rolling;
  load.climb = forces.climb;
  load.total = roadLoad(d, V);
  load.efficiency = d.eta;
  load.engineSpeed = engineSpeed(d, V);
  return load;
}

EnergyAudit auditCycle(const DriveCycle& cycle, const ModeTrace& trace, double startSpeed,
                       const VehicleSpec& vehicle, const GearboxSpec& gearbox,
                       const FuelGrid& grid) {
  EnergyAudit a;
  double Vprev = startSpeed;
  // Seconds run from 1 to cycle.Seconds, so every trace array must hold index Seconds. Vprev
  // starts at startSpeed so that the first second's acceleration is measured from it.
  for (std::int32_t t = 1; t <= cycle.Seconds; ++t) {
    const double V = trace.Vreal[t];
    // FC is a rate per hour, and dividing by 3600 gives this second's share: 7.2 per hour adds
    // 0.002.
    const double fuel = trace.FC[t] / 3600.0;
    a.fuel += fuel;
    a.distance += V / 3600.0;
    const bool driving = trace.Te[t] > 0.0 && trace.Ne[t] > 0.0;
    if (driving) {
      a.drivingFuel += fuel;
      a.enginePositiveWork += engineWork(trace.Te[t], trace.Ne[t]);
    } else {
      a.noLoadFuel += fuel;
    }
    // The idle fuel credited here is only tallied in idleStopSaved; it is not taken off fuel.
    if (trace.Ne[t] == 0.0 && V == 0.0) {
      ++a.engineOffSeconds;
      a.idleStopSaved += grid.IdleFuel / 3600.0;
    }
    const std::int32_t g = trace.Shift[t];
    // Standstill seconds and gears outside the table add no road-load work, but Vprev still
    // advances below.
    if (V > 0.0 && g >= 1 && g <= gearbox.GearCount) {
      const RoadLoad load = roadLoadOf(vehicle, gearbox, g, cycle.Grade[t], Vprev, V);
      a.air += workOver(load.air, V);
      a.rolling += workOver(load.rolling, V);
      a.gradient += workOver(load.climb, V);
      a.acceleration += workOver(load.acceleration, V);
      const double work = workOver(load.total, V);
      if (work > 0.0) {
        a.traction += work;
        // This is the extra engine-side work implied by the efficiency: at eta 0.9, 900 J at the
        // wheels adds 100 J of loss.
        a.drivelineLoss += work * (1.0 / load.efficiency - 1.0);
        if (driving && trace.Ne[t] > load.engineSpeed) {
          a.slipLoss += engineWork(trace.Te[t], trace.Ne[t] - load.engineSpeed);
        }
      } else {
        // Negative wheel work is stored as a positive braking energy.
        a.braking -= work;
      }
    }
    Vprev = V;
  }
  for (double* energy : {&a.air, &a.rolling, &a.gradient, &a.acceleration, &a.braking, &a.traction,
                         &a.drivelineLoss, &a.slipLoss, &a.enginePositiveWork}) {
    *energy /= kJoulesPerKWh;
  }
  // Every term here is already in kWh, because the loop above runs first.
  a.closure = a.enginePositiveWork - (a.traction + a.drivelineLoss + a.slipLoss);
  a.closurePercent = a.enginePositiveWork > 0.0 ? a.closure / a.enginePositiveWork * 100.0 : 0.0;
  a.kwhPerLitre = a.fuel > 0.0 ? a.enginePositiveWork / a.fuel : 0.0;
  a.drivingKwhPerLitre = a.drivingFuel > 0.0 ? a.enginePositiveWork / a.drivingFuel : 0.0;
  return a;
}

}  // namespace analysis
}  // namespace hdfe
