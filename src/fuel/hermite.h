#pragma once
// The interpolation at a single point, piece by piece: which interval the
// evaluation sweep puts the point in, the derivative estimated at one data
// point from its neighbours alone, and the cubic of one interval. Each piece
// computes the very double the whole-sequence routines compute, so a caller
// that needs one point can touch only the data that point depends on.
//
// The sequences are contiguous (stride 1) and must already have passed the
// checks: at least two points and strictly increasing abscissae.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace hdfe {
inline namespace fuel {

// The status the checks of a data sequence give, in their order: -1 for
// fewer than two points, -2 for a stride below 1, -3 for abscissae that are
// not strictly increasing (a NaN fails); 0 when the sequence passes.
std::int32_t hermiteSequenceStatus(std::int32_t npts, const double* xs, std::int32_t stride);

// The right end ir (counted from 1, 2..npts) of the interval whose cubic
// gives the value at `x`: the first abscissa from the second on that lies
// above x; the last interval takes every point at or beyond the last interior
// abscissa, and a NaN falls in the first interval.
std::int32_t hermiteInterval(std::int32_t npts, const double* xs, double x);

// The formulas the whole-sequence routines share with the pieces below,
// inline so that a caller evaluating many points keeps them in its own loop.
namespace hermite_detail {

// Sign product: 0 when either factor is zero, +1 for equal signs, -1 otherwise.
inline int signProduct(double a, double b) {
  if (a == 0.0 || b == 0.0) return 0;
  return std::signbit(a) == std::signbit(b) ? 1 : -1;
}

// The non-centred three-point formula at an end of the data, made
// shape-preserving: zeroed when it points against the end interval's slope,
// limited to three times that slope when the data turn in between.
inline double limitEndDerivative(double d, double endSlope, double otherSlope) {
  if (signProduct(d, endSlope) <= 0) return 0.0;
  if (signProduct(endSlope, otherSlope) < 0 && std::fabs(d) > std::fabs(3.0 * endSlope)) {
    return 3.0 * endSlope;
  }
  return d;
}

// The limited three-point formula at the first point, from the first two
// intervals (widths h1, h2, slopes m1, m2).
inline double firstDerivative(double h1, double h2, double m1, double m2) {
  const double hs = h1 + h2;
  return limitEndDerivative(((h1 + hs) / hs) * m1 + (-h1 / hs) * m2, m1, m2);
}

// The same at the last point, from the last two intervals.
inline double lastDerivative(double h1, double h2, double m1, double m2) {
  const double hs = h1 + h2;
  return limitEndDerivative((-h2 / hs) * m1 + ((h2 + hs) / hs) * m2, m2, m1);
}

// An interior point: zero where the data turn or run flat on one side,
// otherwise Brodlie's weighted harmonic mean of the two slopes.
inline double interiorDerivative(double h1, double h2, double m1, double m2) {
  if (signProduct(m1, m2) <= 0) return 0.0;
  const double hs = h1 + h2;
  const double w1 = (hs + h1) / (3.0 * hs);
  const double w2 = (hs + h2) / (3.0 * hs);
  const double mmax = std::max(std::fabs(m1), std::fabs(m2));
  const double mmin = std::min(std::fabs(m1), std::fabs(m2));
  return mmin / (w1 * (m1 / mmax) + w2 * (m2 / mmax));
}

// The coefficients of one interval's cubic in powers of the distance from
// its left end.
struct Cubic {
  double f1, d1, c2, c3;
};

inline Cubic cubicOf(double h, double f1, double f2, double d1, double d2) {
  const double s = (f2 - f1) / h;
  const double e1 = (d1 - s) / h;
  const double e2 = (d2 - s) / h;
  return {f1, d1, -(e1 + e1 + e2), (e1 + e2) / h};
}

inline double valueAt(const Cubic& c, double x) {
  return ((c.c3 * x + c.c2) * x + c.d1) * x + c.f1;
}

}  // namespace hermite_detail

// The derivative DPCHIM estimates at point i (counted from 1); it reads
// values i - 1 .. i + 1 only (the first three at the first point, the last
// three at the last).
inline double hermiteDerivative(std::int32_t npts, const double* xs, const double* values,
                                std::int32_t i) {
  using namespace hermite_detail;
  auto x = [&](std::int32_t k) { return xs[k - 1]; };
  auto f = [&](std::int32_t k) { return values[k - 1]; };
  if (npts == 2) return (f(2) - f(1)) / (x(2) - x(1));  // the straight line
  // The window of three points DPCHIM uses for point i.
  const std::int32_t centre = i == 1 ? 2 : (i == npts ? npts - 1 : i);
  const double h1 = x(centre) - x(centre - 1);
  const double m1 = (f(centre) - f(centre - 1)) / h1;
  const double h2 = x(centre + 1) - x(centre);
  const double m2 = (f(centre + 1) - f(centre)) / h2;
  if (i == 1) return firstDerivative(h1, h2, m1, m2);
  if (i == npts) return lastDerivative(h1, h2, m1, m2);
  return interiorDerivative(h1, h2, m1, m2);
}

// The cubic of the interval [x1, x2] with end values f1, f2 and end
// derivatives d1, d2, at the point x (left of x1 or right of x2 it
// extrapolates). The interval must have a non-zero width.
inline double hermiteCubic(double x1, double x2, double f1, double f2, double d1, double d2,
                           double x) {
  using namespace hermite_detail;
  return valueAt(cubicOf(x2 - x1, f1, f2, d1, d2), x - x1);
}

}  // namespace fuel
}  // namespace hdfe
