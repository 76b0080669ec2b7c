// The fuel rate of every second of a simulated cycle: idle fuel without gear
// or at idle, fuel cut at or below the motoring curve, otherwise the fuel
// grid interpolated along engine speed, then along torque.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <vector>

#include "fuel/fuel.h"
#include "fuel/hermite.h"
#include "sim/torqat.h"

namespace hdfe {
namespace {

// The arrays a caller hands in must hold what their counts promise; anything
// else is a programming error, not a property of the input files.
void assertShapes([[maybe_unused]] const ModeTrace& trace, const DriveCycle& cycle,
                  [[maybe_unused]] const FuelGrid& grid) {
  [[maybe_unused]] const std::size_t seconds =
      cycle.Seconds < 0 ? 0 : static_cast<std::size_t>(cycle.Seconds);
  assert(trace.Shift.size() > seconds && trace.Ne.size() > seconds && trace.Te.size() > seconds &&
         trace.FC.size() > seconds && "mode trace shorter than its drive cycle");
  assert(grid.SpeedCount >= 0 && grid.TorqueCount >= 0 &&
         grid.Speed.size() >= static_cast<std::size_t>(grid.SpeedCount) &&
         grid.Torque.size() >= static_cast<std::size_t>(grid.TorqueCount) &&
         grid.Fuel.size() >= static_cast<std::size_t>(grid.SpeedCount) *
                                 static_cast<std::size_t>(grid.TorqueCount) &&
         "fuel grid smaller than its point counts");
}

// Per-call working storage, sized once so that no second allocates.
struct Workspace {
  std::vector<double> speedDerivs;  // (speed, torque), one torque column contiguous
  bool ready = false;
  std::vector<double> atSpeed;  // the grid at Ne, one value per grid torque
};

// The derivatives along engine speed of every torque column. They depend on
// the grid alone, so one estimation serves every second of the cycle. It is
// made when the first second needs the grid, and so is the check of the
// torque axis, which every such second would otherwise fail in turn: a
// degenerate grid stops the run only when a second reaches it.
void prepare(const FuelGrid& grid, Workspace& work) {
  const std::int32_t nx = grid.SpeedCount;
  work.speedDerivs.assign(grid.Fuel.size(), 0.0);
  for (std::int32_t k = 0; k < grid.TorqueCount; ++k) {
    const std::size_t column = static_cast<std::size_t>(k) * static_cast<std::size_t>(nx);
    std::int32_t ierr = 0;
    DPCHIM(nx, grid.Speed.data(), grid.Fuel.data() + column, work.speedDerivs.data() + column, 1,
           ierr);
    if (ierr < 0) HERMERR(5, ierr);
  }
  // Along a valid speed axis, evaluating one point cannot fail; the second
  // stage's derivative estimation fails for its axis alone.
  const std::int32_t torqueStatus = hermiteSequenceStatus(grid.TorqueCount, grid.Torque.data(), 1);
  if (torqueStatus < 0) HERMERR(7, torqueStatus);
  work.ready = true;
}

// Two-stage interpolation of the grid at (ne, te): the torque columns along
// speed at ne, then the resulting values along torque at te. The cubic at te
// needs the values and derivatives at the two ends of te's torque interval,
// and those derivatives come from their neighbours: at most four columns
// matter, and only they are evaluated along speed. Every double is the one
// the full sweep over all columns gives.
double interpolateGrid(const FuelGrid& grid, Workspace& work, double ne, double te) {
  if (!work.ready) prepare(grid, work);
  const std::int32_t nx = grid.SpeedCount;
  const std::int32_t ny = grid.TorqueCount;
  const double* speed = grid.Speed.data();
  const double* torque = grid.Torque.data();

  // Right ends (counted from 1) of the intervals holding ne and te.
  const std::int32_t is = hermiteInterval(nx, speed, ne);
  const std::int32_t it = hermiteInterval(ny, torque, te);

  const std::int32_t first = std::max(1, it - 2);
  const std::int32_t last = std::min(ny, it + 1);
  for (std::int32_t k = first; k <= last; ++k) {
    const std::size_t column = static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(nx);
    const double* fuel = grid.Fuel.data() + column;
    const double* derivs = work.speedDerivs.data() + column;
    work.atSpeed[static_cast<std::size_t>(k - 1)] =
        hermiteCubic(speed[is - 2], speed[is - 1], fuel[is - 2], fuel[is - 1], derivs[is - 2],
                     derivs[is - 1], ne);
  }

  const double* values = work.atSpeed.data();
  const double d1 = hermiteDerivative(ny, torque, values, it - 1);
  const double d2 = hermiteDerivative(ny, torque, values, it);
  return hermiteCubic(torque[it - 2], torque[it - 1], values[it - 2], values[it - 1], d1, d2, te);
}

}  // namespace

void CALCFC(ModeTrace& trace, const DriveCycle& cycle, const TorqueCurve& motoring_curve,
            const FuelGrid& grid, const EngineSpec& engine) {
  assertShapes(trace, cycle, grid);
  Workspace work;
  work.atSpeed.assign(static_cast<std::size_t>(grid.TorqueCount), 0.0);

  for (std::int32_t i = 1; i <= cycle.Seconds; ++i) {
    const double ne = trace.Ne[i];
    const double te = trace.Te[i];
    if (trace.Shift[i] == 0) {  // no gear engaged: the engine idles
      trace.FC[i] = grid.IdleFuel;
      continue;
    }
    if (ne == engine.Nidle && te <= 0.0) {  // idling, also while coasting to a stop
      trace.FC[i] = grid.IdleFuel;
      continue;
    }
    if (te <= TORQAT(motoring_curve, ne)) {  // fuel cut on the overrun
      trace.FC[i] = 0.0;
      continue;
    }
    double fuel = interpolateGrid(grid, work, ne, te);
    // Extrapolation beyond the map may undershoot: no negative fuel rate.
    // A NaN from a degenerate map is kept so that it shows.
    if (fuel <= 0.0) fuel = 0.0;
    trace.FC[i] = fuel;
  }
}

}  // namespace hdfe
