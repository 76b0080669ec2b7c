#include "run/safe_output.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include "base/failure.h"
#include "input/file_names.h"
#include "run/output_files.h"

namespace hdfe {

namespace {

[[noreturn]] void refuse(const std::string& kind, const std::string& name,
                         const std::string& reason) {
  throw FatalStop(Channel::Err, {" Cannot write " + kind + " [ " + name + " ]: " + reason});
}

std::string reasonOf(int error) { return error != 0 ? std::strerror(error) : "write failed"; }

// The scratch files not yet renamed into place, removed however the writing
// ends early (a failure, or an exception from a writer).
struct PendingScratches {
  std::vector<std::string> names;
  PendingScratches() = default;
  PendingScratches(const PendingScratches&) = delete;
  PendingScratches& operator=(const PendingScratches&) = delete;
  ~PendingScratches() {
    for (const std::string& name : names) {
      if (!name.empty()) removeScratchFile(name);
    }
  }
};

// Writes one output to a new scratch file; the scratch name, or nullopt with
// the reason in `error`.
std::optional<std::string> writeScratch(const OutputFile& output, const std::string& target,
                                        int& error) {
  std::optional<std::string> scratch = createScratchFile(target);
  if (!scratch) {
    error = errno;
    return std::nullopt;
  }
  std::ofstream file(*scratch, std::ios::binary | std::ios::trunc);
  errno = 0;
  if (file) {
    try {
      output.write(file);
    } catch (...) {
      file.close();
      removeScratchFile(*scratch);
      throw;
    }
    file.flush();
  }
  error = errno;  // the failed write's own reason, before close can change it
  const bool written = static_cast<bool>(file);
  file.close();
  if (written && file) return scratch;
  if (error == 0) error = errno;
  removeScratchFile(*scratch);
  return std::nullopt;
}

}  // namespace

std::vector<NamedInput> vehicleInputs(const RunSettings& s, const InputFiles& files) {
  const auto path = [&](const std::string& name) { return inputPath(name, files); };
  return {{"specification file", s.InputName},
          {"transmission file", path(s.TransmissionFile)},
          {"engine file", path(s.EngineFile)},
          {"shift parameter file", path(s.ShiftParamFile)},
          {"full-load curve file", path(s.FullLoadCurveFile)},
          {"motoring curve file", path(s.MotoringCurveFile)},
          {"fuel map file", path(s.FuelMapFile)}};
}

void checkOutputs(const std::vector<OutputFile>& outputs, const std::vector<NamedInput>& inputs,
                  const std::string& kind) {
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const std::string& name = outputs[k].name;
    if (const std::string reserved = reservedNameReason(name); !reserved.empty()) {
      refuse(kind, name, reserved);
    }
    if (!nameFits(name)) refuse(kind, name, std::strerror(ENAMETOOLONG));
    const std::optional<OutputPlace> place = outputPlace(name);
    for (std::size_t j = 0; j < k; ++j) {
      if (place && outputPlace(outputs[j].name) == place) {
        refuse(kind, name, "it is the same file as " + outputs[j].name);
      }
    }
    switch (outputKind(name)) {
      case OutputKind::Missing:
        continue;  // a new file collides with nothing
      case OutputKind::NotRegular:
        refuse(kind, name, "not a regular file");
      case OutputKind::NotWritable:
        refuse(kind, name, "not writable");
      case OutputKind::Regular:
        break;
    }
    const std::optional<FileIdentity> identity = fileIdentity(name);
    for (const NamedInput& input : inputs) {
      if (!input.name.empty() && fileIdentity(input.name) == identity) {
        refuse(kind, name, "it is the " + input.role + " " + input.name);
      }
    }
  }
}

void writeAllOrNothing(const std::vector<OutputFile>& outputs, const std::string& kind) {
  std::vector<std::string> targets;
  PendingScratches pending;
  for (const OutputFile& output : outputs) {
    // A lock file is removed after the set, a scratch name replaced: an
    // output of that name would be lost however the check was skipped.
    if (const std::string reserved = reservedNameReason(output.name); !reserved.empty()) {
      refuse(kind, output.name, reserved);
    }
  }
  for (const OutputFile& output : outputs) {
    targets.push_back(resolvedOutputName(output.name));
    int error = 0;
    std::optional<std::string> scratch = writeScratch(output, targets.back(), error);
    if (!scratch) refuse(kind, output.name, reasonOf(error));
    pending.names.push_back(*scratch);
  }
  const SetReplacement outcome = replaceSetByScratches(pending.names, targets);
  if (!outcome.lockFile.empty()) {
    refuse(kind, outputs.front().name,
           "cannot lock " + outcome.lockFile + ": " + reasonOf(outcome.error));
  }
  for (std::size_t k = 0; k <= outcome.replaced && k < outputs.size(); ++k) {
    pending.names[k].clear();  // renamed, or removed by the failed replacement
  }
  if (outcome.replaced < outputs.size()) {
    refuse(kind, outputs[outcome.replaced].name, reasonOf(outcome.error));
  }
}

}  // namespace hdfe
