// The fuel rate of every second of a simulated cycle: idle fuel without gear
// or at idle, fuel cut at or below the motoring curve, otherwise the fuel
// grid interpolated along engine speed, then along torque.

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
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

// The value of torque column k (counted from 1) along speed at ne, in the
// speed interval ending at is.
double columnAt(const FuelGrid& grid, const Workspace& work, std::int32_t is, std::int32_t k,
                double ne) {
  const std::int32_t nx = grid.SpeedCount;
  const double* speed = grid.Speed.data();
  const std::size_t column = static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(nx);
  const double* fuel = grid.Fuel.data() + column;
  const double* derivs = work.speedDerivs.data() + column;
  return hermiteCubic(speed[is - 2], speed[is - 1], fuel[is - 2], fuel[is - 1], derivs[is - 2],
                      derivs[is - 1], ne);
}

// The columns whose values at the engine speed the cubic along torque in the
// interval ending at it needs: its two ends and their neighbours, whose
// values give the derivatives at the ends.
std::int32_t firstColumn(std::int32_t it) { return std::max(1, it - 2); }
std::int32_t lastColumn(const FuelGrid& grid, std::int32_t it) {
  return std::min(grid.TorqueCount, it + 1);
}

// The second stage: the column values at the engine speed (work.atSpeed,
// those of the columns above) along torque at te.
double alongTorque(const FuelGrid& grid, const Workspace& work, std::int32_t it, double te) {
  const std::int32_t ny = grid.TorqueCount;
  const double* torque = grid.Torque.data();
  const double* values = work.atSpeed.data();
  const double d1 = hermiteDerivative(ny, torque, values, it - 1);
  const double d2 = hermiteDerivative(ny, torque, values, it);
  return hermiteCubic(torque[it - 2], torque[it - 1], values[it - 2], values[it - 1], d1, d2, te);
}

// Two-stage interpolation of the grid at (ne, te): the torque columns along
// speed at ne, then the resulting values along torque at te. The cubic at te
// needs the values and derivatives at the two ends of te's torque interval,
// and those derivatives come from their neighbours: at most four columns
// matter, and only they are evaluated along speed. Every double is the one
// the full sweep over all columns gives.
double interpolateGrid(const FuelGrid& grid, Workspace& work, double ne, double te) {
  if (!work.ready) prepare(grid, work);
  // Right ends (counted from 1) of the intervals holding ne and te.
  const std::int32_t is = hermiteInterval(grid.SpeedCount, grid.Speed.data(), ne);
  const std::int32_t it = hermiteInterval(grid.TorqueCount, grid.Torque.data(), te);
  for (std::int32_t k = firstColumn(it); k <= lastColumn(grid, it); ++k) {
    work.atSpeed[static_cast<std::size_t>(k - 1)] = columnAt(grid, work, is, k, ne);
  }
  return alongTorque(grid, work, it, te);
}

// Extrapolation beyond the map may undershoot: no negative fuel rate. A NaN
// from a degenerate map is kept so that it shows.
double noNegativeRate(double fuel) { return fuel <= 0.0 ? 0.0 : fuel; }

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) {
           return bitsOf(x) == bitsOf(y);
         });
}

// The fuel case of one second, as CALCFC decides it.
FuelRatePlan::Case caseOf(std::int32_t shift, double ne, double te,
                          const TorqueCurve& motoring_curve, const EngineSpec& engine) {
  if (shift == 0) return FuelRatePlan::Case::Idle;                       // no gear engaged
  if (ne == engine.Nidle && te <= 0.0) return FuelRatePlan::Case::Idle;  // idling
  if (te <= TORQAT(motoring_curve, ne)) return FuelRatePlan::Case::Cut;  // overrun
  return FuelRatePlan::Case::Map;
}

// The grid at the seconds of a plan. Successive seconds at the same engine
// speed share the column values, the same operating point shares the rate:
// each is the very double computed afresh, as the interpolation depends on
// nothing else.
class PlannedInterpolation {
 public:
  explicit PlannedInterpolation(const FuelGrid& grid)
      : grid_(grid), computedAt_(static_cast<std::size_t>(grid.TorqueCount), 0) {
    work_.atSpeed.assign(static_cast<std::size_t>(grid.TorqueCount), 0.0);
  }

  double at(const FuelRatePlan::Second& s, double ne, double te) {
    if (!work_.ready) prepare(grid_, work_);
    if (!speed_ || *speed_ != bitsOf(ne)) {
      speed_ = bitsOf(ne);
      torque_.reset();
      ++generation_;  // no column value holds for this speed yet
    } else if (torque_ && *torque_ == bitsOf(te)) {
      return rate_;
    }
    for (std::int32_t k = firstColumn(s.torqueEnd); k <= lastColumn(grid_, s.torqueEnd); ++k) {
      const auto column = static_cast<std::size_t>(k - 1);
      if (computedAt_[column] == generation_) continue;
      work_.atSpeed[column] = columnAt(grid_, work_, s.speedEnd, k, ne);
      computedAt_[column] = generation_;
    }
    torque_ = bitsOf(te);
    rate_ = noNegativeRate(alongTorque(grid_, work_, s.torqueEnd, te));
    return rate_;
  }

 private:
  const FuelGrid& grid_;
  Workspace work_;
  std::vector<std::uint64_t> computedAt_;  // per column: the speed its value is for
  std::uint64_t generation_ = 0;
  std::optional<std::uint64_t> speed_;   // the bits of the last engine speed
  std::optional<std::uint64_t> torque_;  // and torque, with rate_ their rate
  double rate_ = 0.0;
};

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
    trace.FC[i] = noNegativeRate(interpolateGrid(grid, work, ne, te));
  }
}

FuelRatePlan planFuelRates(const ModeTrace& trace, const DriveCycle& cycle,
                           const TorqueCurve& motoring_curve, const FuelGrid& grid,
                           const EngineSpec& engine) {
  assertShapes(trace, cycle, grid);
  FuelRatePlan plan;
  plan.speedAxis = grid.Speed;
  plan.torqueAxis = grid.Torque;
  plan.seconds.resize(trace.Ne.size());
  // A grid with fewer than two points on an axis holds no interval: its
  // first second on the map stops the run before any cell is used.
  const bool cells = grid.SpeedCount >= 2 && grid.TorqueCount >= 2;
  for (std::int32_t i = 1; i <= cycle.Seconds; ++i) {
    FuelRatePlan::Second& s = plan.seconds[static_cast<std::size_t>(i)];
    const double ne = trace.Ne[i];
    const double te = trace.Te[i];
    s.kind = caseOf(trace.Shift[i], ne, te, motoring_curve, engine);
    if (s.kind != FuelRatePlan::Case::Map || !cells) continue;
    s.speedEnd = hermiteInterval(grid.SpeedCount, grid.Speed.data(), ne);
    s.torqueEnd = hermiteInterval(grid.TorqueCount, grid.Torque.data(), te);
  }
  return plan;
}

bool fitsPlan(const FuelRatePlan& plan, const FuelGrid& grid) {
  return grid.SpeedCount == static_cast<std::int32_t>(plan.speedAxis.size()) &&
         grid.TorqueCount == static_cast<std::int32_t>(plan.torqueAxis.size()) &&
         sameBits(grid.Speed, plan.speedAxis) && sameBits(grid.Torque, plan.torqueAxis);
}

void fuelRatesByPlan(ModeTrace& trace, const DriveCycle& cycle, const FuelRatePlan& plan,
                     const FuelGrid& grid) {
  assertShapes(trace, cycle, grid);
  assert(fitsPlan(plan, grid) && plan.seconds.size() > static_cast<std::size_t>(cycle.Seconds) &&
         "fuel grid or trace other than planned");
  PlannedInterpolation interpolation(grid);
  for (std::int32_t i = 1; i <= cycle.Seconds; ++i) {
    const FuelRatePlan::Second& s = plan.seconds[static_cast<std::size_t>(i)];
    switch (s.kind) {
      case FuelRatePlan::Case::Idle:
        trace.FC[i] = grid.IdleFuel;
        break;
      case FuelRatePlan::Case::Cut:
        trace.FC[i] = 0.0;
        break;
      case FuelRatePlan::Case::Map:
        trace.FC[i] = interpolation.at(s, trace.Ne[i], trace.Te[i]);
        break;
    }
  }
}

}  // namespace hdfe
