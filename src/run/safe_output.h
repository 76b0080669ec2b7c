#pragma once
// Output files written whole or not at all, never over a file the run reads.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "input/input_files.h"
#include "input/records.h"

namespace hdfe {

// A file the run reads, with what it is for messages ("engine file").
struct NamedInput {
  std::string role;
  std::string name;
};

// One output: its name and the routine that writes its whole content.
struct OutputFile {
  std::string name;
  std::function<void(std::ostream&)> write;
};

// The files READSPEC, READTRANS, READENGINE, SETVEHICLE, READTORQUE and
// READFMAP read: known once the vehicle is loaded.
// The names inside the files are taken in the folder of `files`.
std::vector<NamedInput> vehicleInputs(const RunSettings& settings, const InputFiles& files = {});

// Refuses (FatalStop) an output name that is the same file as an input or as
// another output however it is spelled, an existing output that is not a
// regular file and one the user may not write. `kind` names the outputs in
// messages ("output file").
void checkOutputs(const std::vector<OutputFile>& outputs, const std::vector<NamedInput>& inputs,
                  const std::string& kind);

// Writes every output to a scratch file beside it and, only once all are
// complete, renames each over its target (through a symlink to the file it
// names). A failure removes the scratch files, leaves every target as it was
// and throws FatalStop naming the file and the reason.
void writeAllOrNothing(const std::vector<OutputFile>& outputs, const std::string& kind);

}  // namespace hdfe
