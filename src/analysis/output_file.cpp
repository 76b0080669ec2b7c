/*
 * Writes a run's output files, first refusing any output that names an input or another output.
 * All checks finish before the first write, so a refusal leaves every target untouched; a write
 * failure, though, keeps the earlier files written. Each file goes to a scratch file beside its
 * target, which is then renamed over it. Errors throw FatalStop on the Err channel with the
 * system's message.
 */
#include "analysis/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "input/failure.h"

namespace hdfe {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void cannotWrite(const std::string& name, int error) {
  throw FatalStop(Channel::Err, {"cannot write " + name + ": " + std::strerror(error)});
}

// False for a path that does not exist or cannot be checked, not only for distinct files.
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

void writeWhole(const OutputFile& output) {
  const fs::path target(output.Name);
  fs::path scratch = target;
  // Same directory as the target, so the rename stays on one filesystem, e.g. out/report.html is
  // first written as out/.report.html.partial-<pid>.
  scratch.replace_filename("." + target.filename().string() + ".partial-" +
                           std::to_string(::getpid()));
  {
    std::ofstream file(scratch, std::ios::binary | std::ios::trunc);
    if (!file) cannotWrite(output.Name, errno);
    file.write(output.Content.data(), static_cast<std::streamsize>(output.Content.size()));
    file.close();
    // Checking after close also catches failures in flushing buffered data.
    if (!file) {
      const int error = errno;
      std::remove(scratch.c_str());
      cannotWrite(output.Name, error);
    }
  }
  // rename replaces an existing target, so it holds either the old content or the whole new file.
  if (std::rename(scratch.c_str(), target.c_str()) != 0) {
    const int error = errno;
    std::remove(scratch.c_str());
    cannotWrite(output.Name, error);
  }
}

}  // namespace

void writeOutputs(const std::vector<OutputFile>& files, const std::vector<std::string>& inputs) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (const std::string& input : inputs) {
      if (sameFile(files[i].Name, input)) {
        throw FatalStop(Channel::Err, {"refusing to write " + files[i].Name +
                                       ": it is an input file of the run (" + input + ")"});
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      // The textual comparison catches two outputs that do not exist yet, which sameFile reports
      // as different.
      if (files[i].Name == files[j].Name || sameFile(files[i].Name, files[j].Name)) {
        throw FatalStop(Channel::Err, {"refusing to write " + files[i].Name +
                                       " twice: give each output its own name"});
      }
    }
  }
  for (const OutputFile& file : files) writeWhole(file);
}

}  // namespace hdfe
