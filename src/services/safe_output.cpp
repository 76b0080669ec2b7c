#include "services/safe_output.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

#include "base/failure.h"
#include "input/file_names.h"
#include "services/output_files.h"

namespace hdfe {
inline namespace services {

namespace {

[[noreturn]] void refuse(const std::string& kind, const std::string& name,
                         const std::string& reason) {
  throw FatalStop(Channel::Err, {" Cannot write " + kind + " [ " + name + " ]: " + reason});
}

std::string reasonOf(int error) { return error != 0 ? std::strerror(error) : "write failed"; }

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

ScratchOutput::ScratchOutput(std::string name)
    : name_(std::move(name)), target_(resolvedOutputName(name_)) {
  const std::optional<std::string> scratch = createScratchFile(target_);
  if (!scratch) {
    failure_ = reasonOf(errno);
    return;
  }
  scratch_ = *scratch;
  errno = 0;
  // Opened for update, which never creates: a signal taken by another thread
  // may remove the scratch file between its making and this open, and a
  // create here would bring it back for the process's last instants, left
  // behind once it ends. The file was made empty, so nothing to truncate.
  if (file_.open(scratch_, std::ios::binary | std::ios::in | std::ios::out) == nullptr) {
    failure_ = reasonOf(errno);
  }
}

ScratchOutput::~ScratchOutput() {
  file_.close();
  if (!scratch_.empty()) removeScratchFile(scratch_);
}

std::optional<std::string> ScratchOutput::failure() const {
  if (failure_) return failure_;
  return recorder_.failure();
}

// Flushes and closes the scratch file: a full disk often shows only here.
bool ScratchOutput::close() {
  if (failure()) return false;
  stream_.flush();
  if (failure()) return false;
  errno = 0;
  if (file_.close() == nullptr) failure_ = reasonOf(errno);
  return !failure();
}

std::optional<std::size_t> replaceTogether(const std::vector<ScratchOutput*>& outputs,
                                           std::string& reason) {
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    if (!outputs[k]->close()) {
      reason = *outputs[k]->failure();
      return k;
    }
  }
  std::vector<std::string> scratches;
  std::vector<std::string> targets;
  for (const ScratchOutput* output : outputs) {
    scratches.push_back(output->scratch_);
    targets.push_back(output->target_);
  }
  const SetReplacement outcome = replaceSetByScratches(scratches, targets);
  if (!outcome.lockFile.empty()) {
    reason = "cannot lock " + outcome.lockFile + ": " + reasonOf(outcome.error);
    return 0;
  }
  for (std::size_t k = 0; k <= outcome.replaced && k < outputs.size(); ++k) {
    outputs[k]->scratch_.clear();  // renamed, or removed by the failed replacement
  }
  if (outcome.replaced < outputs.size()) {
    reason = reasonOf(outcome.error);
    return outcome.replaced;
  }
  return std::nullopt;
}

void writeAllOrNothing(const std::vector<OutputFile>& outputs, const std::string& kind) {
  for (const OutputFile& output : outputs) {
    // A lock file is removed after the set, a scratch name replaced: an
    // output of that name would be lost however the check was skipped.
    if (const std::string reserved = reservedNameReason(output.name); !reserved.empty()) {
      refuse(kind, output.name, reserved);
    }
  }
  // Each scratch file is removed however the writing ends early (a
  // failure, or an exception from a writer).
  std::vector<std::unique_ptr<ScratchOutput>> files;
  std::vector<ScratchOutput*> set;
  for (const OutputFile& output : outputs) {
    files.push_back(std::make_unique<ScratchOutput>(output.name));
    set.push_back(files.back().get());
    if (const auto failure = files.back()->failure()) refuse(kind, output.name, *failure);
    output.write(files.back()->stream());
    if (const auto failure = files.back()->failure()) refuse(kind, output.name, *failure);
  }
  std::string reason;
  if (const std::optional<std::size_t> failed = replaceTogether(set, reason)) {
    refuse(kind, outputs[*failed].name, reason);
  }
}

}  // namespace services
}  // namespace hdfe
