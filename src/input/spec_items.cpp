/*
 * Holds the table of the twenty specification values in the order the file gives them. Each row
 * carries the study's key, the value kind, the message text, whether the value is printed in the
 * results file, whether a change can make a prescribed gear schedule unfit, the effect text, and a
 * function that returns the record field the value is read into. READSPEC reads value k into the
 * field that row k names. Its later checks find each value's place through SpecItemId, so the rows
 * must keep the enum's order. Each field function takes all three records and returns a pointer
 * into one of them, so a single function type serves settings, vehicle and gearbox fields.
 */
#include "input/spec_items.h"

namespace hdfe {
// The aliases and the using enum in the unnamed namespace below only shorten the rows. They give
// internal linkage, so they do not reach other files.
inline namespace input {
namespace {

using enum ValueKind;
using S = RunSettings;
using V = VehicleSpec;
using G = GearboxSpec;

}  // namespace

// Row 4 is final_ratio and matches SpecItemId::FinalRatio, which is 4. Its function returns
// &g.FinalRatio, so the fifth value read lands in the gearbox record, and refuseImpossibleValues
// reports it at at[SpecItemId::FinalRatio]. Adding, removing or moving a row without the same
// change to the enum shifts every later value into the wrong field and the wrong reported place.
// The entry count must also stay equal to kSpecItemCount.
const std::array<SpecItem, kSpecItemCount> kSpecItems{{
    {"vehicle_name", Text, "vehicle name", true, false, "vehicle name, only printed",
     [](S& s, V&, G&) -> FreeItem { return &s.VehicleName; }},
    {"category", Text, "category code", false, true,
     "category code: masses, crew, body size, highway ratio, inertia, test weight, resistances",
     [](S& s, V&, G&) -> FreeItem { return &s.Category; }},
    {"engine_file", Text, "engine file name", true, true, "engine file",
     [](S& s, V&, G&) -> FreeItem { return &s.EngineFile; }},
    {"transmission_file", Text, "transmission file name", true, true, "transmission file",
     [](S& s, V&, G&) -> FreeItem { return &s.TransmissionFile; }},
    {"final_ratio", Real, "final gear ratio", false, true,
     "final gear ratio; every gear's overall ratio and DW",
     [](S&, V&, G& g) -> FreeItem { return &g.FinalRatio; }},
    {"tire_radius", Real, "tire radius, m", false, true,
     "tire radius (m) of the solver; tire circumference and every gear's DW (not the flat-road "
     "radius)",
     [](S&, V& v, G&) -> FreeItem { return &v.TireRadius; }},
    {"flat_tire_radius", Real, "representative tire radius for the flat-road correction, m", false,
     true, "representative tire radius (m) of the flat-road correction of the rolling addend",
     [](S&, V& v, G&) -> FreeItem { return &v.FlatTireRadius; }},
    {"trace_output", Integer, "trace output, 1 = yes", false, false,
     "1: trace blocks in the results file",
     [](S& s, V&, G&) -> FreeItem { return &s.TraceOutput; }},
    {"rolling_addend", Real, "rolling resistance addend", false, true,
     "rolling resistance addend before the flat-road correction; MuRoll",
     [](S& s, V&, G&) -> FreeItem { return &s.RollAddend; }},
    {"air_coefficient", Real, "air resistance coefficient", false, true,
     "air resistance per frontal area; MuAir",
     [](S& s, V&, G&) -> FreeItem { return &s.AirCoefficient; }},
    {"idle_stop", Integer, "idle stop, 0 = none, 1 = fitted", false, false,
     "idle stop fitted (0: no, wait becomes 999)",
     [](S& s, V&, G&) -> FreeItem { return &s.IdleStop; }},
    {"idle_stop_wait", Integer, "waiting time until the engine stops, s", false, false,
     "waiting time until the engine stops (s)",
     [](S& s, V&, G&) -> FreeItem { return &s.IdleStopWait; }},
    {"start_idle_stop", Integer, "idle stop at the start of the urban cycle, 0 = no, 1 = yes",
     false, false, "idle stop at the start of the urban cycle (0: no, its duration becomes 999)",
     [](S& s, V&, G&) -> FreeItem { return &s.StartIdleStop; }},
    {"start_idle_stop_time", Integer, "duration of the idle stop at the start, s", false, false,
     "duration of the idle stop at the start of the urban cycle (s)",
     [](S& s, V&, G&) -> FreeItem { return &s.StartIdleStopTime; }},
    {"engine_start_timing", Integer, "engine start timing, s", false, false,
     "engine start timing before moving off (s)",
     [](S& s, V&, G&) -> FreeItem { return &s.EngineStartTiming; }},
    {"kf1", Real, "correction factor Kf1", false, false,
     "correction factor of the URBAN and MID-TOWN figures",
     [](S& s, V&, G&) -> FreeItem { return &s.Kf1; }},
    {"kf2", Real, "correction factor Kf2", false, false, "correction factor of the HIGHWAY figure",
     [](S& s, V&, G&) -> FreeItem { return &s.Kf2; }},
    {"urban_schedule", Text, "urban gear schedule file name", false, false,
     "urban gear schedule file", [](S& s, V&, G&) -> FreeItem { return &s.UrbanScheduleFile; }},
    {"highway_schedule", Text, "highway gear schedule file name", false, false,
     "highway gear schedule file", [](S& s, V&, G&) -> FreeItem { return &s.HighwayScheduleFile; }},
    {"shift_parameter_file", Text, "shift parameter file name", false, true,
     "shift parameter file: Nes, Nec and every gear's minimum engine speed",
     [](S& s, V&, G&) -> FreeItem { return &s.ShiftParamFile; }},
}};

}  // namespace input
}  // namespace hdfe
