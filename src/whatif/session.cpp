/*
 * Writes the JSON answers of the what-if evaluation and opens the carried vehicle. openVehicle
 * turns the carried texts into in-memory input files and reads the base from them.
 * evaluateChangesJson parses the page's KEY=VALUE lines, picks the gear schedules for the varied
 * keys, evaluates the variant against that base, and writes its figures, limits, stop and
 * per-second traces. vehicleJson writes the base's key values and the cycles' target speeds. All
 * output passes through appendJsonString and appendNumber, so strings are fit for a script element
 * and numbers read back as the same doubles.
 */
#include "whatif/session.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/failure.h"
#include "base/fields.h"
#include "base/numbers.h"
#include "base/shift_jis.h"
#include "sim/cycles.h"
#include "study/columns.h"
#include "study/evaluate.h"
#include "study/keys.h"

namespace hdfe::whatif {

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '<') {
      out += "\\u003c";  // no </script> can end a page's element early
    } else if (byte < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

namespace {

// A number as the shortest text that reads back as the same double (JSON
// readers round correctly); null where there is none (NaN). An infinity (a
// limit the vehicle never reaches) is a number too large for a double,
// which a JSON reader takes as the infinity of its sign.
void appendNumber(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "null";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "1e999" : "-1e999";
    return;
  }
  // writeShortest fills the buffer and returns the number of characters it wrote.
  char text[kShortestRoom];
  out.append(text, writeShortest(text, value));
}

// Writes values[1] through values[last] with a fixed number of decimals; index 0 is skipped, and
// last = 0 gives [].
void appendFixedList(std::string& out, const std::vector<double>& values, std::int32_t last,
                     int decimals) {
  out += '[';
  for (std::int32_t t = 1; t <= last; ++t) {
    if (t > 1) out += ',';
    char text[64];
    const char* end =
        writeFixed(text, text + sizeof text, values[static_cast<std::size_t>(t)], decimals);
    out.append(text, static_cast<std::size_t>((end != nullptr ? end : text) - text));
  }
  out += ']';
}

// The seconds of a cycle's trace that hold what the solver made of them.
std::int32_t tracedSeconds(const CycleEvaluation& cycle, const ModeTrace& trace,
                           const std::optional<RunStop>& stop) {
  // A cycle that was not simulated, or whose trace is empty, contributes no seconds.
  if (!cycle.simulated || trace.Vreal.empty()) return 0;
  // A stop in this cycle cuts the trace just before the failing second, so a stop at second 120
  // keeps 119; a TorqueAboveFullLoad stop, or a stop in the other cycle, leaves the full cycle
  // length.
  if (stop && stop->cycle == cycle.id && stop->kind != StopKind::TorqueAboveFullLoad) {
    return stop->second > 0 ? stop->second - 1 : 0;
  }
  return cycle.cycle.Seconds;
}

// The trace of a cycle as far as the solver made it.
void appendTrace(std::string& out, const CycleEvaluation& cycle,
                 const std::optional<RunStop>& stop) {
  const ModeTrace& trace = cycle.trace;
  const std::int32_t last = tracedSeconds(cycle, trace, stop);
  out += "{\"seconds\":" + std::to_string(last) + ",\"speed\":";
  appendFixedList(out, trace.Vreal, last, 2);
  out += ",\"engine_speed\":";
  appendFixedList(out, trace.Ne, last, 1);
  out += ",\"gear\":[";
  for (std::int32_t t = 1; t <= last; ++t) {
    if (t > 1) out += ',';
    out += std::to_string(trace.Shift[static_cast<std::size_t>(t)]);
  }
  out += "]}";
}

void appendColumns(std::string& out, const study::VariantResult& result, bool limits) {
  out += '{';
  bool first = true;
  for (const study::ResultColumn& column : study::resultColumns()) {
    // With limits true only the columns that have a limit pass, and with false only the others, so
    // each column appears in exactly one of the two objects.
    if ((column.limit != nullptr) != limits) continue;
    if (!first) out += ',';
    first = false;
    appendJsonString(out, column.name);
    out += ':';
    appendNumber(out, column.value(result));
  }
  out += '}';
}

// The parse result: the sorted changes and their keys, or a non-empty refusal, in which case the
// variant is not evaluated.
struct ParsedChanges {
  study::Assignment changes;
  std::vector<const study::StudyKey*> keys;
  std::string refused;
};

// `KEY=VALUE` lines read as the study reads a --vary value.
ParsedChanges parseChanges(std::string_view text) {
  ParsedChanges parsed;
  // Lines are split on '\n', a trailing '\r' is dropped and blank lines are skipped, so CRLF text
  // and a final newline parse the same way.
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    const std::string_view name = line.substr(0, std::min(equals, line.size()));
    const study::StudyKey* key = study::findKey(name);
    // The first bad line ends the parse; changes may already hold earlier lines, but keys stays
    // empty.
    if (equals == std::string_view::npos || key == nullptr) {
      parsed.refused = "'" + messageToUtf8(line) + "' is no KEY=VALUE of a study key";
      return parsed;
    }
    study::Value value;
    if (const std::string problem = study::parseValue(*key, line.substr(equals + 1), value);
        !problem.empty()) {
      parsed.refused = std::string(key->name) + ": " + messageToUtf8(problem);
      return parsed;
    }
    // The study's plan holds its changes in key order, one value a key.
    std::erase_if(parsed.changes, [&](const auto& change) { return change.first == key; });
    // After the erase, a repeated key keeps only its last line's value: kf1=1 followed by kf1=2
    // leaves kf1=2.
    parsed.changes.emplace_back(key, std::move(value));
  }
  // Sorted by the keys' pointers; keys then lists the varied keys in that same order.
  std::sort(parsed.changes.begin(), parsed.changes.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& change : parsed.changes) parsed.keys.push_back(change.first);
  return parsed;
}

void appendStop(std::string& out, const study::VariantResult& result,
                const std::optional<RunStop>& stop) {
  // A complete run answers null; otherwise the answer holds the message, plus cycle, kind and
  // second when a RunStop was recorded.
  if (result.complete) {
    out += "null";
    return;
  }
  out += "{\"message\":";
  appendJsonString(out, result.message);
  if (stop) {
    out += ",\"cycle\":";
    appendJsonString(out, cycleName(stop->cycle));
    out += ",\"kind\":";
    appendJsonString(out, stopKindText(stop->kind));
    out += ",\"second\":" + std::to_string(stop->second);
  }
  out += '}';
}

}  // namespace

study::BaseFiles openVehicle(const CarriedVehicle& vehicle) {
  InputFiles carried;
  // Copies each carried text into the InputFiles that readBaseFiles receives together with the
  // specification's name.
  for (const auto& [name, text] : vehicle.texts) carried.texts.emplace(name, text);
  return study::readBaseFiles(vehicle.specName, &carried);
}

std::string evaluateChangesJson(const study::BaseFiles& base, std::string_view changes) {
  const ParsedChanges parsed = parseChanges(changes);
  study::VariantResult result;
  Evaluation kept;
  LoadedVehicle vehicle;
  // The schedules are chosen from the varied keys even when the changes were refused, so the
  // "schedules" field is written in every answer.
  const study::ScheduleSource schedules = study::defaultSchedules(parsed.keys).source;
  if (parsed.refused.empty()) {
    // vehicle and kept are filled by the evaluation; kept supplies the stop and both cycles'
    // traces written below.
    result = study::evaluateVariantChanges(base, parsed.changes, schedules, nullptr, vehicle, kept);
  } else {
    result.message = parsed.refused;
  }
  std::string out = "{\"figures\":";
  appendColumns(out, result, false);
  out += ",\"limits\":";
  appendColumns(out, result, true);
  out += ",\"stop\":";
  appendStop(out, result, kept.stop);
  out += ",\"schedules\":";
  out += schedules == study::ScheduleSource::Made ? "\"made\"" : "\"files\"";
  // A load key's figures are no certification figures.
  out += ",\"certification\":";
  out += study::certificationLoads(parsed.changes) ? "true" : "false";
  out += ",\"traces\":{\"urban\":";
  appendTrace(out, kept.urban, kept.stop);
  out += ",\"highway\":";
  appendTrace(out, kept.highway, kept.stop);
  out += "}}";
  return out;
}

std::string vehicleJson(const study::BaseFiles& base) {
  std::vector<const study::StudyKey*> keys;
  // Asks for every study key at once; valuesUsed answers with one optional per key, in the same
  // order.
  for (const study::StudyKey& key : study::studyKeys()) keys.push_back(&key);
  const auto used = study::valuesUsed(base, keys, {});
  std::string out = "{\"values\":{";
  bool first = true;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    // Keys for which the base holds no value are left out of "values".
    if (!used[k]) continue;
    if (!first) out += ',';
    first = false;
    appendJsonString(out, keys[k]->name);
    out += ':';
    appendJsonString(out, messageToUtf8(study::displayValue(*used[k])));
  }
  out += "},\"targets\":{";
  // Urban is written first, a comma goes before any cycle not named URBAN, and each cycle's
  // targets run from second 1 to its last second.
  for (const DriveCycle& cycle : {urbanCycle(), highwayCycle()}) {
    if (cycle.Name != "URBAN") out += ',';
    out += cycle.Name == "URBAN" ? "\"urban\":[" : "\"highway\":[";
    for (std::int32_t t = 1; t <= cycle.Seconds; ++t) {
      if (t > 1) out += ',';
      appendNumber(out, cycle.Vtarget[static_cast<std::size_t>(t)]);
    }
    out += ']';
  }
  out += "}}";
  return out;
}

}  // namespace hdfe::whatif
