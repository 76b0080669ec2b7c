#pragma once
// The one definition of each quantity the tools report about a simulated
// cycle. hdfe's trace check, hdfe-check, hdfe-report, hdfe-study and
// hdfe-schedule all count through these; none keeps a copy.

#include <cstdint>
#include <vector>

#include "input/records.h"
#include "sim/cycles.h"

namespace hdfe {
inline namespace eval {

// The speed tolerance of the trace check: 0.01 km/h held in single
// precision, widened exactly. A second is above the target when its real
// speed exceeds the target by more than this, behind the target when it falls
// short of it by more than this.
inline constexpr double kSpeedTolerance = 0.009999999776482582;  // km/h

// The full-load torque limit of the trace check: the engine torque as a
// share of the full-load torque at its speed (T_norm) may reach 100 % but
// not exceed it.
inline constexpr double kFullLoadLimit = 100.0;  // %

inline bool aboveTarget(double Vreal, double Vtarget) { return Vreal - Vtarget > kSpeedTolerance; }
// Comparisons with NaN are false: such a second is neither.
inline bool behindTarget(double Vreal, double Vtarget) { return Vtarget - Vreal > kSpeedTolerance; }
inline bool aboveFullLoad(double T_norm) { return T_norm > kFullLoadLimit; }

// "Outside the measured map": a second whose fuel rate is read from the
// gridded fuel map (a gear engaged, the engine not idling, the torque above
// the motoring curve) at an operating point the measured map points do not
// reach: below its lowest or above its highest speed line, or above the
// highest measured torque linearly interpolated between the two speed lines
// around the engine speed, by more than 2 % of it. The fuel rate of such a
// second is extrapolated.
struct MapReach {
  std::vector<double> speed;  // rpm, the map's speed lines in ascending order
  std::vector<double> top;    // N m, the highest measured torque of each line
};

inline constexpr double kMapReachMargin = 0.02;  // share of the highest torque

MapReach mapReachOf(const FuelMap& map);

// Whether the measured map reaches the operating point (ne rpm, te N m).
bool withinMeasuredMap(const MapReach& reach, double ne, double te);

// Whether a second in gear `gear` at (ne rpm, te N m) runs outside the
// measured map. A second with the engine stopped (idle stop) never does.
bool outsideMeasuredMap(const MapReach& reach, std::int32_t gear, double ne, double te,
                        const TorqueCurve& motoring, const EngineSpec& engine);

}  // namespace eval
}  // namespace hdfe
