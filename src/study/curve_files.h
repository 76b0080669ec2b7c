#pragma once
// The engine's measured data as files again: a torque curve or a fuel map,
// as its reader left it (sorted), written as a text the same reader takes to
// the very same doubles and order. A study scales them this way, so a scaled
// variant is read exactly as a file written by hand with the scaled values.

#include <string>

#include "input/records.h"

namespace hdfe::study {

// Two header lines, then one `speed torque` line a point.
std::string renderTorqueCurve(const TorqueCurve& curve);

// Two header words, the idle line (`0 0 IdleFuel`), then one
// `speed torque fuel` line a point.
std::string renderFuelMap(const FuelMap& map);

// Whether the fuel map reader takes renderFuelMap(map) to `map` itself, bit
// for bit: a map the reader left (its points in the reader's order) whose
// numbers are all finite and whose fuel rates none is negative.
bool readsBackAsRendered(const FuelMap& map);

// Every torque times `scale`.
void scaleTorques(TorqueCurve& curve, double scale);

// Every fuel rate, the idle fuel rate included, times `scale`.
void scaleFuelRates(FuelMap& map, double scale);

}  // namespace hdfe::study
