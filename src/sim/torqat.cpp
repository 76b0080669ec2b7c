#include "sim/torqat.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace hdfe {
inline namespace sim {
namespace {

// Linear interpolation on segment k, from point k to point k + 1.
double onSegment(const TorqueCurve& curve, std::int32_t k, double x) {
  const std::vector<double>& S = curve.Speed;
  const std::vector<double>& T = curve.Torque;
  return T[k] + (x - S[k]) * (T[k + 1] - T[k]) / (S[k + 1] - S[k]);
}

// The segment of a speed outside the curve's points, the end segment that is
// extended to it; 0 for a speed within them.
std::int32_t endSegment(const TorqueCurve& curve, double x) {
  if (x < curve.Speed[1]) return 1;
  if (x >= curve.Speed[curve.Count]) return curve.Count - 1;
  return 0;
}

}  // namespace

// The readers sort a curve by speed, so the first segment that holds x is the
// one ending at the first point above x: a binary search finds it. Two equal
// speeds never form a segment because no x lies at or above the one and below
// the other. Successive lookups of a run are at nearby speeds, so the
// search's branches are well predicted. An undefined speed compares with
// nothing and would run past the last point: it takes the last segment, as
// the plain scan does, and its torque is undefined.
double TORQAT(const TorqueCurve& curve, double x) {
  std::int32_t k = endSegment(curve, x);
  if (k == 0) {
    const std::int32_t n = curve.Count;
    const double* const S = curve.Speed.data();
    const double* above = std::upper_bound(S + 1, S + n + 1, x);
    k = std::min(static_cast<std::int32_t>(above - S) - 1, n - 1);
  }
  return onSegment(curve, k, x);
}

double torqueAtByScan(const TorqueCurve& curve, double x) {
  std::int32_t k = endSegment(curve, x);
  if (k == 0) {
    const std::vector<double>& S = curve.Speed;
    const std::int32_t n = curve.Count;
    k = 1;
    while (k < n - 1 && !(S[k] <= x && x < S[k + 1])) ++k;
  }
  return onSegment(curve, k, x);
}

}  // namespace sim
}  // namespace hdfe
