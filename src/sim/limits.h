#pragma once
// What a drivetrain can do at all, apart from any cycle: the steepest grade
// it climbs, the grade it holds at 80 km/h, its top speed and its engine
// speed at 80 km/h. Steady driving (no acceleration), the engine at full load
// somewhere between its idle and overrun speeds, from the shared drivetrain
// physics.

#include <limits>

#include "input/records.h"

namespace hdfe {
inline namespace sim {

// The speed of the HIGHWAY cycle, km/h.
inline constexpr double kHighwaySpeed = 80.0;

inline constexpr double kNoLimit = std::numeric_limits<double>::quiet_NaN();

// NaN where a limit is not known (a vehicle that did not load).
struct DrivetrainLimits {
  // The steepest grade climbed at gross vehicle weight in the best gear, %.
  double gradeability = kNoLimit;
  // The steepest grade held at 80 km/h at test weight in the best gear whose
  // engine speed there lies between Nidle and Nex, %; NaN when none does.
  double gradeAt80 = kNoLimit;
  // The highest steady speed on a level road at test weight, km/h, in the
  // best gear: where the full-load force meets the road load, at most where
  // the engine reaches Nex; NaN when no gear holds any speed.
  double topSpeed = kNoLimit;
  // The engine speed at 80 km/h in the highest gear, rpm.
  double engineSpeedAt80 = kNoLimit;
};

DrivetrainLimits drivetrainLimits(const VehicleSpec& vehicle, const EngineSpec& engine,
                                  const GearboxSpec& gearbox, const TorqueCurve& fullLoad);

}  // namespace sim
}  // namespace hdfe
