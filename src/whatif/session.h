#pragma once
// The evaluation behind the what-if page: the vehicle's files as the page
// carries them, read once, and one variant at a time evaluated exactly as
// hdfe-study evaluates the row that makes the same changes, with the gear
// schedules the study chooses for those keys. The same code runs natively
// (the tests) and in the browser (compiled to WebAssembly); its answer is
// one JSON text whose numbers read back as the very doubles.

#include <map>
#include <string>
#include <string_view>

#include "study/file_values.h"

namespace hdfe::whatif {

// The vehicle as the page carries it: its specification file's name and the
// bytes of every file the vehicle reads, by the names its files use.
struct CarriedVehicle {
  std::string specName;
  std::map<std::string, std::string, std::less<>> texts;
};

// Reads the carried files once, as the study reads the base vehicle's (no
// disk: a name the page does not carry is a file that cannot be read).
// Throws FatalStop naming the file when one of them cannot be read.
study::BaseFiles openVehicle(const CarriedVehicle& vehicle);

// Evaluates the variant of `changes`, one `KEY=VALUE` a line (the values as
// the study's --vary and variants table take them; the keys given are the
// varied keys, whether or not a value equals the base's), and answers
//   {"figures": {COLUMN: number|null, ...}, "limits": {...} (an infinity as
//    1e999, which JSON readers take as one),
//    "stop": null | {"message", "cycle", "kind", "second"},
//    "schedules": "made"|"files", "traces": {"urban": {...}, "highway": {...}}}
// under the study table's column names. A refused change is a stop whose
// message names it. The traces hold per second, up to a stop, the speed
// (km/h, two decimals), the engine speed (rpm, one decimal) and the gear.
std::string evaluateChangesJson(const study::BaseFiles& base, std::string_view changes);

// `text` as a JSON string, quotes included: control bytes as \u00XX and '<'
// as \u003c, so the text may stand inside a page's script element.
void appendJsonString(std::string& out, std::string_view text);

// The base vehicle's values of the study keys (as the study table shows
// them) and the cycles' target speeds, as JSON: {"values": {KEY: text},
// "targets": {"urban": [...], "highway": [...]}}.
std::string vehicleJson(const study::BaseFiles& base);

}  // namespace hdfe::whatif
