#pragma once
// A vehicle as loaded from its files: every record read and derived before
// the first cycle, read-only once loaded. Tools that evaluate a vehicle more
// than once share it unchanged.

#include "fuel/fuel.h"
#include "input/input_files.h"
#include "input/records.h"

namespace hdfe {
inline namespace eval {

struct LoadedVehicle {
  RunSettings settings;
  VehicleSpec vehicle;
  EngineSpec engine;
  GearboxSpec gearbox;
  TorqueCurve fullLoad;
  TorqueCurve motoring;
  FuelMap fuelMap;
  FuelGrid grid;
};

// Reads the specification file and every file it reaches, derives the vehicle
// data and grids the fuel map (settings.InputName names the specification
// file). Files named in `files` are read from the texts held there. A file
// that does not read throws FatalStop with the reader's own message.
void loadVehicle(LoadedVehicle& v, const InputFiles& files = {});

// loadVehicle in two parts. The drivetrain: the specification, transmission
// and engine files and the derived data (settings, vehicle, engine, gearbox).
void loadDrivetrain(LoadedVehicle& v, const InputFiles& files = {});
// Then the engine's measured data: both torque curves, the fuel map and its
// grid. The grid follows from the fuel map and the motoring curve alone: where
// both are those of `earlier` (a vehicle loaded before) to the last bit, its
// grid is taken.
void loadEngineData(LoadedVehicle& v, const InputFiles& files = {},
                    const LoadedVehicle* earlier = nullptr);

}  // namespace eval
}  // namespace hdfe
