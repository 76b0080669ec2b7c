/*
 * Describes each value of the engine, transmission and shift parameter files in the order the file
 * holds them, so readers and checks share one table per file. Engine entries hand the reader a
 * pointer into RunSettings or EngineSpec through their field function, transmission entries name
 * GearboxSpec members for a count and a list, and shift entries name one ShiftParameters member.
 * Each table's order must match its Id enum in the header, because indexOf turns an enumerator
 * straight into an array index.
 */
#include "input/file_items.h"

namespace hdfe {
inline namespace input {
namespace {

using enum ValueKind;
using S = RunSettings;
using E = EngineSpec;
using G = GearboxSpec;
using P = ShiftParameters;

}  // namespace

std::string_view valueKindName(ValueKind kind) {
  switch (kind) {
    case Text:
      return "text";
    case Integer:
      return "integer";
    case Real:
      return "real";
    case RealList:
      return "real list";
  }
  // Reached only for a value outside the four enumerators; the result is then an empty view.
  return {};
}

// READENGINE reads these entries in array order, one value per read, so the three file names come
// before the three speeds.
const std::array<EngineItem, kEngineItemCount> kEngineItems{{
    {"fuel_map_file", Text, "fuel map file name", false, "fuel map file",
     [](S& s, E&) -> FreeItem { return &s.FuelMapFile; }},
    {"full_load_file", Text, "full-load torque curve file name", true,
     "full-load torque curve file", [](S& s, E&) -> FreeItem { return &s.FullLoadCurveFile; }},
    {"motoring_file", Text, "motoring torque curve file name", false, "motoring torque curve file",
     [](S& s, E&) -> FreeItem { return &s.MotoringCurveFile; }},
    {"nidle", Real, "idle speed Nidle, rpm", true,
     "idle speed (rpm); Nes, Nec, gear minimum speeds",
     [](S&, E& e) -> FreeItem { return &e.Nidle; }},
    {"nrate", Real, "rated speed Nrate, rpm", true,
     "rated speed (rpm); Nes, Nec, gear minimum speeds",
     [](S&, E& e) -> FreeItem { return &e.Nrate; }},
    {"nex", Real, "overrun limit speed Nex, rpm", true, "overrun limit speed (rpm)",
     [](S&, E& e) -> FreeItem { return &e.Nex; }},
}};

// For the whole numbers, the list member is null and countWhat is empty; for the ratio lists,
// whole holds the count and list the ratios. Kind has its count flag off, so no negative check
// comes from that flag.
const std::array<TransmissionItem, kTransmissionItemCount> kTransmissionItems{{
    {"low_gear_count",
     Integer,
     "number of low gears",
     {},
     true,
     true,
     "number of low main gears; torque margins",
     &G::LowGearCount,
     nullptr},
    {"main_ratios", RealList, "main gear ratio", "number of main gear ratios", true, true,
     "main gear ratios, first gear first, blank-separated; the gear table", &G::MainRatioCount,
     &G::MainRatios},
    {"sub_ratios", RealList, "auxiliary ratio", "number of auxiliary ratios", true, true,
     "auxiliary ratios, blank-separated; the gear table and the start-gear limit",
     &G::SubRatioCount, &G::SubRatios},
    {"kind",
     Integer,
     "transmission kind, 1 = torque converter automatic",
     {},
     false,
     true,
     "1: torque converter automatic (start gear, figure factors)",
     &G::Kind,
     nullptr},
}};

// Shift entries carry no key or effect text, and each one is a Real.
const std::array<ShiftParamItem, kShiftParamItemCount> kShiftParamItems{{
    {Real, "Nes factor", &P::NesFactor},
    {Real, "Nec factor", &P::NecFactor},
    {Real, "gear minimum speed factor", &P::GearMinFactor},
}};

}  // namespace input
}  // namespace hdfe
