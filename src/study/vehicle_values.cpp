/*
 * Gathers a vehicle's input values as display text, keyed by study key, and compares two such
 * lists. The specification file is read first, by the name given on the command line. The engine
 * and transmission files are then read by the names the specification holds. Each file adds its
 * keys' values in the order studyKeys gives, and differingValues walks that same order over two
 * gathered lists.
 */
#include "study/vehicle_values.h"

#include <iterator>
#include <memory>
#include <variant>

#include "input/reader_support.h"
#include "study/file_values.h"

namespace hdfe::study {
namespace {

// Gives false both when the file cannot be opened and when its values do not read; the stream is
// closed when the unique_ptr goes out of scope.
bool readValues(KeyFile file, const std::string& name, const InputFiles& files, NamedIn namedIn,
                FileValues& values) {
  const std::unique_ptr<std::istream> in = openInput(name, files, InputKind::Values, namedIn);
  return in != nullptr && readFileValues(file, *in, values);
}

// Only the keys belonging to `file` are added, taken from the slot each key names in `values`.
void addValues(KeyFile file, const FileValues& values, std::vector<KeyedValue>& out) {
  for (const StudyKey& key : studyKeys()) {
    if (key.file != file) continue;
    out.push_back(
        {std::string(key.name), displayValue(values[static_cast<std::size_t>(key.slot)])});
  }
}

// The key must exist and its slot must hold a string; otherwise std::get throws
// std::bad_variant_access.
const std::string& nameAt(const FileValues& values, std::string_view key) {
  return std::get<std::string>(values[static_cast<std::size_t>(findKey(key)->slot)]);
}

}  // namespace

std::vector<KeyedValue> keyedValues(const std::string& specName, const InputFiles& files) {
  std::vector<KeyedValue> out;
  FileValues spec;
  // Without a readable specification there are no file names to follow, so nothing at all is
  // returned.
  if (!readValues(KeyFile::Specification, specName, files, NamedIn::CommandLine, spec)) return out;
  addValues(KeyFile::Specification, spec, out);
  FileValues engine;
  // The engine and transmission files are read independently: one that fails leaves out only its
  // own values.
  if (readValues(KeyFile::Engine, nameAt(spec, "engine_file"), files, NamedIn::InputFile, engine)) {
    addValues(KeyFile::Engine, engine, out);
  }
  FileValues transmission;
  if (readValues(KeyFile::Transmission, nameAt(spec, "transmission_file"), files,
                 NamedIn::InputFile, transmission)) {
    addValues(KeyFile::Transmission, transmission, out);
  }
  return out;
}

std::vector<ValueDifference> differingValues(const std::vector<KeyedValue>& a,
                                             const std::vector<KeyedValue>& b) {
  std::vector<ValueDifference> differences;
  // Each key is looked up in both lists by a linear search. A key in only one list gives an empty
  // string on the other side, e.g. final_ratio "4.1" in a and absent in b gives {"final_ratio",
  // "4.1", ""}.
  for (const StudyKey& key : studyKeys()) {
    const auto find = [&](const std::vector<KeyedValue>& values) -> const std::string* {
      for (const KeyedValue& v : values) {
        if (v.key == key.name) return &v.value;
      }
      return nullptr;
    };
    const std::string* x = find(a);
    const std::string* y = find(b);
    if (x == nullptr && y == nullptr) continue;
    if (x != nullptr && y != nullptr && *x == *y) continue;
    differences.push_back({std::string(key.name), x ? *x : std::string(), y ? *y : std::string()});
  }
  return differences;
}

}  // namespace hdfe::study
