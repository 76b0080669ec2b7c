#pragma once
// The best design as a complete vehicle in a folder of its own: the
// specification, engine and transmission files with the design's values,
// the data files they name, both gear schedules made for it, and the
// results file hdfe writes for it. Run in that folder, hdfe reads the very
// files and prints the very figures.

#include <string>
#include <vector>

#include "optimize/design.h"
#include "services/safe_output.h"
#include "study/evaluate.h"
#include "study/file_values.h"

namespace hdfe::optimize {

struct FolderFile {
  std::string name;  // in the folder
  std::string text;
};

struct BestFolder {
  std::vector<FolderFile> files;  // the vehicle's files, the specification first
  std::string specName;           // the specification file's name in the folder
  std::string resultsName;        // the results file's name in the folder
  study::VariantResult result;    // of the folder's files, read as hdfe reads them
};

// The names the folder's files can take that are known before the search:
// the specification's, the results files', and the last part of every file
// the base vehicle names or a --choose value of `space` names (a gearbox, a
// fuel map). A file whose last part another file already has, or one of
// `avoid`, or one the tools keep for themselves, is placed under a numbered
// name instead, so only these names can meet another output.
std::vector<std::string> knownFolderNames(const study::BaseFiles& base, const DesignSpace& space);

// Makes the folder's files for the design `changes` of the base vehicle and
// evaluates them as hdfe in that folder would; no file takes a name of
// `avoid` (the last parts of the other outputs written into the folder).
// Throws FatalStop when the vehicle does not load, or when the folder's
// figures are not bit for bit those of `expected` (the search's own
// evaluation of the design). Reads only what `base` holds.
BestFolder makeBestFolder(const study::BaseFiles& base, const study::Assignment& changes,
                          const study::VariantResult& expected, const std::string& folder,
                          const std::vector<std::string>& avoid = {});

// Writes every file of the folder whole or none, creating the folder; never
// over one of `inputs`, the files the base vehicle is read from (named
// before the search: the base's files need not be there any more). Throws
// FatalStop naming the file and the reason.
void writeBestFolder(const BestFolder& best, const std::string& folder,
                     const std::vector<NamedInput>& inputs);

// The files the base vehicle is read from, its gear schedules among them.
std::vector<NamedInput> baseInputs(const std::string& specName);

}  // namespace hdfe::optimize
