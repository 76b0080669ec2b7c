#pragma once
// Why one vehicle uses more fuel than another over a cycle: the fuel
// difference B - A split into road load, driveline, engine efficiency and
// idling, from the two energy audits.
//
// Fuel burnt while driving is the engine's positive work W times the litres
// per kWh c of the driving seconds. Its difference splits exactly into a work
// part and an efficiency part with the mean of the two vehicles as weights:
//   W_B c_B - W_A c_A = (W_B - W_A) (c_A + c_B) / 2 + (c_B - c_A) (W_A + W_B) / 2,
// and the work part splits further along the audit's terms. The fuel of the
// seconds without positive work (idling, engine braking, minus what idle stop
// saves) is its own part.

#include "analysis/audit.h"

namespace hdfe {
inline namespace analysis {

struct FuelAttribution {  // litres over the cycle, B - A
  double air = 0.0;
  double rolling = 0.0;
  double gradient = 0.0;
  double acceleration = 0.0;  // acceleration net of the work braked away
  double driveline = 0.0;     // driveline losses and clutch slip
  double residual = 0.0;      // what the audits' balances leave open
  double engineEfficiency = 0.0;
  double idling = 0.0;  // idling, engine braking and idle stop
  double total = 0.0;   // the difference of the fuel used
};

FuelAttribution attributeFuel(const EnergyAudit& a, const EnergyAudit& b);

}  // namespace analysis
}  // namespace hdfe
