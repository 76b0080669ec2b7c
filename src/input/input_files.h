#pragma once
// Input texts held in memory in place of files: a tool that builds variants
// of a vehicle gives the changed spec, engine or transmission texts here, so
// each variant is read exactly as its files would be. Texts held for every
// variant alike (the files a study reads once when it starts) are shared
// through `common`, which must outlive this and not change while in use.
// Any name held by neither is read from the file system: a relative name in
// `folder` when a layer gives one (the first that does), else in the working
// directory. Tools that take a vehicle's specification file from anywhere
// set its folder here, so that its file names mean what they mean beside it.

#include <functional>
#include <map>
#include <string>

namespace hdfe {

struct InputFiles {
  // File name as the run uses it (trailing blanks dropped) -> the file's bytes.
  std::map<std::string, std::string, std::less<>> texts;
  const InputFiles* common = nullptr;
  std::string folder;  // empty: the working directory
};

}  // namespace hdfe
