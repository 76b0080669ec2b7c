#pragma once
// The idle stop adjustment of a simulated cycle.

#include <cstdint>
#include <vector>

#include "sim/cycles.h"

namespace hdfe {
inline namespace sim {

// The standstill seconds in which idle stop has the engine off, ascending,
// from the real speeds Vreal[1..n] of the cycle alone.
std::vector<std::int32_t> engineOffSeconds(const std::vector<double>& Vreal,
                                           const DriveCycle& cycle, std::int32_t W, std::int32_t S,
                                           std::int32_t L);

// Idle stop: zeroes Ne and FC of the standstill seconds in which the engine is
// off. W = IdleStopWait, S = StartIdleStopTime, L = EngineStartTiming.
void IDLESTOP(ModeTrace& trace, const DriveCycle& cycle, std::int32_t W, std::int32_t S,
              std::int32_t L);

}  // namespace sim
}  // namespace hdfe
