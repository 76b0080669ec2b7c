#pragma once
// Torque curve lookup.

#include "input/records.h"

namespace hdfe {
inline namespace sim {

// Torque of a curve at engine speed x: linear between points, end segments
// extended. The curve's speeds are in ascending order, equal ones allowed.
double TORQAT(const TorqueCurve& curve, double x);

// The same lookup by a plain scan for the first segment that holds x: the
// reference the fast lookup is checked against.
double torqueAtByScan(const TorqueCurve& curve, double x);

}  // namespace sim
}  // namespace hdfe
