#include "sim/torqat.h"

#include <cstdint>
#include <vector>

namespace hdfe {
namespace {

// Linear interpolation on segment k, from point k to point k + 1.
double onSegment(const TorqueCurve& curve, std::int32_t k, double x) {
  const std::vector<double>& S = curve.Speed;
  const std::vector<double>& T = curve.Torque;
  return T[k] + (x - S[k]) * (T[k + 1] - T[k]) / (S[k + 1] - S[k]);
}

}  // namespace

// The readers sort a curve by speed, so the first segment that holds x is the
// one ending at the first point above x: a binary search finds it. Two equal
// speeds never form a segment because no x lies at or above the one and below
// the other. The search halves the range without branching on the data (the
// engine speeds of a run jump about the curve, so a branch would mispredict
// half the time). An undefined speed compares with nothing and stays on the
// first segment: its torque is undefined on any segment.
double TORQAT(const TorqueCurve& curve, double x) {
  const std::int32_t n = curve.Count;
  const double* const S = curve.Speed.data();
  std::int32_t k = 1;
  if (x < S[1]) {
    k = 1;
  } else if (x >= S[n]) {
    k = n - 1;
  } else {
    // S[first] <= x < S[first + length], narrowed to a single segment.
    std::int32_t first = 1;
    std::int32_t length = n - 1;
    while (length > 1) {
      const std::int32_t half = length / 2;
      first = S[first + half] <= x ? first + half : first;
      length -= half;
    }
    k = first;
  }
  return onSegment(curve, k, x);
}

double torqueAtByScan(const TorqueCurve& curve, double x) {
  const std::int32_t n = curve.Count;
  const std::vector<double>& S = curve.Speed;
  std::int32_t k = 1;
  if (x < S[1]) {
    k = 1;
  } else if (x >= S[n]) {
    k = n - 1;
  } else {
    while (k < n - 1 && !(S[k] <= x && x < S[k + 1])) ++k;
  }
  return onSegment(curve, k, x);
}

}  // namespace hdfe
