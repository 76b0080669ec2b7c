#pragma once
// Fuel consumption: monotone piecewise cubic Hermite interpolation, the fuel
// map grid and the fuel rate along a trace.

#include <cstdint>
#include <vector>

#include "input/records.h"
#include "sim/cycles.h"

namespace hdfe {
inline namespace fuel {

// Derivative estimation (Fritsch-Carlson with Brodlie's interior formula).
// xs: npts contiguous abscissae; values/derivs: element i (from 0) at
// i * stride. ierr < 0 is a failure, >= 0 the number of direction changes.
void DPCHIM(std::int32_t npts, const double* xs, const double* values, double* derivs,
            std::int32_t stride, std::int32_t& ierr);

// Evaluation of the piecewise cubic at neval contiguous points. ierr < 0 is a
// failure, >= 0 the number of extrapolated points.
void DPCHFE(std::int32_t npts, const double* xs, const double* values, const double* derivs,
            std::int32_t stride, bool& skip_checks, std::int32_t neval, const double* xeval,
            double* feval, std::int32_t& ierr);

// The interpolation failure report: throws FatalStop on standard error.
[[noreturn]] void HERMERR(std::int32_t which, std::int32_t ierr);

// The fuel map resampled on 20 speeds x 20 torques. Arrays are 0-based and
// contiguous so they go straight to the interpolation routines: Speed[i],
// Torque[j], and Fuel[i + j * SpeedCount] for speed i and torque j, so the 20
// values of one torque column are contiguous.
struct FuelGrid {
  double IdleFuel = 0.0;
  std::int32_t SpeedCount = 0;
  std::int32_t TorqueCount = 0;
  std::vector<double> Speed;
  std::vector<double> Torque;
  std::vector<double> Fuel;
};

void FCGRID(FuelGrid& grid, const FuelMap& fuelmap, const TorqueCurve& motoring_curve);

// Fills trace.FC[1..n] from trace.Ne, trace.Te and trace.Shift.
void CALCFC(ModeTrace& trace, const DriveCycle& cycle, const TorqueCurve& motoring_curve,
            const FuelGrid& grid, const EngineSpec& engine);

// Where each second of one simulated cycle takes its fuel rate from, worked
// out once for a motion that several fuel maps are tried on: the idle rate,
// fuel cut, or the grid cell that holds the operating point. The case of a
// second follows from its gear, engine speed and torque, the idle speed and
// the motoring curve; the cell from the grid's two axes alone. Every fuel
// grid on the same axes then takes only the interpolation's arithmetic: the
// torque columns along speed once for each engine speed the cycle dwells at,
// the cubic along torque once for each run of seconds at one operating point
// (a steady stretch of the highway).
struct FuelRatePlan {
  enum class Case : std::uint8_t { Idle, Cut, Map };
  struct Second {
    Case kind = Case::Idle;
    // With Case::Map on a grid of at least two points on each axis: the
    // operating point (an index into `points`).
    std::int32_t point = 0;
  };
  // One torque column along engine speed at an engine speed `dx` above the
  // left end of the speed interval that holds it, `width` wide; `cell` is
  // the index into FuelGrid::Fuel of the column's value at that left end.
  struct ColumnValue {
    double dx = 0.0;
    double width = 0.0;
    std::int32_t cell = 0;
  };
  // One operating point: the cubic along torque at `dx` above the left end
  // of the torque interval whose right end (counted from 1) is `torqueEnd`,
  // from the values of the columns `firstColumn`.. (counted from 1; at most
  // four: the interval's ends and their neighbours) at its engine speed,
  // indices into `columns`.
  struct Point {
    double dx = 0.0;
    std::int32_t torqueEnd = 0;
    std::int32_t firstColumn = 0;
    std::int32_t columnCount = 0;
    std::int32_t values[4] = {};
  };
  std::vector<Second> seconds;  // 1..n, entry 0 unused
  std::vector<ColumnValue> columns;
  std::vector<Point> points;
  std::int32_t firstMapSecond = 0;  // the first second on the map; 0 for none
  std::vector<double> speedAxis;
  std::vector<double> torqueAxis;
};

// The plan of the trace's seconds 1..n (Shift, Ne and Te as simulated) for
// grids on the axes of `grid`.
FuelRatePlan planFuelRates(const ModeTrace& trace, const DriveCycle& cycle,
                           const TorqueCurve& motoring_curve, const FuelGrid& grid,
                           const EngineSpec& engine);

// Whether `grid` lies on the axes the plan was made for, bit for bit.
bool fitsPlan(const FuelRatePlan& plan, const FuelGrid& grid);

// Fills FC[1..n] as CALCFC fills a trace's fuel rates, to the last bit and
// with the same failure after the same seconds, for the trace the plan was
// made from and a grid that fits it. The plan holds what it needs of that
// trace.
void fuelRatesByPlan(std::vector<double>& FC, const DriveCycle& cycle, const FuelRatePlan& plan,
                     const FuelGrid& grid);

}  // namespace fuel
}  // namespace hdfe
