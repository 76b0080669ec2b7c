#include "eval/definitions.h"

#include <algorithm>
#include <cmath>

#include "sim/torqat.h"

namespace hdfe {
inline namespace eval {

MapReach mapReachOf(const FuelMap& map) {
  MapReach reach;
  for (std::int32_t k = 1; k <= map.Count; ++k) {
    if (reach.speed.empty() || map.Speed[k] != reach.speed.back()) {
      reach.speed.push_back(map.Speed[k]);
      reach.top.push_back(map.Torque[k]);
    } else {
      reach.top.back() = std::max(reach.top.back(), map.Torque[k]);
    }
  }
  return reach;
}

bool withinMeasuredMap(const MapReach& reach, double ne, double te) {
  const std::vector<double>& speed = reach.speed;
  if (speed.empty() || !(ne >= speed.front()) || !(ne <= speed.back())) return false;
  const auto upper = std::lower_bound(speed.begin(), speed.end(), ne);
  const std::size_t k = static_cast<std::size_t>(upper - speed.begin());
  double top = reach.top[k];
  if (speed[k] != ne) {
    const double w = (ne - speed[k - 1]) / (speed[k] - speed[k - 1]);
    top = reach.top[k - 1] + w * (reach.top[k] - reach.top[k - 1]);
  }
  return te <= top + kMapReachMargin * std::abs(top);
}

bool outsideMeasuredMap(const MapReach& reach, std::int32_t gear, double ne, double te,
                        const TorqueCurve& motoring, const EngineSpec& engine) {
  // The fuel rate's own cases: no gear or idling take the idle rate, a torque
  // at or below the motoring curve cuts the fuel.
  // The cheap test first: most seconds lie within the map.
  if (gear == 0 || ne == 0.0 || (ne == engine.Nidle && te <= 0.0)) return false;
  if (withinMeasuredMap(reach, ne, te)) return false;
  return !(te <= TORQAT(motoring, ne));
}

}  // namespace eval
}  // namespace hdfe
