#include "sim/limits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "sim/drivetrain.h"
#include "sim/torqat.h"

namespace hdfe {
inline namespace sim {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The gears the gear table holds (a table cut short by its counts holds
// fewer than GearCount).
std::int32_t gearsOf(const GearboxSpec& gearbox) {
  const auto held = static_cast<std::int32_t>(gearbox.Gears.size()) - 1;
  return std::max(0, std::min(gearbox.GearCount, held));
}

// The vehicle in one gear driving steadily: the force to spare at the wheels
// at an engine speed, full-load force less the road load on a level road.
class SteadyGear {
 public:
  SteadyGear(const VehicleSpec& vehicle, const GearboxSpec& gearbox, std::int32_t g,
             const TorqueCurve& fullLoad)
      : d_(drivetrainOf(vehicle, gearbox, g, 0.0, 0.0)), fullLoad_(fullLoad) {}

  double spareForce(double Ne) {
    const double V = vehicleSpeed(d_, Ne);
    d_.Vprev = V;  // steady: no acceleration
    return wheelForce(d_, TORQAT(fullLoad_, Ne)) - roadLoad(d_, V);
  }
  const Drivetrain& drivetrain() const { return d_; }

 private:
  Drivetrain d_;
  const TorqueCurve& fullLoad_;
};

// The engine speeds where the full-load curve bends, between Nidle and Nex:
// on each span between two of them the spare force is a parabola (linear
// torque, drag growing with the square of the speed).
std::vector<double> spans(const EngineSpec& engine, const TorqueCurve& fullLoad) {
  std::vector<double> points{engine.Nidle};
  for (std::int32_t k = 1; k <= fullLoad.Count; ++k) {
    const double speed = fullLoad.Speed[static_cast<std::size_t>(k)];
    if (speed > engine.Nidle && speed < engine.Nex) points.push_back(speed);
  }
  points.push_back(engine.Nex);
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

// The largest spare force on [a, b]: at an end, or at the top of the
// parabola through the ends and the middle when it lies inside. Only the
// place of the top comes from the fit; its force is the physics' own.
double largestSpareForce(SteadyGear& gear, double a, double b, double& at) {
  const double m = 0.5 * (a + b);
  const double fa = gear.spareForce(a);
  const double fm = gear.spareForce(m);
  const double fb = gear.spareForce(b);
  double best = fa;
  at = a;
  if (fb > best) best = fb, at = b;
  if (fm > best) best = fm, at = m;
  const double curvature = fa - 2.0 * fm + fb;
  if (curvature < 0.0) {
    const double top = m - 0.5 * (b - a) * 0.5 * (fb - fa) / curvature;
    if (top > a && top < b) {
      const double f = gear.spareForce(top);
      if (f > best) best = f, at = top;
    }
  }
  return best;
}

// The highest engine speed in [low, high] with force to spare, where low has
// some and high has none: halving until the two meet.
double lastSpareSpeed(SteadyGear& gear, double low, double high) {
  for (int k = 0; k < 200; ++k) {
    const double middle = 0.5 * (low + high);
    if (middle <= low || middle >= high) break;
    (gear.spareForce(middle) >= 0.0 ? low : high) = middle;
  }
  return low;
}

double gradeability(const VehicleSpec& vehicle, const GearboxSpec& gearbox,
                    const TorqueCurve& fullLoad, const std::vector<double>& points) {
  VehicleSpec loaded = vehicle;
  loaded.Wtest = vehicle.GVW;
  double best = -HUGE_VAL;
  for (std::int32_t g = 1; g <= gearsOf(gearbox); ++g) {
    SteadyGear gear(loaded, gearbox, g, fullLoad);
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      double at = 0.0;
      const double spare = largestSpareForce(gear, points[k], points[k + 1], at);
      best = std::max(best, gradeOfSine(climbableSine(gear.drivetrain(), spare)));
    }
    if (points.size() == 1) {
      best = std::max(
          best, gradeOfSine(climbableSine(gear.drivetrain(), gear.spareForce(points.front()))));
    }
  }
  return gearsOf(gearbox) >= 1 ? best : kNaN;
}

double gradeAt80(const VehicleSpec& vehicle, const EngineSpec& engine, const GearboxSpec& gearbox,
                 const TorqueCurve& fullLoad) {
  double best = kNaN;
  for (std::int32_t g = 1; g <= gearsOf(gearbox); ++g) {
    SteadyGear gear(vehicle, gearbox, g, fullLoad);
    const double Ne = engineSpeed(gear.drivetrain(), kHighwaySpeed);
    if (!(Ne >= engine.Nidle && Ne <= engine.Nex)) continue;
    const double grade = gradeOfSine(climbableSine(gear.drivetrain(), gear.spareForce(Ne)));
    if (std::isnan(best) || grade > best) best = grade;
  }
  return best;
}

double topSpeed(const VehicleSpec& vehicle, const GearboxSpec& gearbox, const TorqueCurve& fullLoad,
                const std::vector<double>& points) {
  double best = kNaN;
  for (std::int32_t g = 1; g <= gearsOf(gearbox); ++g) {
    SteadyGear gear(vehicle, gearbox, g, fullLoad);
    // From the highest span down: the first with force to spare anywhere
    // holds the gear's top speed.
    for (std::size_t k = points.size(); k-- > 0;) {
      double Ne = 0.0;
      if (gear.spareForce(points[k]) >= 0.0) {
        Ne = points[k];
      } else if (k == 0) {
        break;
      } else {
        double at = 0.0;
        if (largestSpareForce(gear, points[k - 1], points[k], at) < 0.0) continue;
        Ne = lastSpareSpeed(gear, at, points[k]);
      }
      const double V = vehicleSpeed(gear.drivetrain(), Ne);
      if (std::isnan(best) || V > best) best = V;
      break;
    }
  }
  return best;
}

}  // namespace

DrivetrainLimits drivetrainLimits(const VehicleSpec& vehicle, const EngineSpec& engine,
                                  const GearboxSpec& gearbox, const TorqueCurve& fullLoad) {
  DrivetrainLimits limits;
  const std::vector<double> points = spans(engine, fullLoad);
  limits.gradeability = gradeability(vehicle, gearbox, fullLoad, points);
  limits.gradeAt80 = gradeAt80(vehicle, engine, gearbox, fullLoad);
  limits.topSpeed = topSpeed(vehicle, gearbox, fullLoad, points);
  limits.engineSpeedAt80 =
      gearsOf(gearbox) >= 1
          ? engineSpeed(drivetrainOf(vehicle, gearbox, gearsOf(gearbox), 0.0, 0.0), kHighwaySpeed)
          : kNaN;
  return limits;
}

}  // namespace sim
}  // namespace hdfe
