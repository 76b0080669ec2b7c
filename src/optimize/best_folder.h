#pragma once
// The best design as a complete vehicle in a folder of its own: the
// specification, engine and transmission files with the design's values,
// the data files they name, both gear schedules made for it, and the
// results file hdfe writes for it. Run in that folder, hdfe reads the very
// files and prints the very figures.

#include <string>
#include <vector>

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

// Makes the folder's files for the design `changes` of the base vehicle and
// evaluates them as hdfe in that folder would. Throws FatalStop when the
// vehicle does not load, or when the folder's figures are not bit for bit
// those of `expected` (the search's own evaluation of the design).
BestFolder makeBestFolder(const study::BaseFiles& base, const study::Assignment& changes,
                          const study::VariantResult& expected, const std::string& folder);

// Writes every file of the folder whole or none, creating the folder; never
// over a file the base vehicle is read from. Throws FatalStop naming the
// file and the reason.
void writeBestFolder(const BestFolder& best, const std::string& folder,
                     const study::BaseFiles& base);

}  // namespace hdfe::optimize
