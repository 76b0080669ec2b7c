#include "study/file_values.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string_view>

#include "base/failure.h"
#include "input/category_table.h"
#include "input/file_names.h"
#include "input/freeformat.h"
#include "input/reader_support.h"
#include "input/readers.h"
#include "study/curve_files.h"

namespace hdfe::study {
namespace {

// The kind of each slot of a file, from the key table.
ValueKind kindOf(KeyFile file, std::int32_t slot) {
  for (const StudyKey& key : studyKeys()) {
    if (key.file == file && key.slot == slot) return key.kind;
  }
  assert(false && "every slot of a file has a key");
  return ValueKind::Text;
}

std::int32_t valueCount(KeyFile file) {
  switch (file) {
    case KeyFile::Specification:
      return kSpecificationValues;
    case KeyFile::Engine:
      return kEngineValues;
    case KeyFile::Transmission:
      return kTransmissionValues;
    case KeyFile::Curves:
      return kCurveValues;
    case KeyFile::Body:
      return kBodyValues;
  }
  return 0;
}

bool readOne(std::istream& in, FreeItem item) { return readFree(in, {item}) == ReadStatus::Ok; }

// A count, then that many ratios one a read, as the transmission reader does.
bool readRatioList(std::istream& in, std::vector<double>& list) {
  std::int32_t count = 0;
  if (!readOne(in, &count) || count < 0) return false;
  for (std::int32_t k = 0; k < count; ++k) {
    double ratio = 0.0;
    if (!readOne(in, &ratio)) return false;
    list.push_back(ratio);
  }
  return true;
}

bool readValue(std::istream& in, ValueKind kind, Value& value) {
  switch (kind) {
    case ValueKind::Text: {
      std::string text;
      if (!readOne(in, &text)) return false;
      value = std::move(text);
      return true;
    }
    case ValueKind::Real: {
      double real = 0.0;
      if (!readOne(in, &real)) return false;
      value = real;
      return true;
    }
    case ValueKind::Integer: {
      std::int32_t integer = 0;
      if (!readOne(in, &integer)) return false;
      value = integer;
      return true;
    }
    case ValueKind::RealList: {
      std::vector<double> list;
      if (!readRatioList(in, list)) return false;
      value = std::move(list);
      return true;
    }
  }
  return false;
}

// A text item needs quotes when a blank, separator, quote mark or repeat
// asterisk would otherwise split it or change its meaning; a quote mark
// inside is doubled.
std::string renderText(const std::string& text) {
  if (!text.empty() && text.find_first_of(" \t,/'\"*") == std::string::npos) return text;
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

void renderValue(std::string& out, const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    out += renderText(*text);
    out += '\n';
  } else if (const auto* list = std::get_if<std::vector<double>>(&value)) {
    out += std::to_string(list->size());
    out += '\n';
    for (const double ratio : *list) out += displayValue(ratio) + '\n';
  } else {
    out += displayValue(value);
    out += '\n';
  }
}

// The file's bytes as its reader sees them, a name written inside a file taken
// in the folder of `where`; false when it cannot be read.
bool readText(const std::string& name, const InputFiles& where, std::string& text,
              InputKind kind = InputKind::Values, NamedIn namedIn = NamedIn::InputFile) {
  InputFiles disk;
  disk.folder = folderOf(where);
  disk.common = &where;  // a text held there stands for its file
  const std::unique_ptr<std::istream> in = openInput(name, disk, kind, namedIn);
  if (in == nullptr) return false;
  text.assign(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>());
  return !in->bad();
}

FileValues readValuesOf(KeyFile file, const std::string& text, bool& ok) {
  FileValues values;
  std::istringstream in(text);
  ok = readFileValues(file, in, values);
  return values;
}

FileValues readFromDisk(KeyFile file, const std::string& name, const InputFiles& where, bool& ok) {
  std::string text;
  ok = readText(name, where, text);
  return ok ? readValuesOf(file, text, ok) : FileValues{};
}

// Reads one of the base's files into `held` and its values; throws when it
// cannot be read.
FileValues holdValues(KeyFile file, const std::string& name, InputFiles& held,
                      NamedIn namedIn = NamedIn::InputFile) {
  std::string text;
  bool ok = readText(name, held, text, InputKind::Values, namedIn);
  FileValues values = ok ? readValuesOf(file, text, ok) : FileValues{};
  if (!ok) throw FatalStop(Channel::Err, {"cannot read the values of " + name});
  held.texts.insert_or_assign(name, std::move(text));
  return values;
}

// Holds a file the base names for its reader; one that cannot be read is left
// to the reader, which reports it for each variant.
void holdNamed(const FileValues& values, std::string_view key, InputKind kind, InputFiles& held) {
  const auto& name = std::get<std::string>(values[static_cast<std::size_t>(findKey(key)->slot)]);
  std::string text;
  if (readText(name, held, text, kind)) held.texts.insert_or_assign(name, std::move(text));
}

// Applies the changes that belong to `file`; false when there are none.
bool applyChanges(KeyFile file, const Assignment& changes, FileValues& values) {
  bool changed = false;
  for (const auto& [key, value] : changes) {
    if (key->file != file) continue;
    values[static_cast<std::size_t>(key->slot)] = value;
    changed = true;
  }
  return changed;
}

bool changesFile(KeyFile file, const Assignment& changes) {
  for (const auto& change : changes) {
    if (change.first->file == file) return true;
  }
  return false;
}

const std::string& textAt(const FileValues& values, std::string_view key) {
  return std::get<std::string>(values[static_cast<std::size_t>(findKey(key)->slot)]);
}

const std::string& engineFileName(const FileValues& spec) { return textAt(spec, "engine_file"); }

const std::string& transmissionFileName(const FileValues& spec) {
  return textAt(spec, "transmission_file");
}

// The values of the engine or transmission file the variant's specification
// names, with the variant's changes; false when that file cannot be read.
bool namedFileValues(KeyFile file, const std::string& baseName, const FileValues& baseValues,
                     const std::string& name, const Assignment& changes, const InputFiles& where,
                     FileValues& values) {
  bool ok = true;
  values = name == baseName ? baseValues : readFromDisk(file, name, where, ok);
  if (ok) applyChanges(file, changes, values);
  return ok;
}

// The engine or transmission file named by the variant's specification, with
// the variant's changes, when it has any.
void addNamedFile(KeyFile file, const std::string& baseName, const FileValues& baseValues,
                  const std::string& name, const Assignment& changes, InputFiles& texts) {
  if (!changesFile(file, changes)) return;
  FileValues values;
  if (!namedFileValues(file, baseName, baseValues, name, changes, texts, values)) {
    return;  // its reader reports the file
  }
  texts.texts[name] = renderFile(file, values);
}

const Value* changeOf(const Assignment& changes, std::string_view key) {
  for (const auto& [changed, value] : changes) {
    if (changed->name == key) return &value;
  }
  return nullptr;
}

// A scale factor of the variant, 1 when it keeps the file as it is.
double scaleOf(const Assignment& changes, std::string_view key) {
  const Value* value = changeOf(changes, key);
  return value == nullptr ? 1.0 : std::get<double>(*value);
}

[[noreturn]] void twoScales(std::string_view first, std::string_view second,
                            const std::string& name) {
  throw FatalStop(Channel::Err, {std::string(first) + " and " + std::string(second) +
                                 " would change the one file " + name + " in two ways"});
}

// Whether a file the variant reads other than its fuel map has the map's name
// `fuelMap`.
bool namedTwice(const std::string& fuelMap, const FileValues& spec, const FileValues& engine,
                const BaseFiles& base) {
  const std::string* others[] = {&base.specName,
                                 &engineFileName(spec),
                                 &transmissionFileName(spec),
                                 &textAt(spec, "urban_schedule"),
                                 &textAt(spec, "highway_schedule"),
                                 &textAt(spec, "shift_parameter_file"),
                                 &textAt(engine, "full_load_file"),
                                 &textAt(engine, "motoring_file")};
  return std::any_of(std::begin(others), std::end(others),
                     [&](const std::string* name) { return trimTrailingBlanks(*name) == fuelMap; });
}

// The fuel map and torque curve files of the variant's engine, rendered again
// where a curve key changes them. A file that does not read is left to its
// reader.
void addCurveFiles(const FileValues& spec, const FileValues& engine, const Assignment& changes,
                   const BaseFiles& base, ChangedMaps maps, InputFiles& texts) {
  const InputFiles& held = base.held;
  if (!changesFile(KeyFile::Curves, changes)) return;
  const std::string fuelMap = trimTrailingBlanks(textAt(engine, "fuel_map_file"));
  const std::string fullLoad = trimTrailingBlanks(textAt(engine, "full_load_file"));
  const std::string motoring = trimTrailingBlanks(textAt(engine, "motoring_file"));
  const double fullScale = scaleOf(changes, "full_load_scale");
  const double motoringScale = scaleOf(changes, "motoring_scale");
  const bool mapChanged =
      changeOf(changes, "fuel_map_scale") != nullptr || changeOf(changes, "idle_fuel") != nullptr;
  if (fullLoad == motoring && !(fullScale == motoringScale)) {
    twoScales("full_load_scale", "motoring_scale", fullLoad);
  }
  if (mapChanged && (fuelMap == fullLoad || fuelMap == motoring)) {
    twoScales("the fuel map's changes", "the torque curves", fuelMap);
  }
  InputFiles sources;
  sources.common = &held;
  try {
    if (mapChanged) {
      FuelMap map;
      READFMAP(fuelMap, map, sources);
      if (const Value* idle = changeOf(changes, "idle_fuel"))
        map.IdleFuel = std::get<double>(*idle);
      scaleFuelRates(map, scaleOf(changes, "fuel_map_scale"));
      // The text reads back as this very map where the reader takes every
      // rate; a rate it refuses is left for it to report. Given as read, the
      // map needs no text unless another of the variant's files has its name.
      const bool asRead = readsBackAsRendered(map);
      if (!asRead || maps == ChangedMaps::WithTexts || namedTwice(fuelMap, spec, engine, base)) {
        texts.texts[fuelMap] = renderFuelMap(map);
      }
      if (asRead) texts.fuelMaps[fuelMap] = std::move(map);
    }
    const std::pair<const std::string*, double> curves[] = {{&fullLoad, fullScale},
                                                            {&motoring, motoringScale}};
    for (const auto& [name, scale] : curves) {
      if (scale == 1.0 || texts.texts.contains(*name)) continue;
      TorqueCurve curve;
      READTORQUE(*name, curve, sources);
      scaleTorques(curve, scale);
      texts.texts[*name] = renderTorqueCurve(curve);
    }
  } catch (const FatalStop&) {
    // Its reader reports the file when the variant is loaded.
  }
}

// The idle fuel rate of a fuel map file; NaN when it does not read.
double idleFuelOf(const std::string& name, const InputFiles& held) {
  InputFiles sources;
  sources.common = &held;
  FuelMap map;
  try {
    READFMAP(trimTrailingBlanks(name), map, sources);
  } catch (const FatalStop&) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return map.IdleFuel;
}

// Reads the base's fuel map once: kept when the study holds its text, and
// gives its idle fuel rate (NaN when it does not read).
double readHeldMap(const std::string& fileName, BaseFiles& base) {
  const std::string name = trimTrailingBlanks(fileName);
  InputFiles sources;
  sources.common = &base.held;
  FuelMap map;
  try {
    READFMAP(name, map, sources);
  } catch (const FatalStop&) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const double idle = map.IdleFuel;
  if (base.held.texts.contains(name)) base.held.fuelMaps.emplace(name, std::move(map));
  return idle;
}

// Reads a torque curve the study holds the text of once, for every variant
// that keeps it; one that does not read is left to its reader.
void holdCurve(const std::string& fileName, InputFiles& held) {
  const std::string name = trimTrailingBlanks(fileName);
  if (!held.texts.contains(name) || held.torqueCurves.contains(name)) return;
  TorqueCurve curve;
  try {
    READTORQUE(name, curve, held);
  } catch (const FatalStop&) {
    return;
  }
  held.torqueCurves.emplace(name, std::move(curve));
}

}  // namespace

bool readFileValues(KeyFile file, std::istream& in, FileValues& values) {
  const std::int32_t count = valueCount(file);
  values.assign(static_cast<std::size_t>(count), Value{});
  for (std::int32_t slot = 0; slot < count; ++slot) {
    if (!readValue(in, kindOf(file, slot), values[static_cast<std::size_t>(slot)])) return false;
  }
  return true;
}

std::string renderFile(KeyFile file, const FileValues& values) {
  assert(values.size() == static_cast<std::size_t>(valueCount(file)));
  (void)file;
  std::string text;
  for (const Value& value : values) renderValue(text, value);
  return text;
}

BaseFiles readBaseFiles(const std::string& specName, const InputFiles* source) {
  BaseFiles base;
  base.specName = specName;
  // Names inside the vehicle's files are taken in its specification file's
  // folder, or as `source` gives them.
  base.held = source != nullptr ? *source : filesBeside(specName);
  base.spec = holdValues(KeyFile::Specification, specName, base.held, NamedIn::CommandLine);
  base.engineName = engineFileName(base.spec);
  base.transmissionName = transmissionFileName(base.spec);
  base.engine = holdValues(KeyFile::Engine, base.engineName, base.held);
  base.transmission = holdValues(KeyFile::Transmission, base.transmissionName, base.held);
  holdNamed(base.spec, "urban_schedule", InputKind::GearSchedule, base.held);
  holdNamed(base.spec, "highway_schedule", InputKind::GearSchedule, base.held);
  holdNamed(base.spec, "shift_parameter_file", InputKind::Values, base.held);
  holdNamed(base.engine, "fuel_map_file", InputKind::FuelMap, base.held);
  holdNamed(base.engine, "full_load_file", InputKind::TorqueCurve, base.held);
  holdNamed(base.engine, "motoring_file", InputKind::TorqueCurve, base.held);
  holdCurve(textAt(base.engine, "full_load_file"), base.held);
  holdCurve(textAt(base.engine, "motoring_file"), base.held);
  base.curves = {1.0, 1.0, 1.0, readHeldMap(textAt(base.engine, "fuel_map_file"), base)};
  return base;
}

namespace {

// The load keys' values, for the loader to set instead of the category's.
std::optional<BodyOverride> bodyOf(const Assignment& changes) {
  if (!changesFile(KeyFile::Body, changes)) return std::nullopt;
  BodyOverride body;
  for (const auto& [key, value] : changes) {
    if (key->file != KeyFile::Body) continue;
    if (key->name == "curb_weight") body.Wcurb = std::get<double>(value);
    if (key->name == "payload") body.Wpayload = std::get<double>(value);
    if (key->name == "riders") body.Crew = std::get<std::int32_t>(value);
    if (key->name == "load_factor") body.LoadFactor = std::get<double>(value);
  }
  return body;
}

// A load key's value where the variant keeps the category's: the table's
// row of the variant's category; none for a code the table lacks.
}  // namespace

std::optional<Value> categoryLoad(const FileValues& spec, std::string_view key) {
  std::string code = textAt(spec, "category");
  code = trimTrailingBlanks(code);
  for (char& c : code) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  for (const CategoryRow& row : kCategories) {
    if (row.code != code) continue;
    if (key == "curb_weight") return Value(row.Wcurb);
    if (key == "payload") return Value(row.Wpayload);
    if (key == "riders") return Value(static_cast<std::int32_t>(row.Crew));
    return Value(row.LoadFactor);
  }
  return std::nullopt;
}

bool certificationLoads(const Assignment& changes) { return !changesFile(KeyFile::Body, changes); }

std::string loadKeysNote(const std::vector<const StudyKey*>& keys) {
  std::string names;
  for (const StudyKey* key : keys) {
    if (key->file == KeyFile::Body) names += (names.empty() ? "" : ", ") + std::string(key->name);
  }
  if (names.empty()) return names;
  return names + " set" + (names.find(',') == std::string::npos ? "s" : "") +
         " the load instead of the category's: a row that changes a load gives no "
         "certification figures (the column certification says which)";
}

InputFiles variantFiles(const BaseFiles& base, const Assignment& changes, ChangedMaps maps) {
  InputFiles texts;
  texts.common = &base.held;
  texts.body = bodyOf(changes);
  FileValues spec = base.spec;
  if (applyChanges(KeyFile::Specification, changes, spec)) {
    texts.texts[base.specName] = renderFile(KeyFile::Specification, spec);
  }
  addNamedFile(KeyFile::Engine, base.engineName, base.engine, engineFileName(spec), changes, texts);
  addNamedFile(KeyFile::Transmission, base.transmissionName, base.transmission,
               transmissionFileName(spec), changes, texts);
  FileValues engine;
  if (changesFile(KeyFile::Curves, changes) &&
      namedFileValues(KeyFile::Engine, base.engineName, base.engine, engineFileName(spec), changes,
                      texts, engine)) {
    addCurveFiles(spec, engine, changes, base, maps, texts);
  }
  return texts;
}

std::vector<std::optional<Value>> valuesUsed(const BaseFiles& base,
                                             const std::vector<const StudyKey*>& keys,
                                             const Assignment& changes) {
  FileValues spec = base.spec;
  applyChanges(KeyFile::Specification, changes, spec);
  std::optional<FileValues> engine;
  std::optional<FileValues> transmission;
  std::vector<std::optional<Value>> used;
  for (const StudyKey* key : keys) {
    const auto slot = static_cast<std::size_t>(key->slot);
    if (const Value* changed = changeOf(changes, key->name)) {
      used.emplace_back(*changed);
    } else if (key->file == KeyFile::Specification) {
      used.emplace_back(spec[slot]);
    } else if (key->file == KeyFile::Body) {
      used.push_back(categoryLoad(spec, key->name));
    } else if (key->file == KeyFile::Transmission) {
      if (!transmission) {
        transmission.emplace();
        if (!namedFileValues(KeyFile::Transmission, base.transmissionName, base.transmission,
                             transmissionFileName(spec), changes, base.held, *transmission)) {
          transmission->clear();
        }
      }
      used.emplace_back(transmission->empty() ? std::nullopt
                                              : std::optional((*transmission)[slot]));
    } else {
      if (!engine) {
        engine.emplace();
        if (!namedFileValues(KeyFile::Engine, base.engineName, base.engine, engineFileName(spec),
                             changes, base.held, *engine)) {
          engine->clear();
        }
      }
      if (key->file == KeyFile::Engine) {
        used.emplace_back(engine->empty() ? std::nullopt : std::optional((*engine)[slot]));
      } else if (key->name != "idle_fuel") {
        used.emplace_back(base.curves[slot]);
      } else if (engine->empty()) {
        used.emplace_back();
      } else {
        const std::string& map = textAt(*engine, "fuel_map_file");
        used.emplace_back(map == textAt(base.engine, "fuel_map_file")
                              ? base.curves[slot]
                              : Value(idleFuelOf(map, base.held)));
      }
    }
  }
  return used;
}

}  // namespace hdfe::study
