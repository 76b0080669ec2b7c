#pragma once
// The study keys: the input values of a vehicle by readable names, each tied
// to the file that holds it and its place there. A variant changes values of
// the base vehicle's files; the changed files are written out again and read
// by the ordinary readers, so every derivation follows as for a user's file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "input/file_items.h"
#include "input/spec_items.h"

namespace hdfe::study {

// Curves: the scale factors of the engine's measured data and the fuel map's
// idle fuel rate. They change the fuel map and torque curve files the
// variant's engine file names; those files are rendered again in memory.
// Body: the load keys, values set instead of the category table's (no file
// holds them); a figure computed with any of them is no certification figure.
enum class KeyFile { Specification, Engine, Transmission, Curves, Body };

// The one name of each kind, as `hdfe-study --keys` and Python name it:
// "specification", "engine", "transmission", "curves", "loads".
std::string_view keyFileName(KeyFile file);

struct StudyKey {
  std::string_view name;
  KeyFile file;
  std::int32_t slot;  // position among the values of its file, from 0
  ValueKind kind;
  // A change can make a prescribed gear schedule unfit for the vehicle (it
  // changes what the gear schedule rule chooses): schedules are made.
  bool drivetrain;
  std::string_view meaning;  // with the derived values that follow it
};

// Every key, in file order: specification, engine, transmission, curves.
std::span<const StudyKey> studyKeys();
const StudyKey* findKey(std::string_view name);

// The number of values of each file, and the keys of a file by slot.
inline constexpr std::int32_t kSpecificationValues = kSpecItemCount;
inline constexpr std::int32_t kEngineValues = kEngineItemCount;
inline constexpr std::int32_t kTransmissionValues = kTransmissionItemCount;
inline constexpr std::int32_t kCurveValues = 4;
inline constexpr std::int32_t kBodyValues = 4;

// Whether a key holds one number (a real or a whole number).
bool isNumeric(const StudyKey& key);

// One value as a file holds it: a text, a real, an integer or a list of reals.
using Value = std::variant<std::string, double, std::int32_t, std::vector<double>>;

// Reads a value typed by the user for a key. Returns an empty text and sets
// `value` on success, otherwise the reason it is refused.
std::string parseValue(const StudyKey& key, std::string_view text, Value& value);

// A text in single quotes, as the study's messages show what was typed.
std::string quotedText(std::string_view text);

// The value as the files and the study table show it: numbers as the shortest
// text that reads back as the same double, lists blank-separated.
std::string displayValue(const Value& value);

}  // namespace hdfe::study
