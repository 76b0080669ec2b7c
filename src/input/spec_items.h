#pragma once
// The twenty values of a specification file, one description for every tool:
// the reader takes each value into its record field in this order, the study
// names them by their keys and renders changed files from their kinds, and
// the input check reads, places and describes them from here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/file_items.h"
#include "input/freeformat.h"
#include "input/records.h"

namespace hdfe {
inline namespace input {

struct SpecItem {
  std::string_view key;  // the study's name of the value: "final_ratio"
  ValueKind kind;        // Text, Integer or Real
  // What the value is, as messages name it; a unit or the meaning of its
  // numbers after a comma: "tire radius, m", "trace output, 1 = yes".
  std::string_view what;
  // The value is printed in the results file (its text must fit there).
  bool reachesResults;
  // A change can make a prescribed gear schedule unfit for the vehicle: it
  // changes what the gear schedule rule chooses (the ratios and engine
  // speeds, and the torque each second demands: masses, inertia,
  // resistances).
  bool drivetrain;
  // What follows from the value: the derived values a change moves.
  std::string_view effect;
  // The record field the reader takes the value into.
  FreeItem (*field)(RunSettings& settings, VehicleSpec& vehicle, GearboxSpec& gearbox);
};

inline constexpr std::size_t kSpecItemCount = 20;

// The position of each value in the file, from 0.
enum class SpecItemId : std::size_t {
  VehicleName,
  Category,
  EngineFile,
  TransmissionFile,
  FinalRatio,
  TireRadius,
  FlatTireRadius,
  TraceOutput,
  RollAddend,
  AirCoefficient,
  IdleStop,
  IdleStopWait,
  StartIdleStop,
  StartIdleStopTime,
  EngineStartTiming,
  Kf1,
  Kf2,
  UrbanScheduleFile,
  HighwayScheduleFile,
  ShiftParamFile,
};

inline constexpr std::size_t indexOf(SpecItemId id) { return static_cast<std::size_t>(id); }

// The values in the order the file holds them.
extern const std::array<SpecItem, kSpecItemCount> kSpecItems;

}  // namespace input
}  // namespace hdfe
