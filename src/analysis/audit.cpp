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
  load.Air = forces.air;
  load.Acceleration = forces.acceleration;
  load.Rolling = forces.rolling;
  load.Climb = forces.climb;
  load.Total = roadLoad(d, V);
  load.Efficiency = d.eta;
  load.EngineSpeed = engineSpeed(d, V);
  return load;
}

EnergyAudit auditCycle(const DriveCycle& cycle, const ModeTrace& trace, double startSpeed,
                       const VehicleSpec& vehicle, const GearboxSpec& gearbox,
                       const FuelGrid& grid) {
  EnergyAudit a;
  double Vprev = startSpeed;
  for (std::int32_t t = 1; t <= cycle.Seconds; ++t) {
    const double V = trace.Vreal[t];
    const double fuel = trace.FC[t] / 3600.0;
    a.Fuel += fuel;
    a.Distance += V / 3600.0;
    const bool driving = trace.Te[t] > 0.0 && trace.Ne[t] > 0.0;
    if (driving) {
      a.DrivingFuel += fuel;
      a.EnginePositiveWork += engineWork(trace.Te[t], trace.Ne[t]);
    } else {
      a.NoLoadFuel += fuel;
    }
    if (trace.Ne[t] == 0.0 && V == 0.0) {
      ++a.EngineOffSeconds;
      a.IdleStopSaved += grid.IdleFuel / 3600.0;
    }
    const std::int32_t g = trace.Shift[t];
    if (V > 0.0 && g >= 1 && g <= gearbox.GearCount) {
      const RoadLoad load = roadLoadOf(vehicle, gearbox, g, cycle.Grade[t], Vprev, V);
      a.Air += workOver(load.Air, V);
      a.Rolling += workOver(load.Rolling, V);
      a.Gradient += workOver(load.Climb, V);
      a.Acceleration += workOver(load.Acceleration, V);
      const double work = workOver(load.Total, V);
      if (work > 0.0) {
        a.Traction += work;
        a.DrivelineLoss += work * (1.0 / load.Efficiency - 1.0);
        if (driving && trace.Ne[t] > load.EngineSpeed) {
          a.SlipLoss += engineWork(trace.Te[t], trace.Ne[t] - load.EngineSpeed);
        }
      } else {
        a.Braking -= work;
      }
    }
    Vprev = V;
  }
  for (double* energy : {&a.Air, &a.Rolling, &a.Gradient, &a.Acceleration, &a.Braking, &a.Traction,
                         &a.DrivelineLoss, &a.SlipLoss, &a.EnginePositiveWork}) {
    *energy /= kJoulesPerKWh;
  }
  a.Closure = a.EnginePositiveWork - (a.Traction + a.DrivelineLoss + a.SlipLoss);
  a.ClosurePercent = a.EnginePositiveWork > 0.0 ? a.Closure / a.EnginePositiveWork * 100.0 : 0.0;
  a.KWhPerLitre = a.Fuel > 0.0 ? a.EnginePositiveWork / a.Fuel : 0.0;
  a.DrivingKWhPerLitre = a.DrivingFuel > 0.0 ? a.EnginePositiveWork / a.DrivingFuel : 0.0;
  return a;
}

}  // namespace analysis
}  // namespace hdfe
