#pragma once
// The console summary, the results file and the trace blocks.

#include <ostream>
#include <string_view>

#include "eval/figures.h"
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

}  // namespace report
}  // namespace hdfe
