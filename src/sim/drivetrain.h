#pragma once
// The drivetrain physics of one gear at one speed: the road load, and the
// engine torque and speed that meet it. One copy, used by the vehicle step
// solver and by the gear schedule rule, so both see the same vehicle; the
// force terms are also available one by one for an energy breakdown.

#include <cmath>
#include <cstdint>

#include "input/records.h"
#include "sim/cycles.h"

namespace hdfe {
inline namespace sim {

// The vehicle in gear g on the road of one second, seen from the speed it had
// one second earlier.
struct Drivetrain {
  const VehicleSpec& vehicle;
  double Vprev;  // km/h
  double ig;     // overall ratio, final drive included
  double eta;    // overall efficiency
  double me;     // test weight plus the rotating parts as mass, kg
  double s;      // sine of the road angle
};

// The sine of the road angle of a grade in percent (rise per 100 m of run),
// not from the platform's math library, whose last bit differs between
// platforms (and between processors of one platform), but as the system's
// own correctly rounded sin(atan(slope)). On a level road it is the zero
// itself, sign included, as sin(atan(0)) is: most seconds of the URBAN cycle
// are level.
inline double roadSine(double grade) {
  const double slope = grade / 100.0;
  return slope == 0.0 ? slope : slopeSine(slope);
}

// s is the sine of the road angle (roadSine): callers that look at several
// gears on one road work it out once.
inline Drivetrain drivetrainOnSine(const VehicleSpec& vehicle, const GearboxSpec& gearbox,
                                   std::int32_t g, double Vprev, double s) {
  const GearEntry& gear = gearbox.Gears[g];
  return Drivetrain{.vehicle = vehicle,
                    .Vprev = Vprev,
                    .ig = gearbox.FinalRatio * gear.Ratio,
                    .eta = gearbox.FinalEfficiency * gear.Efficiency,
                    .me = vehicle.Wtest + gear.DW,
                    .s = s};
}

// grade in percent (rise per 100 m of run).
inline Drivetrain drivetrainOf(const VehicleSpec& vehicle, const GearboxSpec& gearbox,
                               std::int32_t g, double Vprev, double grade) {
  return drivetrainOnSine(vehicle, gearbox, g, Vprev, roadSine(grade));
}

// The terms of the road load at V, N. Rolling and climb are summed as one
// term by roadLoad, so these four add up to it only to rounding.
struct RoadForces {
  double air = 0.0;           // drag, growing with the square of the speed
  double acceleration = 0.0;  // to reach V from Vprev within one second
  double rolling = 0.0;       // tire rolling resistance
  double climb = 0.0;         // weight along the road; negative downhill
};

inline RoadForces roadForces(const Drivetrain& d, double V) {
  return RoadForces{d.vehicle.MuAir * (V * V), (V - d.Vprev) / 3.6 * d.me,
                    d.vehicle.MuRoll * d.vehicle.Wtest, 9.8 * d.s * d.vehicle.Wtest};
}

// Force at the wheels to reach V within one second: air drag, acceleration
// from Vprev (3.6 turns km/h into m/s), rolling resistance and the climb.
inline double roadLoad(const Drivetrain& d, double V) {
  return d.vehicle.MuAir * (V * V) + (V - d.Vprev) / 3.6 * d.me +
         (d.vehicle.MuRoll + 9.8 * d.s) * d.vehicle.Wtest;
}

// Driveline losses raise the torque the engine must deliver when it drives
// and lower the braking torque it sees when the wheels drive it.
inline double engineTorque(const Drivetrain& d, double F) {
  if (F >= 0.0) return F * d.vehicle.TireRadius / (d.eta * d.ig);
  return F * d.eta * d.vehicle.TireRadius / d.ig;
}

// The speed goes through the tire circumference, the torque through the radius.
inline double engineSpeed(const Drivetrain& d, double V) {
  return V * 60 * d.ig / (d.vehicle.TireCircumference * 3.6);
}

// The inverses a drivetrain's limits need (steady driving, the engine
// driving the wheels).

// The force at the wheels from an engine torque: engineTorque for F >= 0,
// turned round.
inline double wheelForce(const Drivetrain& d, double Te) {
  return Te * (d.eta * d.ig) / d.vehicle.TireRadius;
}

// The vehicle speed at an engine speed: engineSpeed, turned round.
inline double vehicleSpeed(const Drivetrain& d, double Ne) {
  return Ne * (d.vehicle.TireCircumference * 3.6) / (60 * d.ig);
}

// The sine of the steepest road angle a spare force at the wheels climbs:
// the climb term of roadLoad, turned round.
inline double climbableSine(const Drivetrain& d, double spareForce) {
  return spareForce / (9.8 * d.vehicle.Wtest);
}

// The grade in percent (rise per 100 m of run) of a road angle given by its
// sine: 100 tan = 100 s / sqrt(1 - s^2). Square roots are exact on every
// platform; a sine of 1 or more is a wall (infinity).
inline double gradeOfSine(double s) {
  if (s >= 1.0) return HUGE_VAL;
  if (s <= -1.0) return -HUGE_VAL;
  return 100.0 * s / std::sqrt(1.0 - s * s);
}

}  // namespace sim
}  // namespace hdfe
