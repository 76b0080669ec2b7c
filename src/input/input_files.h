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

#include "input/records.h"

namespace hdfe {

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
  // Read from the top layer only.
  std::optional<BodyOverride> body;
};

}  // namespace hdfe
