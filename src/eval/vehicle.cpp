/*
 * Reads a vehicle's files in two stages: first the drivetrain records, then the measured engine
 * data and the fuel grid derived from them. When the fuel map and motoring curve match an earlier
 * vehicle bit for bit, that vehicle's grid is copied instead of being resampled.
 */
#include "eval/vehicle.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/bits.h"
#include "input/readers.h"

namespace hdfe {
inline namespace eval {
namespace {

bool sameBits(double a, double b) { return doubleBits(a) == doubleBits(b); }

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  // The four-iterator std::equal treats vectors of different lengths as unequal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](double x, double y) { return sameBits(x, y); });
}

bool sameMap(const FuelMap& a, const FuelMap& b) {
  return a.Count == b.Count && sameBits(a.IdleFuel, b.IdleFuel) && sameBits(a.Speed, b.Speed) &&
         sameBits(a.Torque, b.Torque) && sameBits(a.Fuel, b.Fuel);
}

bool sameCurve(const TorqueCurve& a, const TorqueCurve& b) {
  return a.Count == b.Count && sameBits(a.Speed, b.Speed) && sameBits(a.Torque, b.Torque);
}

}  // namespace

void loadVehicle(LoadedVehicle& v, const InputFiles& files) {
  // The drivetrain comes first because the settings it reads hold the file names that
  // loadEngineData opens.
  loadDrivetrain(v, files);
  loadEngineData(v, files);
}

void loadDrivetrain(LoadedVehicle& v, const InputFiles& files) {
  READSPEC(v.settings.InputName, v.settings, v.vehicle, v.gearbox, files);
  READTRANS(v.settings.TransmissionFile, v.gearbox, files);
  READENGINE(v.settings.EngineFile, v.settings, v.engine, files);
  SETVEHICLE(v.settings, v.vehicle, v.engine, v.gearbox, files);
}

void loadEngineData(LoadedVehicle& v, const InputFiles& files, const LoadedVehicle* earlier) {
  READTORQUE(v.settings.FullLoadCurveFile, v.fullLoad, files);
  READTORQUE(v.settings.MotoringCurveFile, v.motoring, files);
  READFMAP(v.settings.FuelMapFile, v.fuelMap, files);
  // The grid follows only from the fuel map, whose comparison includes idle fuel, and from the
  // motoring curve, so an identical pair gives the identical grid without running FCGRID.
  if (earlier != nullptr && sameMap(earlier->fuelMap, v.fuelMap) &&
      sameCurve(earlier->motoring, v.motoring)) {
    v.grid = earlier->grid;
    return;
  }
  FCGRID(v.grid, v.fuelMap, v.motoring);
}

}  // namespace eval
}  // namespace hdfe
