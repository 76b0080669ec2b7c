#pragma once
// hdfe-check: every problem of a vehicle's input files at once.

#include <ostream>
#include <string>
#include <vector>

#include "check/findings.h"
#include "input/input_files.h"

namespace hdfe::check {

// Every finding for the vehicle of one specification file, in the order of
// the files as the evaluation reads them, then the run findings. Files named
// in `files` are read from the texts held there, the others in its folder.
// `named`, when given, receives the names of the files the vehicle's files
// name (as written).
Findings checkVehicle(const std::string& specName, const InputFiles& files = {},
                      std::vector<std::string>* named = nullptr);

// The findings with each file given as the path it was read from (a name
// written inside an input file taken in the folder of `files`), so that an
// editor opens it from the working directory.
void placeFindings(Findings& findings, const std::string& specName, const InputFiles& files);

}  // namespace hdfe::check
