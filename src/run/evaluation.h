#pragma once
// The records of one hdfe run: the vehicle as loaded from its files and what
// the two cycles made of it, kept for the results file.

#include "eval/figures.h"
#include "eval/vehicle.h"
#include "sim/cycles.h"

namespace hdfe {
inline namespace run {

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
struct VehicleRun : LoadedVehicle, CycleResults {};

}  // namespace run
}  // namespace hdfe
