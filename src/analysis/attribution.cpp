#include "analysis/attribution.h"

namespace hdfe {
inline namespace analysis {

namespace {

double litresPerKWh(const EnergyAudit& audit) {
  return audit.enginePositiveWork > 0.0 ? audit.drivingFuel / audit.enginePositiveWork : 0.0;
}

}  // namespace

FuelAttribution attributeFuel(const EnergyAudit& a, const EnergyAudit& b) {
  FuelAttribution f;
  f.total = b.fuel - a.fuel;
  f.idling = b.noLoadFuel - a.noLoadFuel;
  const double drivingDifference = b.drivingFuel - a.drivingFuel;
  if (a.enginePositiveWork <= 0.0 || b.enginePositiveWork <= 0.0) {
    // Without work on one side there is no efficiency to compare with.
    f.engineEfficiency = drivingDifference;
    return f;
  }
  const double meanLitresPerKWh = (litresPerKWh(a) + litresPerKWh(b)) / 2.0;
  const double meanWork = (a.enginePositiveWork + b.enginePositiveWork) / 2.0;
  f.engineEfficiency = (litresPerKWh(b) - litresPerKWh(a)) * meanWork;
  f.air = (b.air - a.air) * meanLitresPerKWh;
  f.rolling = (b.rolling - a.rolling) * meanLitresPerKWh;
  f.gradient = (b.gradient - a.gradient) * meanLitresPerKWh;
  f.acceleration = ((b.acceleration + b.braking) - (a.acceleration + a.braking)) * meanLitresPerKWh;
  f.driveline =
      ((b.drivelineLoss + b.slipLoss) - (a.drivelineLoss + a.slipLoss)) * meanLitresPerKWh;
  const double workPart = (b.enginePositiveWork - a.enginePositiveWork) * meanLitresPerKWh;
  f.residual = workPart - (f.air + f.rolling + f.gradient + f.acceleration + f.driveline);
  // Whatever rounding leaves between the parts and the total goes to the
  // efficiency part, so the rows add up to the difference shown.
  f.engineEfficiency = drivingDifference - workPart;
  f.idling = f.total - drivingDifference;
  return f;
}

}  // namespace analysis
}  // namespace hdfe
