#pragma once
// The input file readers, called by the run driver in this order:
// READSPEC, READTRANS, READENGINE, SETVEHICLE, READTORQUE (full load, then
// motoring), READFMAP; READSHIFT at the start of each cycle. Each parses a
// stream; `name` is the file's name in messages. The forms taking a file name
// open it (from `files` when it holds that name), read it and on failure
// throw FatalStop with the reader's message. File names are passed without
// their trailing blanks.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "input/input_files.h"
#include "input/records.h"

namespace hdfe {
inline namespace input {

// Specification file: the twenty values and the three adjustments.
// The stream readers of the value files note numbers a comma cut in `notes`
// (InputNote) when given; the readers of named files in `files.notes`.
void READSPEC(std::istream& in, const std::string& name, RunSettings& settings,
              VehicleSpec& vehicle, GearboxSpec& gearbox, std::vector<InputNote>* notes = nullptr);
void READSPEC(const std::string& inputName, RunSettings& settings, VehicleSpec& vehicle,
              GearboxSpec& gearbox, const InputFiles& files = {});

// Transmission file: counts, ratios and kind.
void READTRANS(std::istream& in, const std::string& name, GearboxSpec& gearbox,
               std::vector<InputNote>* notes = nullptr);
void READTRANS(const std::string& transmissionFile, GearboxSpec& gearbox,
               const InputFiles& files = {});

// Engine file: the three data file names and the three engine speeds.
void READENGINE(std::istream& in, const std::string& name, RunSettings& settings,
                EngineSpec& engine, std::vector<InputNote>* notes = nullptr);
void READENGINE(const std::string& engineFile, RunSettings& settings, EngineSpec& engine,
                const InputFiles& files = {});

// Category table, shift parameter file and every derived field. Upper-cases
// settings.Category in place.
// `body`: values set instead of the category table's (InputFiles::body).
void SETVEHICLE(std::istream& shiftParam, const std::string& name, RunSettings& settings,
                VehicleSpec& vehicle, EngineSpec& engine, GearboxSpec& gearbox,
                std::vector<InputNote>* notes = nullptr, const BodyOverride* body = nullptr);
void SETVEHICLE(RunSettings& settings, VehicleSpec& vehicle, EngineSpec& engine,
                GearboxSpec& gearbox, const InputFiles& files = {});

// A torque curve file (full-load or motoring), sorted by speed.
void READTORQUE(std::istream& in, const std::string& name, TorqueCurve& curve);
void READTORQUE(const std::string& fileName, TorqueCurve& curve, const InputFiles& files = {});

// The fuel map file, sorted by speed and within a speed by torque.
void READFMAP(std::istream& in, const std::string& name, FuelMap& map);
void READFMAP(const std::string& fileName, FuelMap& map, const InputFiles& files = {});

// A gear schedule file: fills shift[1..seconds]; shift has seconds + 1 entries.
void READSHIFT(std::istream& in, const std::string& name, std::int32_t seconds,
               std::vector<std::int32_t>& shift);
void READSHIFT(const std::string& fileName, std::int32_t seconds, std::vector<std::int32_t>& shift,
               const InputFiles& files = {});

// Torque curves and fuel maps hold at most these many points, far beyond any
// measured engine; a larger file is refused before it is sorted or gridded.
inline constexpr std::int32_t kMaxTorquePoints = 10'000;
inline constexpr std::int32_t kMaxFuelMapPoints = 100'000;
inline constexpr std::int32_t kMaxSpeedLines = 1'000;
inline constexpr std::int32_t kMaxPointsPerSpeedLine = 1'000;
// A gearbox has at most these many gears (main ratios times sub-steps).
inline constexpr std::int32_t kMaxGears = 1'000;

}  // namespace input
}  // namespace hdfe
