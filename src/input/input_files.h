#pragma once
// Input texts held in memory in place of files: a tool that builds variants
// of a vehicle gives the changed spec, engine or transmission texts here, so
// each variant is read exactly as its files would be. Any name not held here
// is read from the file system.

#include <functional>
#include <map>
#include <string>

namespace hdfe {

struct InputFiles {
  // File name as the run uses it (trailing blanks dropped) -> the file's bytes.
  std::map<std::string, std::string, std::less<>> texts;
};

}  // namespace hdfe
