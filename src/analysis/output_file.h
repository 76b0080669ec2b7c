#pragma once
// Output files written whole or not at all.

#include <string>
#include <vector>

namespace hdfe {

struct OutputFile {
  std::string Name;
  std::string Content;
};

// Refuses (FatalStop) an output that would replace one of the input files, then
// writes each file through a scratch file beside it that replaces the target
// only once complete: a failure leaves no partial file and the earlier file
// as it was.
void writeOutputs(const std::vector<OutputFile>& files, const std::vector<std::string>& inputs);

}  // namespace hdfe
