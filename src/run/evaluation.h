#pragma once
// The records of one run: the vehicle as loaded from its files, read-only
// once loaded, and what the two cycles make of it.

#include "eval/figures.h"
#include "fuel/fuel.h"
#include "input/records.h"
#include "sim/cycles.h"

namespace hdfe {

// Everything read from the input files and derived from them before the
// first cycle: tools that run a vehicle more than once share it unchanged.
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

// The cycles as driven, their traces and their figures.
struct CycleResults {
  DriveCycle urban;
  DriveCycle highway;
  ModeTrace urbanTrace;
  ModeTrace highwayTrace;
  ModeFigures urbanFigures;
  ModeFigures midTownFigures;
  ModeFigures highwayFigures;
};

// The whole run, owned by the driver: the loaded vehicle and its results.
struct Evaluation : LoadedVehicle, CycleResults {};

}  // namespace hdfe
