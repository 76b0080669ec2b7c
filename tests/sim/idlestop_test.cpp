// Idle stop: which standstill seconds have the engine off.

#include "sim/idlestop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace hdfe {
namespace {

// Used as W, S and L in the extreme cases, so that any sum of a standstill second with a wait or
// lead that overflowed would show up as wrong engine-off seconds.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// A trace over the given speeds (second 1 first), idling at 500 rpm with
// 2 l/h and recognisable values in the fields idle stop must not touch.
struct Trace {
  // Every table has one extra entry: index 0 is unused, and second k of the speeds lands at index
  // k.
  explicit Trace(const std::vector<double>& speeds)
      : seconds(static_cast<std::int32_t>(speeds.size())),
        vtarget(speeds.size() + 1, 0.0),
        grade(speeds.size() + 1, 0.0) {
    const std::size_t size = speeds.size() + 1;
    trace.Shift.assign(size, 1);
    trace.Vreal.assign(size, 0.0);
    trace.Ne.assign(size, 500.0);
    trace.Te.assign(size, 7.0);
    trace.N_norm.assign(size, 0.5);
    trace.T_norm.assign(size, 3.0);
    trace.FC.assign(size, 2.0);
    for (std::size_t k = 0; k < speeds.size(); ++k) trace.Vreal[k + 1] = speeds[k];
    // The cycle's targets and grades are all zero; only Vreal carries the speeds that idle stop
    // reads.
    cycle = {"URBAN", seconds, vtarget, grade};
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // Seconds whose engine is off; checks that nothing else changed.
  std::vector<std::int32_t> engineOff(const std::vector<double>& speeds) const {
    std::vector<std::int32_t> off;
    // Seconds 1..seconds; every field except Ne and FC must keep the value the constructor gave
    // it.
    for (std::int32_t i = 1; i <= seconds; ++i) {
      EXPECT_EQ(trace.Vreal[i], speeds[i - 1]) << i;
      EXPECT_EQ(trace.Shift[i], 1) << i;
      EXPECT_EQ(trace.Te[i], 7.0) << i;
      EXPECT_EQ(trace.N_norm[i], 0.5) << i;
      EXPECT_EQ(trace.T_norm[i], 3.0) << i;
      // The engine counts as off only if Ne and FC are both zeroed in the same second; an idling
      // second must keep exactly 500 rpm and 2 l/h.
      EXPECT_EQ(trace.Ne[i] == 0.0, trace.FC[i] == 0.0) << i;
      if (trace.Ne[i] == 0.0) {
        off.push_back(i);
      } else {
        EXPECT_EQ(trace.Ne[i], 500.0) << i;
        EXPECT_EQ(trace.FC[i], 2.0) << i;
      }
    }
    return off;
  }

  std::int32_t seconds;
  std::vector<double> vtarget;
  std::vector<double> grade;
  ModeTrace trace;
  DriveCycle cycle;
};

// runs: {speed, count}, in order.
std::vector<double> speedsOf(std::initializer_list<std::pair<double, int>> runs) {
  std::vector<double> speeds;
  // For example, {{0.0, 2}, {5.0, 1}} gives 0, 0, 5.
  for (const auto& [speed, count] : runs) speeds.insert(speeds.end(), count, speed);
  return speeds;
}

// Spans are inclusive, so {{6, 8}} gives 6, 7, 8.
std::vector<std::int32_t> secondsOf(
    std::initializer_list<std::pair<std::int32_t, std::int32_t>> spans) {
  std::vector<std::int32_t> seconds;
  for (const auto& [first, last] : spans) {
    for (std::int32_t i = first; i <= last; ++i) seconds.push_back(i);
  }
  return seconds;
}

struct IdleStopCase {
  const char* what;
  std::int32_t W, S, L;
  std::vector<std::int32_t> off;
};

TEST(IdlestopTest, StopsTheEngineInsideTheStandstillWindows) {
  // Initial standstill 1..25, a standstill 31..40 between motion, and one from
  // 46 to the end of the cycle.
  const std::vector<double> speeds =
      speedsOf({{0.0, 25}, {20.0, 5}, {0.0, 10}, {15.0, 5}, {0.0, 5}});
  // Traced for the first case: the initial standstill 1..25 is off from 1 + 5 = 6 to 25 - 2 = 23.
  // The standstill 31..40 is off from 31 + 3 = 34 to 40 - 2 = 38. The final standstill is off from
  // 46 + 3 = 49 to the end, since no motion follows it and no lead applies.
  const IdleStopCase cases[] = {
      {"wait 3, initial 5, restart lead 2", 3, 5, 2, secondsOf({{6, 23}, {34, 38}, {49, 50}})},
      {"W 999: only the initial rule", 999, 5, 2, secondsOf({{6, 23}})},
      {"S 999: only the general rule", 3, 999, 2, secondsOf({{34, 38}, {49, 50}})},
      {"L 0: off until the last standstill second", 3, 5, 0,
       secondsOf({{6, 25}, {34, 40}, {49, 50}})},
      {"W 0: off from the first standstill second", 0, 5, 2,
       secondsOf({{6, 23}, {31, 38}, {46, 50}})},
      {"negative W: no wait", -5, 5, 2, secondsOf({{6, 23}, {31, 38}, {46, 50}})},
      {"negative L: no restart lead", 3, 5, -1, secondsOf({{6, 25}, {34, 40}, {49, 50}})},
      {"extreme times do not overflow", kMin, kMin, kMax, secondsOf({{46, 50}})},
      {"extreme times the other way", kMax, kMax, kMin, {}},
  };
  // Each case builds a fresh Trace because IDLESTOP writes into the trace.
  for (const IdleStopCase& c : cases) {
    Trace t(speeds);
    IDLESTOP(t.trace, t.cycle, c.W, c.S, c.L);
    EXPECT_EQ(t.engineOff(speeds), c.off) << c.what;
  }
}

TEST(IdlestopTest, KeepsTheEngineIdlingInAStandstillTooShortForTheWindows) {
  // 31..34: off would need 34 (after the wait) and 32 (before the lead).
  const std::vector<double> speeds = speedsOf({{0.0, 25}, {20.0, 5}, {0.0, 4}, {15.0, 16}});
  Trace t(speeds);
  // 31 + 3 = 34 lies after 34 - 2 = 32, so the window is empty. Only the initial rule's 6..23
  // stays off.
  IDLESTOP(t.trace, t.cycle, 3, 5, 2);
  EXPECT_EQ(t.engineOff(speeds), secondsOf({{6, 23}}));
}

TEST(IdlestopTest, ShortCycleAppliesOnlyTheInitialRuleWithinItsSeconds) {
  {
    const std::vector<double> speeds(10, 0.0);
    Trace t(speeds);
    IDLESTOP(t.trace, t.cycle, 0, 3, 2);
    // With no motion at all, the initial rule turns the engine off from 1 + 3 = 4. No restart lead
    // cuts that window short.
    EXPECT_EQ(t.engineOff(speeds), secondsOf({{4, 10}}));
  }
  {
    // The forward window is cut at the cycle's end (second 10).
    const std::vector<double> speeds = speedsOf({{0.0, 5}, {3.0, 1}, {0.0, 4}});
    Trace t(speeds);
    IDLESTOP(t.trace, t.cycle, 0, 1, 1);
    // Seconds 1..5 give 1 + 1 = 2 through 5 - 1 = 4. The standstill 7..10 has W 0 and reaches the
    // cycle's end, so it is off 7..10.
    EXPECT_EQ(t.engineOff(speeds), (std::vector<std::int32_t>{2, 3, 4, 7, 8, 9, 10}));
  }
}

}  // namespace
}  // namespace hdfe
