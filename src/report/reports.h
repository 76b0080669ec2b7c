#pragma once
// The console summary, the results file and the trace blocks.

#include <ostream>
#include <string>
#include <string_view>

#include "eval/evaluate.h"
#include "eval/figures.h"
#include "eval/vehicle.h"
#include "input/records.h"
#include "sim/cycles.h"

namespace hdfe {
inline namespace report {

// The vehicle summary on the console (standard output).
void PRINTSPEC(std::ostream& out, const VehicleSpec& vehicle, const EngineSpec& engine,
               const GearboxSpec& gearbox, std::string_view VehicleName, std::string_view Category);

// The 30 lines of the results file, figures after the torque-converter factors.
void WRITERESULT(std::ostream& file, const RunSettings& settings, const VehicleSpec& vehicle,
                 const GearboxSpec& gearbox, const ModeFigures& urban, const ModeFigures& midTown,
                 const ModeFigures& highway);

// One trace block appended to the results file.
void WRITETRACE(std::ostream& file, const DriveCycle& cycle, const ModeTrace& trace,
                std::string_view cycleName);

// The results file of a completed evaluation of the loaded vehicle: the 30
// lines, then, with trace output on, the URBAN trace (after idle stop) and
// the HIGHWAY trace, each whole. hdfe, a study's --results and the
// optimiser's best folder all write it with this. An evaluation that stopped
// has no results file, and one made without traces cannot give one: both
// throw std::invalid_argument.
void writeResultsFile(std::ostream& file, const LoadedVehicle& v, const Evaluation& e);
// The same as one text.
std::string resultsText(const LoadedVehicle& v, const Evaluation& e);

}  // namespace report
}  // namespace hdfe
