#include "run/output_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace hdfe {

namespace {

// The scratch files a signal must remove. A signal handler may only touch
// plain memory, so the names live in a fixed table: the name is written
// before its slot is marked in use, and the mark is cleared before the slot
// is reused. A run holds at most two scratch files at a time.
constexpr int kScratchSlots = 4;
constexpr std::size_t kScratchNameSize = PATH_MAX + 1;
char scratchNames[kScratchSlots][kScratchNameSize];
volatile std::sig_atomic_t scratchInUse[kScratchSlots];

// The short, fixed-length last part of every scratch name: any output name
// that is legal in its folder leaves room for it.
constexpr char kScratchPattern[] = ".hdfe-XXXXXX";

int registerScratch(const std::string& name) {
  for (int slot = 0; slot < kScratchSlots; ++slot) {
    if (scratchInUse[slot]) continue;
    assert(name.size() < kScratchNameSize);
    std::memcpy(scratchNames[slot], name.c_str(), name.size() + 1);
    scratchInUse[slot] = 1;
    return slot;
  }
  assert(false && "more scratch files than slots");
  return -1;
}

void unregisterScratch(const std::string& name) {
  for (int slot = 0; slot < kScratchSlots; ++slot) {
    if (scratchInUse[slot] && name == scratchNames[slot]) scratchInUse[slot] = 0;
  }
}

extern "C" void removeScratchAndEnd(int signal) {
  const int savedErrno = errno;
  for (int slot = 0; slot < kScratchSlots; ++slot) {
    if (scratchInUse[slot]) ::unlink(scratchNames[slot]);
  }
  // End the process the way the signal would have, so the parent sees it.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
  errno = savedErrno;
}

void catchSignal(int signal) {
  struct sigaction previous {};
  ::sigaction(signal, nullptr, &previous);
  // A signal the user chose to ignore (nohup) stays ignored.
  if (previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = removeScratchAndEnd;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

std::string folderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {};
  return name.substr(0, slash + 1);
}

// The permissions a file created by a plain open would get.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::string& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

OutputKind outputKind(const std::string& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return OutputKind::Missing;
  if (!S_ISREG(status.st_mode)) return OutputKind::NotRegular;
  if (::access(name.c_str(), W_OK) != 0) return OutputKind::NotWritable;
  return OutputKind::Regular;
}

std::string resolvedOutputName(const std::string& name) {
  std::string resolved = name;
  for (int hop = 0; hop < 40; ++hop) {  // the usual limit of links in a row
    struct stat status {};
    if (::lstat(resolved.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(resolved.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) break;
    const std::string link(target, static_cast<std::size_t>(length));
    resolved = link.front() == '/' ? link : folderOf(resolved) + link;
  }
  return resolved;
}

std::optional<std::string> createScratchFile(const std::string& target) {
  std::string name = folderOf(target) + kScratchPattern;
  if (name.size() >= kScratchNameSize) {
    errno = ENAMETOOLONG;
    return std::nullopt;
  }
  struct stat existing {};
  const mode_t mode =
      ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : newFileMode();
  // Block the signals while the file exists but is not yet in the table.
  sigset_t blocked;
  sigset_t previous;
  sigemptyset(&blocked);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&blocked, signal);
  ::sigprocmask(SIG_BLOCK, &blocked, &previous);
  const int fd = ::mkstemp(name.data());
  if (fd >= 0) registerScratch(name);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (fd < 0) return std::nullopt;
  const bool ready = ::fchmod(fd, mode) == 0;
  const int error = errno;
  ::close(fd);
  if (!ready) {
    removeScratchFile(name);
    errno = error;
    return std::nullopt;
  }
  return name;
}

bool replaceByScratch(const std::string& scratch, const std::string& target) {
  const bool replaced = ::rename(scratch.c_str(), target.c_str()) == 0;
  const int error = errno;
  if (!replaced) ::unlink(scratch.c_str());
  unregisterScratch(scratch);
  errno = error;
  return replaced;
}

void removeScratchFile(const std::string& scratch) {
  ::unlink(scratch.c_str());
  unregisterScratch(scratch);
}

void installOutputSignalHandling() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) catchSignal(signal);
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace hdfe
