#include "analysis/attribution.h"

namespace hdfe {
inline namespace analysis {

namespace {

double litresPerKWh(const EnergyAudit& audit) {
  return audit.EnginePositiveWork > 0.0 ? audit.DrivingFuel / audit.EnginePositiveWork : 0.0;
}

}  // namespace

FuelAttribution attributeFuel(const EnergyAudit& a, const EnergyAudit& b) {
  FuelAttribution f;
  f.Total = b.Fuel - a.Fuel;
  f.Idling = b.NoLoadFuel - a.NoLoadFuel;
  const double drivingDifference = b.DrivingFuel - a.DrivingFuel;
  if (a.EnginePositiveWork <= 0.0 || b.EnginePositiveWork <= 0.0) {
    // Without work on one side there is no efficiency to compare with.
    f.EngineEfficiency = drivingDifference;
    return f;
  }
  const double meanLitresPerKWh = (litresPerKWh(a) + litresPerKWh(b)) / 2.0;
  const double meanWork = (a.EnginePositiveWork + b.EnginePositiveWork) / 2.0;
  f.EngineEfficiency = (litresPerKWh(b) - litresPerKWh(a)) * meanWork;
  f.Air = (b.Air - a.Air) * meanLitresPerKWh;
  f.Rolling = (b.Rolling - a.Rolling) * meanLitresPerKWh;
  f.Gradient = (b.Gradient - a.Gradient) * meanLitresPerKWh;
  f.Acceleration = ((b.Acceleration + b.Braking) - (a.Acceleration + a.Braking)) * meanLitresPerKWh;
  f.Driveline =
      ((b.DrivelineLoss + b.SlipLoss) - (a.DrivelineLoss + a.SlipLoss)) * meanLitresPerKWh;
  const double workPart = (b.EnginePositiveWork - a.EnginePositiveWork) * meanLitresPerKWh;
  f.Residual = workPart - (f.Air + f.Rolling + f.Gradient + f.Acceleration + f.Driveline);
  // Whatever rounding leaves between the parts and the total goes to the
  // efficiency part, so the rows add up to the difference shown.
  f.EngineEfficiency = drivingDifference - workPart;
  f.Idling = f.Total - drivingDifference;
  return f;
}

}  // namespace analysis
}  // namespace hdfe
