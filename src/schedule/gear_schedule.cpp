#include "schedule/gear_schedule.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

#include "base/bits.h"
#include "base/failure.h"
#include "base/output.h"
#include "schedule/gear_rule.h"
#include "sim/drivetrain.h"

namespace hdfe {
inline namespace schedule {

namespace {

using gear_rule::coversWithMargin;
using gear_rule::inSpeedRange;
using gear_rule::Trial;

// What decides every gear's solve of a second: its target and grade and the
// speed the vehicle brings into it, to the bit. On the HIGHWAY cycle a
// vehicle that holds 80 km/h meets the same few of these again and again.
struct SecondKey {
  std::uint64_t Vt = 0;
  std::uint64_t Vprev = 0;
  std::uint64_t grade = 0;
  bool operator==(const SecondKey&) const = default;
};

struct SecondKeyHash {
  std::size_t operator()(const SecondKey& k) const {
    std::uint64_t h = k.Vt * 0x9e3779b97f4a7c15ULL;
    h = (h ^ (h >> 29) ^ k.Vprev) * 0xbf58476d1ce4e5b9ULL;
    h = (h ^ (h >> 31) ^ k.grade) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

// One second as the rule looks at it. The road's sine, the costly part of a
// drivetrain, is worked out once for all gears, and each gear is solved at
// most once however often the rule asks about it; the solve is the
// evaluation's own, in the drivetrain it would make itself.
class Second {
 public:
  Second(const DriveCycle& cycle, const LoadedVehicle& v)
      : cycle_(cycle),
        v_(v),
        outcomes_(static_cast<std::size_t>(v.gearbox.GearCount) + 1),
        trials_(outcomes_.size()),
        known_(outcomes_.size(), Known::Nothing) {}

  void enter(std::int32_t t, double Vprev) {
    t_ = t;
    Vprev_ = Vprev;
    Vt_ = cycle_.Vtarget[t];
    sine_ = roadSine(cycle_.Grade[t]);
    std::fill(known_.begin(), known_.end(), Known::Nothing);
  }

  bool is(std::int32_t t, double Vprev) const {
    return t == t_ && doubleBits(Vprev) == doubleBits(Vprev_);
  }

  double target() const { return Vt_; }

  SecondKey key() const {
    return {doubleBits(Vt_), doubleBits(Vprev_), doubleBits(cycle_.Grade[t_])};
  }

  // What the target asks of the engine in gear g: its speed, and the torque
  // (worked out only where the speed fits).
  double engineSpeedAt(std::int32_t g) const { return engineSpeed(drivetrain(g), Vt_); }
  double torqueAt(std::int32_t g) const {
    const Drivetrain d = drivetrain(g);
    return engineTorque(d, roadLoad(d, Vt_));
  }

  // The full-load torque at engine speed Ne. The rule asks at the target's
  // engine speed first and then at the engine speed the solver reaches,
  // mostly the same.
  double fullLoadAt(double Ne) {
    if (doubleBits(Ne) != doubleBits(lastNe_)) {
      lastNe_ = Ne;
      lastTmax_ = TORQAT(v_.fullLoad, Ne);
    }
    return lastTmax_;
  }

  const StepOutcome& outcome(std::int32_t g) {
    const auto k = static_cast<std::size_t>(g);
    if (known_[k] == Known::Nothing) {
      outcomes_[k] = solveStepIn(drivetrain(g), t_, cycle_, g, v_.engine, v_.gearbox, v_.fullLoad);
      known_[k] = Known::Outcome;
    }
    return outcomes_[k];
  }

  Trial trial(std::int32_t g) {
    const auto k = static_cast<std::size_t>(g);
    if (known_[k] != Known::Trial) {
      const StepOutcome& solved = outcome(g);
      trials_[k] = solved.stop != StepStop::None
                       ? Trial{}
                       : gear_rule::trialOf(solved.step, fullLoadAt(solved.step.Ne));
      known_[k] = Known::Trial;
    }
    return trials_[k];
  }

  // The trial of gear g for a question about speeds above `floor` only:
  // nothing when the gear is sure to reach no more than `floor`.
  std::optional<Trial> trialAbove(std::int32_t g, double floor) {
    const auto k = static_cast<std::size_t>(g);
    if (known_[k] == Known::Nothing) {
      const std::optional<StepOutcome> outcome =
          solveStepAbove(floor, drivetrain(g), t_, cycle_, g, v_.engine, v_.gearbox, v_.fullLoad);
      if (!outcome) return std::nullopt;
      remember(g, *outcome);
    }
    return trial(g);
  }

  // A solve of this very second met before.
  void remember(std::int32_t g, const StepOutcome& outcome) {
    const auto k = static_cast<std::size_t>(g);
    if (known_[k] != Known::Nothing) return;
    outcomes_[k] = outcome;
    known_[k] = Known::Outcome;
  }

 private:
  enum class Known : std::uint8_t { Nothing, Outcome, Trial };

  Drivetrain drivetrain(std::int32_t g) const {
    return drivetrainOnSine(v_.vehicle, v_.gearbox, g, Vprev_, sine_);
  }

  const DriveCycle& cycle_;
  const LoadedVehicle& v_;
  std::int32_t t_ = 0;
  double Vprev_ = 0.0;
  double Vt_ = 0.0;
  double sine_ = 0.0;
  double lastNe_ = std::numeric_limits<double>::quiet_NaN();
  double lastTmax_ = 0.0;
  std::vector<StepOutcome> outcomes_;  // by gear
  std::vector<Trial> trials_;          // by gear
  std::vector<Known> known_;           // by gear
};

class Chooser {
 public:
  Chooser(const DriveCycle& cycle, const LoadedVehicle& v) : cycle_(cycle), v_(v), now_(cycle, v) {}

  // The gear of second t, given the speed really reached in second t - 1 and
  // the gear held so far.
  std::int32_t choose(std::int32_t t, double Vprev, std::int32_t held, std::int32_t heldFor) {
    if (cycle_.Vtarget[t] <= 0.0) return 0;
    now_.enter(t, Vprev);
    if (Vprev == 0.0) return startGear();
    if (held > 0 && heldFor < kMinimumGearHold && stillFits(held)) return held;
    for (std::int32_t g = v_.gearbox.GearCount; g >= 1; --g) {
      const double Ne = now_.engineSpeedAt(g);
      if (inSpeedRange(v_, g, Ne) &&
          coversWithMargin(v_, g, now_.torqueAt(g), [&] { return now_.fullLoadAt(Ne); }) &&
          now_.trial(g).passes) {
        return g;
      }
    }
    return bestReachable();
  }

  // The speed really reached in second t in the chosen gear.
  double reachedSpeed(std::int32_t t, double Vprev, std::int32_t g) {
    if (g == 0 || cycle_.Vtarget[t] <= 0.0) {
      const StepOutcome outcome =
          solveStep(t, cycle_, Vprev, g, v_.vehicle, v_.engine, v_.gearbox, v_.fullLoad);
      if (outcome.stop == StepStop::None) return outcome.step.Vreal;
      gear_rule::stopSchedule(cycle_, t, Vprev, g, outcome, v_);
    }
    if (!now_.is(t, Vprev)) now_.enter(t, Vprev);
    const StepOutcome& outcome = now_.outcome(g);
    if (outcome.stop == StepStop::None) return outcome.step.Vreal;
    gear_rule::stopSchedule(cycle_, t, Vprev, g, outcome, v_);
  }

 private:
  // Moving off: the highest start gear that pulls away with margin at the
  // floor engine speed.
  std::int32_t startGear() {
    const std::int32_t top = std::min(v_.gearbox.StartGearLimit, v_.gearbox.GearCount);
    for (std::int32_t g = top; g >= 1; --g) {
      const double engineSpeed = std::max(v_.engine.Nes, now_.engineSpeedAt(g));
      if (engineSpeed < v_.engine.Nex &&
          coversWithMargin(v_, g, now_.torqueAt(g), [&] { return now_.fullLoadAt(engineSpeed); }) &&
          now_.trial(g).passes) {
        return g;
      }
    }
    return 1;
  }

  // A held gear stays while the engine keeps its speed range and can deliver
  // the torque (without margin).
  bool stillFits(std::int32_t g) {
    if (g > v_.gearbox.GearCount) return false;
    const double Ne = now_.engineSpeedAt(g);
    return inSpeedRange(v_, g, Ne) && now_.torqueAt(g) <= now_.fullLoadAt(Ne) &&
           now_.trial(g).passes;
  }

  // No gear qualifies: the gear that gets closest to the target (the lowest
  // of equals, so a vehicle that reaches the target in several gears takes
  // the lowest below the overrun limit); on a climb beyond the engine's
  // power, the gear that keeps the speed highest. These are the seconds of
  // the speed searches, so the answer is kept for every later second that
  // asks the same.
  std::int32_t bestReachable() {
    const SecondKey key = now_.key();
    if (const auto found = answered_.find(key); found != answered_.end()) {
      now_.remember(found->second.gear, found->second.outcome);
      return found->second.gear;
    }
    const std::int32_t gear = bestReachableNow();
    answered_.emplace(key, Answer{gear, now_.outcome(gear)});
    return gear;
  }

  std::int32_t bestReachableNow() {
    std::int32_t best = 0;
    double bestSpeed = 0.0;
    for (std::int32_t g = 1; g <= v_.gearbox.GearCount; ++g) {
      // Once a gear has passed, a later one only matters if it gets above
      // it: its speed search is given up as soon as it is sure not to.
      const std::optional<Trial> trial = best == 0 ? now_.trial(g) : now_.trialAbove(g, bestSpeed);
      if (trial && trial->passes && (best == 0 || trial->Vreal > bestSpeed + 1e-9)) {
        best = g;
        bestSpeed = trial->Vreal;
      }
      // No gear gets above the target: the solver keeps it or searches
      // downwards from it (from the speed where the engine reaches Nex in
      // the top gear, which lies below it), and the search never climbs back
      // to where it started, to within far less than 1e-9 km/h of rounding.
      // Once a gear reaches the target, no later one can take its place.
      if (best > 0 && bestSpeed >= now_.target()) break;
    }
    return best > 0 ? best : std::max<std::int32_t>(1, v_.gearbox.GearCount);
  }

  struct Answer {
    std::int32_t gear;
    StepOutcome outcome;  // of that gear
  };

  const DriveCycle& cycle_;
  const LoadedVehicle& v_;
  Second now_;
  std::unordered_map<SecondKey, Answer, SecondKeyHash> answered_;
};

}  // namespace

std::vector<std::int32_t> makeGearSchedule(const DriveCycle& cycle, const LoadedVehicle& v) {
  if (v.gearbox.GearCount < 1) {
    throw FatalStop(Channel::Err, {" The vehicle has no gears: no schedule can be made"});
  }
  std::vector<std::int32_t> shift(static_cast<std::size_t>(cycle.Seconds) + 1, 0);
  Chooser chooser(cycle, v);
  std::int32_t held = 0;
  std::int32_t heldFor = 0;
  double Vprev = cycle.Seconds >= 1 ? cycle.Vtarget[1] : 0.0;
  for (std::int32_t t = 1; t <= cycle.Seconds; ++t) {
    const std::int32_t g = chooser.choose(t, Vprev, held, heldFor);
    if (t == 1) {
      // The evaluation's preparatory step: second 1 in the same gear, from
      // its own target speed.
      Vprev = chooser.reachedSpeed(1, Vprev, g);
    }
    heldFor = g == held ? heldFor + 1 : 1;
    held = g;
    shift[static_cast<std::size_t>(t)] = g;
    Vprev = chooser.reachedSpeed(t, Vprev, g);
  }
  return shift;
}

void writeGearSchedule(std::ostream& out, const DriveCycle& cycle,
                       const std::vector<std::int32_t>& shift) {
  writeFixed(out, std::string("time(s)\tgear\t") + std::string(cycle.Name));
  for (std::int32_t t = 1; t <= cycle.Seconds; ++t) {
    writeFixed(out, formatI(t, 0) + "\t" + formatI(shift[static_cast<std::size_t>(t)], 0));
  }
}

}  // namespace schedule
}  // namespace hdfe
