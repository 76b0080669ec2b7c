#pragma once
// The operating-system side of writing output files safely: file identity,
// scratch files beside their target, replacement by rename and the removal of
// scratch files when the process is interrupted. POSIX implementation.

#include <cstdint>
#include <optional>
#include <string>

namespace hdfe {

// What a name refers to, symlinks followed: the same identity means the same
// file however the name is spelled.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// An existing output name as found before it is replaced.
enum class OutputKind { Missing, Regular, NotRegular, NotWritable };

// The identity of an existing file; nullopt when the name reaches no file.
std::optional<FileIdentity> fileIdentity(const std::string& name);

// What is at `name` today, symlinks followed.
OutputKind outputKind(const std::string& name);

// The name a write to `name` really replaces: symlinks are followed (also a
// link to a file not yet there), so the link itself stays.
std::string resolvedOutputName(const std::string& name);

// Creates an empty scratch file with a short name of fixed length in the
// folder of `target` (so a rename onto the target is atomic) and registers it
// for removal on SIGINT, SIGTERM and SIGHUP. Its permissions are those of the
// existing target, or those of a new file. Returns the scratch name, or
// nullopt with errno set.
std::optional<std::string> createScratchFile(const std::string& target);

// Replaces `target` by the scratch file; false with errno set on failure.
// Either way the scratch name is no longer registered.
bool replaceByScratch(const std::string& scratch, const std::string& target);

// Removes a scratch file and its registration.
void removeScratchFile(const std::string& scratch);

// Once per process, before any scratch file: SIGINT, SIGTERM and SIGHUP
// remove the registered scratch files and then end the process as they would
// have; SIGXFSZ is ignored, so a file-size limit fails the write with EFBIG
// instead of killing the process silently.
void installOutputSignalHandling();

}  // namespace hdfe
