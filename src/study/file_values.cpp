#include "study/file_values.h"

#include <cassert>
#include <cstdint>
#include <iterator>
#include <memory>
#include <sstream>
#include <string_view>

#include "base/failure.h"
#include "input/freeformat.h"
#include "input/reader_support.h"

namespace hdfe::study {
namespace {

// The kind of each slot of a file, from the key table.
KeyKind kindOf(KeyFile file, std::int32_t slot) {
  for (const StudyKey& key : studyKeys()) {
    if (key.file == file && key.slot == slot) return key.kind;
  }
  assert(false && "every slot of a file has a key");
  return KeyKind::Text;
}

std::int32_t valueCount(KeyFile file) {
  switch (file) {
    case KeyFile::Specification:
      return kSpecificationValues;
    case KeyFile::Engine:
      return kEngineValues;
    case KeyFile::Transmission:
      return kTransmissionValues;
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

bool readValue(std::istream& in, KeyKind kind, Value& value) {
  switch (kind) {
    case KeyKind::Text: {
      std::string text;
      if (!readOne(in, &text)) return false;
      value = std::move(text);
      return true;
    }
    case KeyKind::Real: {
      double real = 0.0;
      if (!readOne(in, &real)) return false;
      value = real;
      return true;
    }
    case KeyKind::Integer: {
      std::int32_t integer = 0;
      if (!readOne(in, &integer)) return false;
      value = integer;
      return true;
    }
    case KeyKind::RealList: {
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

// The file's bytes as its reader sees them; false when it cannot be read.
bool readText(const std::string& name, std::string& text, InputKind kind = InputKind::Values) {
  const std::unique_ptr<std::istream> in = openInput(name, InputFiles{}, kind);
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

FileValues readFromDisk(KeyFile file, const std::string& name, bool& ok) {
  std::string text;
  ok = readText(name, text);
  return ok ? readValuesOf(file, text, ok) : FileValues{};
}

// Reads one of the base's files into `held` and its values; throws when it
// cannot be read.
FileValues holdValues(KeyFile file, const std::string& name, InputFiles& held) {
  std::string text;
  bool ok = readText(name, text);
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
  if (readText(name, text, kind)) held.texts.insert_or_assign(name, std::move(text));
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

// The engine or transmission file named by the variant's specification, with
// the variant's changes, when it has any.
void addNamedFile(KeyFile file, const std::string& baseName, const FileValues& baseValues,
                  const std::string& name, const Assignment& changes, InputFiles& texts) {
  if (!changesFile(file, changes)) return;
  bool ok = true;
  FileValues values = name == baseName ? baseValues : readFromDisk(file, name, ok);
  if (!ok) return;  // its reader reports the file
  applyChanges(file, changes, values);
  texts.texts[name] = renderFile(file, values);
}

const std::string& engineFileName(const FileValues& spec) {
  return std::get<std::string>(spec[static_cast<std::size_t>(findKey("engine_file")->slot)]);
}

const std::string& transmissionFileName(const FileValues& spec) {
  return std::get<std::string>(spec[static_cast<std::size_t>(findKey("transmission_file")->slot)]);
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

BaseFiles readBaseFiles(const std::string& specName) {
  BaseFiles base;
  base.specName = specName;
  base.spec = holdValues(KeyFile::Specification, specName, base.held);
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
  return base;
}

InputFiles variantFiles(const BaseFiles& base, const Assignment& changes) {
  InputFiles texts;
  texts.common = &base.held;
  FileValues spec = base.spec;
  if (applyChanges(KeyFile::Specification, changes, spec)) {
    texts.texts[base.specName] = renderFile(KeyFile::Specification, spec);
  }
  addNamedFile(KeyFile::Engine, base.engineName, base.engine, engineFileName(spec), changes, texts);
  addNamedFile(KeyFile::Transmission, base.transmissionName, base.transmission,
               transmissionFileName(spec), changes, texts);
  return texts;
}

}  // namespace hdfe::study
