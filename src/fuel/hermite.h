#pragma once
// The interpolation at a single point, piece by piece: which interval the
// evaluation sweep puts the point in, the derivative estimated at one data
// point from its neighbours alone, and the cubic of one interval. Each piece
// computes the very double the whole-sequence routines compute, so a caller
// that needs one point can touch only the data that point depends on.
//
// The sequences are contiguous (stride 1) and must already have passed the
// checks: at least two points and strictly increasing abscissae.

#include <cstdint>

namespace hdfe {

// The status the checks of a data sequence give, in their order: -1 for
// fewer than two points, -2 for a stride below 1, -3 for abscissae that are
// not strictly increasing (a NaN fails); 0 when the sequence passes.
std::int32_t hermiteSequenceStatus(std::int32_t npts, const double* xs, std::int32_t stride);

// The right end ir (counted from 1, 2..npts) of the interval whose cubic
// gives the value at `x`: the first abscissa from the second on that lies
// above x; the last interval takes every point at or beyond the last interior
// abscissa, and a NaN falls in the first interval.
std::int32_t hermiteInterval(std::int32_t npts, const double* xs, double x);

// The derivative DPCHIM estimates at point i (counted from 1); it reads
// values i - 1 .. i + 1 only (the first three at the first point, the last
// three at the last).
double hermiteDerivative(std::int32_t npts, const double* xs, const double* values, std::int32_t i);

// The cubic of the interval [x1, x2] with end values f1, f2 and end
// derivatives d1, d2, at the point x (left of x1 or right of x2 it
// extrapolates). The interval must have a non-zero width.
double hermiteCubic(double x1, double x2, double f1, double f2, double d1, double d2, double x);

}  // namespace hdfe
