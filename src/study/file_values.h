#pragma once
// The values of the three files a study key can change (specification,
// engine, transmission), read as the readers read them and written back as a
// file the readers take to the same values.

#include <istream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "input/input_files.h"
#include "input/records.h"
#include "study/keys.h"

namespace hdfe::study {

// The values of one file by slot (see StudyKey::slot).
using FileValues = std::vector<Value>;

// Reads the values of a file of the given kind with the free-format reads of
// its reader. False when a read fails or the file ends early: the reader then
// reports the file itself.
bool readFileValues(KeyFile file, std::istream& in, FileValues& values);

// The file's text: one value a line (a transmission's ratios each on its own
// line after their count), texts quoted where the read needs it, numbers as
// the shortest text that reads back as the same double.
std::string renderFile(KeyFile file, const FileValues& values);

// The changed values of one variant, in key order of the study.
using Assignment = std::vector<std::pair<const StudyKey*, Value>>;

// The base vehicle's own specification, engine and transmission values, and
// the texts of every file the base vehicle reads, read once when the study
// starts: every variant reads these texts, not the disk.
struct BaseFiles {
  std::string specName;
  FileValues spec;
  std::string engineName;
  FileValues engine;
  std::string transmissionName;
  FileValues transmission;
  // The curve keys' base values: every scale 1, the fuel map's idle fuel.
  FileValues curves;
  // With the fuel map and the torque curves of the base's engine as their
  // readers read them: a variant that keeps one, or scales the map, starts
  // from it rather than reading the same text again.
  InputFiles held;
};

// Reads the three files of a vehicle that loads (checked before); throws
// FatalStop naming the file when one cannot be read. The files are read as
// `source` gives them: its texts, else from disk in its folder, which `held`
// keeps for the variants.
BaseFiles readBaseFiles(const std::string& specName, const InputFiles* source = nullptr);

// What a variant's files hold of a fuel map it changes: its text, with the
// map as read where the text reads back as it (for files to be written or
// read by any reader), or the map as read alone where it reads back and no
// other file of the variant has its name (for evaluating the variant).
enum class ChangedMaps { WithTexts, AsRead };

// The files a variant changes: the specification when a specification value
// changes, the engine or transmission file it names when one of their values
// changes, and the fuel map and torque curve files its engine file names when
// a curve key changes them (scaled, or another idle fuel rate). A file a
// variant does not change is the base's held text, or read from disk when the
// variant names a file the base does not read. A file that cannot be read is
// left to its reader. A scale of two different values on one file (the
// full-load and the motoring curve in one file) throws FatalStop. The result
// refers to `base.held`.
InputFiles variantFiles(const BaseFiles& base, const Assignment& changes,
                        ChangedMaps maps = ChangedMaps::WithTexts);

// A load key's value where a variant keeps the category's: the category
// table's row of the specification's category; none for an unknown code.
std::optional<Value> categoryLoad(const FileValues& spec, std::string_view key);

// Whether the variant keeps the category's loads (no load key changed): its
// figures are then, routes aside, the certification's.
bool certificationLoads(const Assignment& changes);

// The note a study or search over `keys` gives when one of them is a load
// key ("payload sets the load instead of the category's: ..."); empty when
// none is. The tools print it and put it on their pages.
std::string loadKeysNote(const std::vector<const StudyKey*>& keys);

// The value of each key as the variant uses it: its change, or else the value
// its files hold (the base's, or those of another engine or transmission file
// the variant names). A value that cannot be read is left empty.
std::vector<std::optional<Value>> valuesUsed(const BaseFiles& base,
                                             const std::vector<const StudyKey*>& keys,
                                             const Assignment& changes);

}  // namespace hdfe::study
