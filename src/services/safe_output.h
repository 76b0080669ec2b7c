#pragma once
// Output files written whole or not at all, never over a file the run reads.

#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "input/input_files.h"
#include "input/records.h"
#include "services/top_level.h"

namespace hdfe {
inline namespace services {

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

// One output written over a while (a study's table, row by row) to a
// scratch file beside its target, through a stream that keeps the system's
// reason for the first write that fails ("No space left on device"), which
// the stream's state alone forgets. Its target is replaced only by
// replaceTogether; destroyed before, it removes its scratch file.
class ScratchOutput {
 public:
  // Makes the scratch file beside the file `name` names (symlinks
  // followed); failure() tells when it could not be made.
  explicit ScratchOutput(std::string name);
  ~ScratchOutput();
  ScratchOutput(const ScratchOutput&) = delete;
  ScratchOutput& operator=(const ScratchOutput&) = delete;

  const std::string& name() const { return name_; }
  std::ostream& stream() { return stream_; }
  // Why the output cannot be whole: its scratch file could not be made, or
  // a write (or the final flush and close) failed. nullopt while all is well.
  std::optional<std::string> failure() const;

 private:
  friend std::optional<std::size_t> replaceTogether(const std::vector<ScratchOutput*>&,
                                                    std::string&);
  bool close();

  std::string name_;
  std::string target_;
  std::string scratch_;
  std::optional<std::string> failure_;
  std::filebuf file_;
  WriteRecorder recorder_{&file_};
  std::ostream stream_{&recorder_};
};

// Closes every output and, only when all were written whole, replaces their
// targets as one set (with the folders' lock files held and the ending
// signals held off, as writeAllOrNothing does): all of them, or none.
// Returns nullopt when all are replaced; else the position of the output
// that failed, with the reason in `reason`, every target not yet replaced
// left as it was and the scratch files removed.
std::optional<std::size_t> replaceTogether(const std::vector<ScratchOutput*>& outputs,
                                           std::string& reason);

// Writes every output to a scratch file beside it and, only once all are
// complete, renames each over its target (through a symlink to the file it
// names). A failure removes the scratch files, leaves every target as it was
// and throws FatalStop naming the file and the reason.
void writeAllOrNothing(const std::vector<OutputFile>& outputs, const std::string& kind);

}  // namespace services
}  // namespace hdfe
