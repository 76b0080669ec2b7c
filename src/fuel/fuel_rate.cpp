// The fuel rate of every second of a simulated cycle: idle fuel without gear
// or at idle, fuel cut at or below the motoring curve, otherwise the fuel
// grid interpolated along engine speed, then along torque.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/bits.h"
#include "fuel/fuel.h"
#include "fuel/hermite.h"
#include "sim/torqat.h"

namespace hdfe {
inline namespace fuel {
namespace {

using namespace hermite_detail;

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

std::uint64_t bitsOf(double x) { return doubleBits(x); }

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

// The second stage at operating points of one grid, with the torque axis's
// own share of the arithmetic worked out once: the widths of its intervals
// and the weights of the derivative formula at each of its points, each the
// very double hermiteDerivative and hermiteCubic compute from the axis, so
// that an operating point takes only the arithmetic of its column values.
// The axis must have passed the checks (at least two points, increasing).
class TorqueStage {
 public:
  explicit TorqueStage(const FuelGrid& grid)
      : ny_(grid.TorqueCount),
        width_(static_cast<std::size_t>(ny_) + 1, 0.0),
        weights_(static_cast<std::size_t>(ny_) + 1) {
    const double* torque = grid.Torque.data();
    for (std::int32_t j = 2; j <= ny_; ++j) width_[j] = torque[j - 1] - torque[j - 2];
    if (ny_ == 2) return;  // the straight line takes no weights
    for (std::int32_t i = 1; i <= ny_; ++i) {
      const std::int32_t centre = i == 1 ? 2 : (i == ny_ ? ny_ - 1 : i);
      const double h1 = width_[centre];
      const double h2 = width_[centre + 1];
      const double hs = h1 + h2;
      Weights& w = weights_[i];
      if (i == 1) {
        w = {(h1 + hs) / hs, -h1 / hs};
      } else if (i == ny_) {
        w = {-h2 / hs, (h2 + hs) / hs};
      } else {
        w = {(hs + h1) / (3.0 * hs), (hs + h2) / (3.0 * hs)};
      }
    }
  }

  // The rate at the torque `dx` above the left end of the interval whose
  // right end is `it`, from the column values values[k - 1] of the columns
  // the interval needs.
  double at(const double* values, std::int32_t it, double dx) const {
    const double d1 = derivative(values, it - 1);
    const double d2 = derivative(values, it);
    return valueAt(cubicOf(width_[it], values[it - 2], values[it - 1], d1, d2), dx);
  }

 private:
  struct Weights {
    double first = 0.0;
    double second = 0.0;
  };

  // hermiteDerivative at point i (counted from 1).
  double derivative(const double* values, std::int32_t i) const {
    const auto slope = [&](std::int32_t j) { return (values[j - 1] - values[j - 2]) / width_[j]; };
    if (ny_ == 2) return slope(2);
    const std::int32_t centre = i == 1 ? 2 : (i == ny_ ? ny_ - 1 : i);
    const double m1 = slope(centre);
    const double m2 = slope(centre + 1);
    const Weights& w = weights_[i];
    if (i == 1) return limitEndDerivative(w.first * m1 + w.second * m2, m1, m2);
    if (i == ny_) return limitEndDerivative(w.first * m1 + w.second * m2, m2, m1);
    if (signProduct(m1, m2) <= 0) return 0.0;
    const double mmax = std::max(std::fabs(m1), std::fabs(m2));
    const double mmin = std::min(std::fabs(m1), std::fabs(m2));
    return mmin / (w.first * (m1 / mmax) + w.second * (m2 / mmax));
  }

  std::int32_t ny_;
  std::vector<double> width_;     // width_[j]: the interval ending at point j, j = 2..ny
  std::vector<Weights> weights_;  // by point, 1..ny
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
  // The columns already planned at the engine speed of the last point on the
  // map, by column: their index into plan.columns, valid for `speedRun`.
  std::vector<std::int32_t> columnIndex(static_cast<std::size_t>(std::max(grid.TorqueCount, 0)), 0);
  std::vector<std::uint64_t> columnRun(columnIndex.size(), 0);
  std::uint64_t speedRun = 0;
  std::optional<std::uint64_t> lastNe;
  std::optional<std::uint64_t> lastTe;
  for (std::int32_t i = 1; i <= cycle.Seconds; ++i) {
    FuelRatePlan::Second& s = plan.seconds[static_cast<std::size_t>(i)];
    const double ne = trace.Ne[i];
    const double te = trace.Te[i];
    s.kind = caseOf(trace.Shift[i], ne, te, motoring_curve, engine);
    if (s.kind != FuelRatePlan::Case::Map) continue;
    if (plan.firstMapSecond == 0) plan.firstMapSecond = i;
    if (!cells) continue;
    // Each double below is the one computed afresh at this second, as the
    // interpolation depends on nothing else: a second at the last operating
    // point takes its rate, one at the last engine speed its column values.
    if (lastNe == bitsOf(ne) && lastTe == bitsOf(te)) {
      s.point = static_cast<std::int32_t>(plan.points.size()) - 1;
      continue;
    }
    if (lastNe != bitsOf(ne)) ++speedRun;
    lastNe = bitsOf(ne);
    lastTe = bitsOf(te);
    const std::int32_t is = hermiteInterval(grid.SpeedCount, grid.Speed.data(), ne);
    FuelRatePlan::Point point;
    point.torqueEnd = hermiteInterval(grid.TorqueCount, grid.Torque.data(), te);
    point.dx = te - grid.Torque[static_cast<std::size_t>(point.torqueEnd - 2)];
    point.firstColumn = firstColumn(point.torqueEnd);
    for (std::int32_t k = point.firstColumn; k <= lastColumn(grid, point.torqueEnd); ++k) {
      const auto column = static_cast<std::size_t>(k - 1);
      if (columnRun[column] != speedRun) {
        columnIndex[column] = static_cast<std::int32_t>(plan.columns.size());
        columnRun[column] = speedRun;
        // As hermiteCubic takes the interval and the point.
        const double left = grid.Speed[static_cast<std::size_t>(is - 2)];
        plan.columns.push_back({ne - left, grid.Speed[static_cast<std::size_t>(is - 1)] - left,
                                (k - 1) * grid.SpeedCount + is - 2});
      }
      point.values[point.columnCount++] = columnIndex[column];
    }
    s.point = static_cast<std::int32_t>(plan.points.size());
    plan.points.push_back(point);
  }
  return plan;
}

bool fitsPlan(const FuelRatePlan& plan, const FuelGrid& grid) {
  return grid.SpeedCount == static_cast<std::int32_t>(plan.speedAxis.size()) &&
         grid.TorqueCount == static_cast<std::int32_t>(plan.torqueAxis.size()) &&
         sameBits(grid.Speed, plan.speedAxis) && sameBits(grid.Torque, plan.torqueAxis);
}

void fuelRatesByPlan(std::vector<double>& FC, const DriveCycle& cycle, const FuelRatePlan& plan,
                     const FuelGrid& grid) {
  // The plan stands for the trace's engine speeds and torques: only the
  // fuel rates are written.
  assert(FC.size() > static_cast<std::size_t>(std::max(cycle.Seconds, 0)) &&
         "fuel rates shorter than their drive cycle");
  assert(fitsPlan(plan, grid) && plan.seconds.size() > static_cast<std::size_t>(cycle.Seconds) &&
         "fuel grid or trace other than planned");
  const auto rateOf = [&](std::int32_t i, const double* rates) {
    const FuelRatePlan::Second& s = plan.seconds[static_cast<std::size_t>(i)];
    switch (s.kind) {
      case FuelRatePlan::Case::Idle:
        return grid.IdleFuel;
      case FuelRatePlan::Case::Cut:
        return 0.0;
      case FuelRatePlan::Case::Map:
        break;
    }
    return rates[static_cast<std::size_t>(s.point)];
  };
  const std::int32_t firstMap = plan.firstMapSecond == 0 ? cycle.Seconds + 1 : plan.firstMapSecond;
  for (std::int32_t i = 1; i < firstMap; ++i) FC[i] = rateOf(i, nullptr);
  if (firstMap > cycle.Seconds) return;
  // The first second on the map needs the grid: a degenerate one stops the
  // run there, the seconds before it filled.
  Workspace work;
  prepare(grid, work);
  // Every entry is written before it is read.
  const std::unique_ptr<double[]> values(new double[plan.columns.size()]);
  const double* fuel = grid.Fuel.data();
  const double* derivs = work.speedDerivs.data();
  for (std::size_t j = 0; j < plan.columns.size(); ++j) {
    const FuelRatePlan::ColumnValue& c = plan.columns[j];
    const auto cell = static_cast<std::size_t>(c.cell);
    values[j] =
        valueAt(cubicOf(c.width, fuel[cell], fuel[cell + 1], derivs[cell], derivs[cell + 1]), c.dx);
  }
  const TorqueStage torque(grid);
  work.atSpeed.assign(static_cast<std::size_t>(grid.TorqueCount), 0.0);
  const std::unique_ptr<double[]> rates(new double[plan.points.size()]);
  for (std::size_t j = 0; j < plan.points.size(); ++j) {
    const FuelRatePlan::Point& p = plan.points[j];
    for (std::int32_t k = 0; k < p.columnCount; ++k) {
      work.atSpeed[static_cast<std::size_t>(p.firstColumn - 1 + k)] =
          values[static_cast<std::size_t>(p.values[k])];
    }
    rates[j] = noNegativeRate(torque.at(work.atSpeed.data(), p.torqueEnd, p.dx));
  }
  for (std::int32_t i = firstMap; i <= cycle.Seconds; ++i) FC[i] = rateOf(i, rates.get());
}

}  // namespace fuel
}  // namespace hdfe
