#pragma once
// Input texts held in memory in place of files: a tool that builds variants
// of a vehicle gives the changed spec, engine or transmission texts here, so
// each variant is read exactly as its files would be. Texts held for every
// variant alike (the files a study reads once when it starts) are shared
// through `common`, which must outlive this and not change while in use.
// Any name held by neither is read from the file system, taken in `folder`
// when a layer gives one (input/file_names.h).

#include <functional>
#include <map>
#include <string>

#include "input/records.h"

namespace hdfe {

struct InputFiles {
  // File name as the run uses it (trailing blanks dropped) -> the file's bytes.
  std::map<std::string, std::string, std::less<>> texts;
  // Fuel maps already read: the map a held text of the same name reads as,
  // given by the tool that rendered that text from the map (every number as
  // the shortest text that reads back as the same double, the points in the
  // reader's order, every rate one the reader takes), so that reading it
  // again is skipped. Any other text of the name is read.
  std::map<std::string, FuelMap, std::less<>> fuelMaps;
  const InputFiles* common = nullptr;
  // The folder, with its final separator, that names written inside the
  // input files are taken in; empty: the working directory (hdfe's rule).
  std::string folder;
};

}  // namespace hdfe
