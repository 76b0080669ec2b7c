#pragma once
// The values of the engine, transmission and shift parameter files, one
// description of each file for every tool, as input/spec_items.h is the
// specification file's: the readers take each value into its record field in
// this order, the input check reads, places and names the values from here,
// and the study names the engine's and the transmission's by their keys.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "input/freeformat.h"
#include "input/records.h"

namespace hdfe {
inline namespace input {

// How a value is written, each on a line of its own: a text (a name), a
// whole number, a real number, or a list of reals after their count.
enum class ValueKind : std::uint8_t { Text, Integer, Real, RealList };

// "text", "integer", "real" or "real list".
std::string_view valueKindName(ValueKind kind);

// The engine file: the three data file names and the three engine speeds.
struct EngineItem {
  std::string_view key;  // the study's name of the value: "nidle"
  ValueKind kind;
  std::string_view what;  // as messages name it, with its unit: "idle speed Nidle, rpm"
  // A change can make a prescribed gear schedule unfit for the vehicle (it
  // changes what the gear schedule rule chooses).
  bool drivetrain;
  std::string_view effect;  // the value with the derived values a change moves
  // The record field the reader takes the value into.
  FreeItem (*field)(RunSettings& settings, EngineSpec& engine);
};

inline constexpr std::size_t kEngineItemCount = 6;

enum class EngineItemId : std::size_t {
  FuelMapFile,
  FullLoadCurveFile,
  MotoringCurveFile,
  Nidle,
  Nrate,
  Nex,
};

inline constexpr std::size_t indexOf(EngineItemId id) { return static_cast<std::size_t>(id); }

extern const std::array<EngineItem, kEngineItemCount> kEngineItems;

// The transmission file: whole numbers, and the two lists of ratios, each
// ratio on a line of its own after their count.
struct TransmissionItem {
  std::string_view key;  // "main_ratios"
  ValueKind kind;        // Integer or RealList
  // As messages name it: a whole number ("number of low gears"), one entry
  // of a list, numbered after it ("main gear ratio" 2).
  std::string_view what;
  std::string_view countWhat;  // a list's count: "number of main gear ratios"
  // A count (the low gears, a list's): a negative one is refused.
  bool count;
  bool drivetrain;
  std::string_view effect;
  // The record fields the reader takes the value into: the whole number or
  // the list's count, and the list (1..count; null for a whole number).
  std::int32_t GearboxSpec::*whole;
  std::vector<double> GearboxSpec::*list;
};

inline constexpr std::size_t kTransmissionItemCount = 4;

enum class TransmissionItemId : std::size_t { LowGearCount, MainRatios, SubRatios, Kind };

inline constexpr std::size_t indexOf(TransmissionItemId id) { return static_cast<std::size_t>(id); }

extern const std::array<TransmissionItem, kTransmissionItemCount> kTransmissionItems;

// The shift parameter file: three factors that place Nes, Nec and every
// gear's minimum speed between Nidle (0) and Nrate (1). No study key names
// them: a variant names another shift parameter file.
struct ShiftParamItem {
  ValueKind kind;         // Real
  std::string_view what;  // "Nes factor"
  double ShiftParameters::*field;
};

inline constexpr std::size_t kShiftParamItemCount = 3;

extern const std::array<ShiftParamItem, kShiftParamItemCount> kShiftParamItems;

}  // namespace input
}  // namespace hdfe
