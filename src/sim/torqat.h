#pragma once
// Torque curve lookup.

#include "input/records.h"

namespace hdfe {

// Torque of a curve at engine speed x: linear between points, end segments
// extended.
double TORQAT(const TorqueCurve& curve, double x);

}  // namespace hdfe
