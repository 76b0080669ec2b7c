#pragma once
// The operating-system side of writing output files safely: file identity,
// scratch files beside their target, replacement by rename and the removal of
// scratch files when the process is interrupted, on POSIX systems and on
// Windows. Names are byte strings handed to the system unchanged: on Windows
// they are in the ANSI code page, so Shift_JIS names work on a Japanese
// Windows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hdfe {
inline namespace services {

// What a name refers to, symlinks followed: the same identity means the same
// file however the name is spelled. On Windows the volume serial number and
// the file index.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Where a name puts its file: the identity of its folder and its last part
// (on Windows in one letter case, as the system compares names). Two names
// with the same place are the same file even before it exists.
struct OutputPlace {
  FileIdentity folder;
  std::string lastPart;
  friend bool operator==(const OutputPlace&, const OutputPlace&) = default;
};

// An existing output name as found before it is replaced.
enum class OutputKind { Missing, Regular, NotRegular, NotWritable };

// The identity of an existing file; nullopt when the name reaches no file.
std::optional<FileIdentity> fileIdentity(const std::string& name);

// What is at `name` today, symlinks followed.
OutputKind outputKind(const std::string& name);

// The name a write to `name` really replaces: symlinks are followed (also a
// link to a file not yet there), so the link itself stays. On Windows the
// name itself.
std::string resolvedOutputName(const std::string& name);

// The place of `name` (symlinks followed); nullopt when its folder is not
// there.
std::optional<OutputPlace> outputPlace(const std::string& name);

// Creates an empty scratch file with a short name of fixed length in the
// folder of `target` (so a rename onto the target is atomic) and registers it
// for removal on SIGINT, SIGTERM and SIGHUP (on Windows Ctrl-C, Ctrl-Break and
// the console closed). Its permissions are those of the existing target, or
// those of a new file (on Windows those the folder gives). Returns the scratch
// name, or nullopt with errno set.
std::optional<std::string> createScratchFile(const std::string& target);

// Replaces `target` by the scratch file; false with errno set on failure.
// Either way the scratch name is no longer registered.
bool replaceByScratch(const std::string& scratch, const std::string& target);

// Removes a scratch file and its registration.
void removeScratchFile(const std::string& scratch);

// The name of the lock file that runs writing into the same folder take in
// turn while they replace a set of outputs: made when missing; removed
// after use on POSIX systems, left there (hidden) on Windows.
inline constexpr char kLockFileName[] = ".hdfe-lock";

// Why an output may not have the name `name` because the tools keep it for
// their own files: the lock file, and any name of the scratch files' form
// (".hdfe-" and six letters or digits), in any letter case, since a
// scratch file is replaced and a lock file removed behind the run's back.
// Empty when the name is free; symlinks are followed.
std::string reservedNameReason(const std::string& name);

// Whether the file system takes `name`: its last part no longer than its
// folder's names may be, and the whole within the system's path length.
bool nameFits(const std::string& name);

// How replaceSetByScratches ended.
struct SetReplacement {
  std::size_t replaced = 0;  // the targets replaced, in order
  int error = 0;             // why the next one was not, when not all were
  std::string lockFile;      // the lock file that could not be taken, if that was why
};

// Replaces each target by its scratch file, in order, as one set: with the
// lock file of every folder concerned held (so concurrent runs into the same
// outputs replace whole sets one after another) and the signals that end
// the process held off until the last rename (one that arrives meanwhile,
// in any thread, takes effect after it). A failed rename stops the set; the
// scratch files not renamed stay registered. Nothing holds off SIGKILL: the
// last target is the one a kill between renames leaves old.
SetReplacement replaceSetByScratches(const std::vector<std::string>& scratches,
                                     const std::vector<std::string>& targets);

// For tests only (no tool sets it): called between two renames of a set,
// where a signal or another run can be made to arrive.
void setBetweenRenamesHook(void (*hook)());

// For tests only (no tool sets it): called with "scratch" or "lock" once a
// scratch file or a lock file is made and before it is registered, where a
// signal taken by another thread can be made to arrive.
void setFileMadeHook(void (*hook)(const char* kind));

// Once per process, before any scratch file: SIGINT, SIGTERM and SIGHUP
// remove the registered scratch files and then end the process as they would
// have; SIGXFSZ is ignored, so a file-size limit fails the write with EFBIG
// instead of killing the process silently. On Windows a console control
// handler does the same for Ctrl-C, Ctrl-Break and closing the console.
void installOutputSignalHandling();

}  // namespace services
}  // namespace hdfe
