#pragma once
// Input texts held in memory in place of files: a tool that builds variants
// of a vehicle gives the changed spec, engine or transmission texts here, so
// each variant is read exactly as its files would be. Texts held for every
// variant alike (the files a study reads once when it starts) are shared
// through `common`, which must outlive this and not change while in use.
// Any name held by neither is read from the file system, taken in `folder`
// when a layer gives one (input/file_names.h).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "input/records.h"

namespace hdfe {
inline namespace input {

// A value the readers take as written although it is likely a mistake: a
// comma that ends a number with digits after it ("4,875" read as 4, a
// decimal comma). The run goes on with the value read; a tool says so.
struct InputNote {
  std::string file;
  std::int32_t line = 0;
  std::int32_t column = 0;
  std::string written;  // "4,875"
  std::string taken;    // "4"
};

// Body data a tool sets instead of the category table's (the study's load
// keys, for studies beyond the certificate); hdfe itself never sets them.
// The test weight, gross weight, resistances and gear inertias follow from
// them by the same formulas as from the table's.
struct BodyOverride {
  std::optional<double> Wcurb;       // kg
  std::optional<double> Wpayload;    // kg
  std::optional<std::int32_t> Crew;  // crew (truck) or riding capacity (bus)
  std::optional<double> LoadFactor;
};

struct InputFiles {
  // File name as the run uses it (trailing blanks dropped) -> the file's bytes.
  std::map<std::string, std::string, std::less<>> texts;
  // Fuel maps and torque curves already read, by file name: a layer that
  // holds one stands for the file of that name as its reader would read it,
  // so that reading it again is skipped; a layer may hold it beside the text
  // it reads from or alone. Given only by a tool that read the record from
  // the layer's text, or rendered a text that reads back as it (every number
  // as the shortest text that reads back as the same double, the points in
  // the reader's order, every value one the reader takes). A layer that
  // holds only the text has it read.
  std::map<std::string, FuelMap, std::less<>> fuelMaps;
  std::map<std::string, TorqueCurve, std::less<>> torqueCurves;
  const InputFiles* common = nullptr;
  // The folder, with its final separator, that names written inside the
  // input files are taken in; empty: the working directory (hdfe's rule).
  std::string folder;
  // Where the readers of the value files (specification, engine,
  // transmission, shift parameters) put their notes; null: none are kept.
  std::vector<InputNote>* notes = nullptr;
  // Read from the top layer only.
  std::optional<BodyOverride> body;
};

// Where the readers of `files` put their notes: the first layer's that
// keeps them; null when none does.
inline std::vector<InputNote>* notesOf(const InputFiles& files) {
  for (const InputFiles* layer = &files; layer != nullptr; layer = layer->common) {
    if (layer->notes != nullptr) return layer->notes;
  }
  return nullptr;
}

}  // namespace input
}  // namespace hdfe
