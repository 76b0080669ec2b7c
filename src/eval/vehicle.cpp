#include "eval/vehicle.h"

#include "input/readers.h"

namespace hdfe {

void loadVehicle(LoadedVehicle& v, const InputFiles& files) {
  READSPEC(v.settings.InputName, v.settings, v.vehicle, v.gearbox, files);
  READTRANS(v.settings.TransmissionFile, v.gearbox, files);
  READENGINE(v.settings.EngineFile, v.settings, v.engine, files);
  SETVEHICLE(v.settings, v.vehicle, v.engine, v.gearbox, files);
  READTORQUE(v.settings.FullLoadCurveFile, v.fullLoad, files);
  READTORQUE(v.settings.MotoringCurveFile, v.motoring, files);
  READFMAP(v.settings.FuelMapFile, v.fuelMap, files);
  FCGRID(v.grid, v.fuelMap, v.motoring);
}

}  // namespace hdfe
