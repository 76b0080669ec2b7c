#include "services/output_files.h"

#ifdef _WIN32
#include <windows.h>

#include <mutex>
#else
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#endif

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

namespace hdfe {
inline namespace services {

namespace {

#ifdef _WIN32

// The length of the folder part of `name`: up to its last '\', '/' or the
// ':' of a drive letter. The name is walked character by character in the
// ANSI code page, because in Shift_JIS the second byte of a double-byte
// character can be 0x5C, the backslash, and is then no separator.
std::size_t folderLength(const std::string& name) {
  std::size_t length = 0;
  for (std::size_t at = 0; at < name.size(); ++at) {
    const char byte = name[at];
    if (IsDBCSLeadByte(static_cast<BYTE>(byte)) && at + 1 < name.size()) {
      ++at;  // the trail byte, whatever its value
    } else if (byte == '\\' || byte == '/' || byte == ':') {
      length = at + 1;
    }
  }
  return length;
}

// Windows compares file names without regard to letter case.
std::string comparableName(const std::string& lastPart) {
  if (lastPart.empty()) return lastPart;
  const int size = static_cast<int>(lastPart.size());
  std::wstring wide(lastPart.size(), L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, lastPart.data(), size, wide.data(), size);
  if (length <= 0) return lastPart;
  wide.resize(static_cast<std::size_t>(length));
  std::wstring upper(wide.size(), L'\0');
  if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide.data(), length, upper.data(), length) !=
      length) {
    return lastPart;
  }
  std::string key(upper.size() * sizeof(wchar_t), '\0');
  std::memcpy(key.data(), upper.data(), key.size());
  return key;
}

#else

std::size_t folderLength(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string comparableName(const std::string& lastPart) { return lastPart; }

#endif

std::string folderOf(const std::string& name) { return name.substr(0, folderLength(name)); }

void (*fileMadeHook)(const char* kind) = nullptr;

void fileMade(const char* kind) {
  if (fileMadeHook != nullptr) fileMadeHook(kind);
}

}  // namespace

void setFileMadeHook(void (*hook)(const char* kind)) { fileMadeHook = hook; }

std::optional<OutputPlace> outputPlace(const std::string& name) {
  const std::string resolved = resolvedOutputName(name);
  const std::size_t folder = folderLength(resolved);
  // "." names the folder itself, also after a drive letter ("C:.").
  const std::optional<FileIdentity> folderIdentity = fileIdentity(resolved.substr(0, folder) + ".");
  if (!folderIdentity) return std::nullopt;
  return OutputPlace{*folderIdentity, comparableName(resolved.substr(folder))};
}

#ifdef _WIN32

namespace {

// The C library's code for a system error, so a failed write reads the same
// on Windows as on POSIX systems ("No such file or directory").
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
      return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

// The scratch files Ctrl-C or closing the console must remove. The console
// control handler runs on a thread of its own while the program goes on, so
// the names are kept under a lock. Once the handler has run, no new scratch
// file is made: the process is ending.
std::mutex scratchLock;
std::vector<std::string> scratchNames;
bool processEnding = false;

// Held while a set of outputs is renamed into place: the console control
// handler waits for it, so Ctrl-C or closing the console ends the process
// only once the whole set is in place.
std::mutex renamingLock;

class HeldSignals {
 private:
  std::lock_guard<std::mutex> renaming_{renamingLock};
};

// The lock file of one folder, locked for this process until destroyed. It
// stays in the folder, hidden: on Windows a file cannot be removed safely
// while others may wait for its lock.
class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (file_ == INVALID_HANDLE_VALUE) return;
    OVERLAPPED whole{};
    UnlockFileEx(file_, 0, 1, 0, &whole);
    CloseHandle(file_);
  }
  // Waits for the lock; false with errno set when it cannot be had.
  bool take(const std::string& name) {
    file_ = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
      errno = errnoOf(GetLastError());
      return false;
    }
    OVERLAPPED whole{};
    if (LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) return true;
    errno = errnoOf(GetLastError());
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    return false;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

void unregisterScratch(const std::string& name) {
  const std::lock_guard<std::mutex> guard(scratchLock);
  std::erase(scratchNames, name);
}

// A file the program still holds open cannot be deleted on Windows, so the
// handler tries again until the writer has closed it (the writes take
// milliseconds) and gives up after four seconds; closing the console window
// leaves five before the system ends the process.
BOOL WINAPI removeScratchesAndEnd(DWORD) {
  const std::lock_guard<std::mutex> renaming(renamingLock);
  for (int attempt = 0; attempt < 200; ++attempt) {
    {
      const std::lock_guard<std::mutex> guard(scratchLock);
      processEnding = true;
      std::erase_if(scratchNames, [](const std::string& name) {
        if (DeleteFileA(name.c_str())) return true;
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
      });
      if (scratchNames.empty()) break;
    }
    Sleep(20);
  }
  return FALSE;  // the default handling ends the process
}

// Six characters a Windows folder tells apart (no letter case).
std::string scratchSuffix(std::uint64_t& seed) {
  static constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  seed += 0x9E3779B97F4A7C15u;  // splitmix64
  std::uint64_t mixed = seed;
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
  mixed ^= mixed >> 31;
  std::string suffix;
  for (int k = 0; k < 6; ++k, mixed /= 36) suffix += kCharacters[mixed % 36];
  return suffix;
}

// A handle that only asks about a file (or a folder), shared with everyone.
HANDLE openForQuery(const std::string& name) {
  return CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::string& name) {
  const HANDLE file = openForQuery(name);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

OutputKind outputKind(const std::string& name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return OutputKind::Missing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return OutputKind::NotRegular;
  // Device names (NUL, CON, COM1) are no files on a disk.
  const HANDLE file = openForQuery(name);
  if (file != INVALID_HANDLE_VALUE) {
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    if (type != FILE_TYPE_DISK) return OutputKind::NotRegular;
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return OutputKind::NotWritable;
  return OutputKind::Regular;
}

// Links are rare on Windows and replacing one replaces the link itself.
std::string resolvedOutputName(const std::string& name) { return name; }

std::optional<std::string> createScratchFile(const std::string& target) {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  std::uint64_t seed = static_cast<std::uint64_t>(counter.QuadPart) ^
                       (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40);
  // The folder part is kept as the user wrote it; only a short last part is
  // added, so the scratch file is on the target's volume.
  const std::string folder = folderOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = folder + ".hdfe-" + scratchSuffix(seed);
    const std::lock_guard<std::mutex> guard(scratchLock);
    if (processEnding) {
      errno = EINTR;
      return std::nullopt;
    }
    const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      errno = errnoOf(error);
      return std::nullopt;
    }
    CloseHandle(file);
    fileMade("scratch");
    scratchNames.push_back(name);
    return name;
  }
  errno = EEXIST;
  return std::nullopt;
}

bool replaceByScratch(const std::string& scratch, const std::string& target) {
  // A plain rename onto an existing file fails on Windows; this form replaces
  // it, and returns only once the new file's entry is on the disk.
  const bool replaced = MoveFileExA(scratch.c_str(), target.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  const int error = replaced ? 0 : errnoOf(GetLastError());
  if (!replaced) DeleteFileA(scratch.c_str());
  unregisterScratch(scratch);
  errno = error;
  return replaced;
}

void removeScratchFile(const std::string& scratch) {
  DeleteFileA(scratch.c_str());
  unregisterScratch(scratch);
}

void installOutputSignalHandling() { SetConsoleCtrlHandler(removeScratchesAndEnd, TRUE); }

// The system's classic limits for names in the ANSI code page: a last part
// of 255 characters, a path of MAX_PATH with its final NUL.
bool nameFits(const std::string& name) {
  return name.size() < MAX_PATH && name.size() - folderLength(name) <= 255;
}

#else

namespace {

// The scratch files and the held lock files a signal must remove. A signal
// handler may only touch plain memory, so the names live in a fixed table:
// the name is written before its slot is marked in use, and the mark is
// cleared before the slot is reused. An output set holds one scratch file
// per file of the set until the set is whole, and one lock file per folder:
// the optimiser's best vehicle folder with its history and report is the
// largest, about a dozen. A file that finds no slot is refused (removed,
// and the set not written) rather than left unregistered, where a signal
// would leave it behind.
constexpr int kScratchSlots = 64;
constexpr std::size_t kScratchNameSize = PATH_MAX + 1;
char scratchNames[kScratchSlots][kScratchNameSize];
volatile std::sig_atomic_t scratchInUse[kScratchSlots];

// The short, fixed-length last part of every scratch name: any output name
// that is legal in its folder leaves room for it.
constexpr char kScratchPattern[] = ".hdfe-XXXXXX";

int registerScratch(const std::string& name) {
  if (name.size() >= kScratchNameSize) return -1;
  for (int slot = 0; slot < kScratchSlots; ++slot) {
    if (scratchInUse[slot]) continue;
    std::memcpy(scratchNames[slot], name.c_str(), name.size() + 1);
    scratchInUse[slot] = 1;
    return slot;
  }
  return -1;
}

void unregisterScratch(const std::string& name) {
  for (int slot = 0; slot < kScratchSlots; ++slot) {
    if (scratchInUse[slot] && name == scratchNames[slot]) scratchInUse[slot] = 0;
  }
}

// Every step that makes, takes or gives up a file the handler must know of
// (a scratch file made and registered, a lock file taken and registered, a
// set renamed into place, a lock file removed) runs as a held section: with
// every signal blocked in its thread, and counted, so that a handler running
// meanwhile in another thread (hdfe-study writes from its evaluation threads)
// defers its signal to the section's end rather than remove the files
// registered so far and end the process while this thread makes a new one.
// Once a handler has begun to end the process, no section starts. Both
// sides publish before they look (sequentially consistent atomics), so one
// always sees the other.
std::atomic<int> sectionsHeld{0};
std::atomic<int> deferredSignal{0};
std::atomic<bool> handlerEnding{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

class HeldSignals {
 public:
  HeldSignals() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous_);
    sectionsHeld.fetch_add(1);
    // A handler is removing the files: the process ends any moment.
    while (handlerEnding.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HeldSignals() {
    sectionsHeld.fetch_sub(1);
    // Sent to the process: another thread, or this one once unblocked,
    // takes it with the section's files registered or gone.
    if (const int signal = deferredSignal.exchange(0); signal != 0) ::kill(::getpid(), signal);
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

// The lock file of one folder, locked for this open file until destroyed
// (so threads of one process exclude each other as processes do), and
// removed then, so a folder keeps no trace of it. A waiter that gets the
// lock of a file already removed (or replaced by a newer one) tries again.
//
// A lock file exists only while a run holds it or another run is about to:
// it is made and locked in one held section and registered there, so a
// signal removes it with the scratch files; a run that finds it locked lets
// it be and tries again a moment later, stoppable meanwhile.
class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (fd_ < 0) return;
    const HeldSignals held;
    unregisterScratch(name_);
    ::unlink(name_.c_str());  // removed while locked: nobody waits on it in vain
    ::close(fd_);             // closing releases the lock
  }
  // Waits for the lock; false with errno set when it cannot be had.
  bool take(const std::string& name) {
    name_ = name;
    for (;;) {
      int outcome = 0;
      int error = 0;
      {
        const HeldSignals held;
        outcome = tryTake();
        error = errno;
      }
      errno = error;  // the section's end may change it
      if (outcome != 0) return outcome > 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

 private:
  // 1: locked and registered; 0: another run holds it; -1: failed, errno set.
  int tryTake() {
    for (;;) {
      fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      // A lock file left by another user may be read-only for this one.
      if (fd_ < 0) fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) return -1;
      fileMade("lock");
      int locked = -1;
      do {
        locked = ::flock(fd_, LOCK_EX | LOCK_NB);
      } while (locked != 0 && errno == EINTR);
      const int error = errno;
      struct stat held {};
      struct stat named {};
      const bool same = locked == 0 && ::fstat(fd_, &held) == 0 &&
                        ::stat(name_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                        held.st_ino == named.st_ino;
      if (same && registerScratch(name_) >= 0) return 1;
      if (same) ::unlink(name_.c_str());  // locked by this run, but no slot to register it in
      ::close(fd_);
      fd_ = -1;
      if (same) {
        errno = EMFILE;
        return -1;
      }
      if (locked != 0) {
        if (error == EWOULDBLOCK) return 0;
        errno = error;
        return -1;
      }
      // Locked a file already removed by the run before: the name's new file.
    }
  }

  std::string name_;
  int fd_ = -1;
};

extern "C" void removeScratchAndEnd(int signal) {
  const int savedErrno = errno;
  deferredSignal.store(signal);
  handlerEnding.store(true);
  if (sectionsHeld.load() > 0) {
    handlerEnding.store(false);
    errno = savedErrno;
    return;
  }
  deferredSignal.store(0);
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
  // Made and registered in one held section: a signal taken meanwhile, in
  // any thread, finds the file in the table or not yet made.
  int fd = -1;
  int error = 0;
  {
    const HeldSignals held;
    fd = ::mkstemp(name.data());
    if (fd >= 0) fileMade("scratch");
    if (fd >= 0 && registerScratch(name) < 0) {
      ::close(fd);
      ::unlink(name.c_str());
      fd = -1;
      errno = EMFILE;
    }
    error = errno;
  }
  if (fd < 0) {
    errno = error;
    return std::nullopt;
  }
  const bool ready = ::fchmod(fd, mode) == 0;
  const int modeError = errno;
  ::close(fd);
  if (!ready) {
    removeScratchFile(name);
    errno = modeError;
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

bool nameFits(const std::string& name) {
  if (name.size() >= PATH_MAX) return false;
  const std::string folder = folderOf(name);
  // The folder's own limit (255 bytes on the usual file systems); when the
  // folder is not there to ask, the usual limit.
  long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  return name.size() - folder.size() <= static_cast<std::size_t>(longest);
}

void installOutputSignalHandling() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) catchSignal(signal);
  ::signal(SIGXFSZ, SIG_IGN);
}

#endif

namespace {

bool reservedAs(const std::string& lastPart, std::string_view reserved, bool scratchForm) {
  constexpr std::string_view kPrefix = ".hdfe-";
  const std::size_t size = scratchForm ? kPrefix.size() + 6 : reserved.size();
  if (lastPart.size() != size) return false;
  for (std::size_t k = 0; k < size; ++k) {
    const auto c = static_cast<unsigned char>(lastPart[k]);
    if (k >= kPrefix.size() && scratchForm) {
      if (std::isalnum(c) == 0) return false;
    } else if (std::tolower(c) != reserved[k]) {
      return false;
    }
  }
  return true;
}

std::string lastPartOf(const std::string& name) { return name.substr(folderLength(name)); }

}  // namespace

std::string reservedNameReason(const std::string& name) {
  for (const std::string& spelled : {name, resolvedOutputName(name)}) {
    const std::string last = lastPartOf(spelled);
    if (reservedAs(last, kLockFileName, false)) {
      return "the name " + std::string(kLockFileName) +
             " is kept for the lock file the tools take while they write; choose another name";
    }
    if (reservedAs(last, ".hdfe-", true)) {
      return "names of the form .hdfe-XXXXXX are kept for the tools' scratch files; choose "
             "another name";
    }
  }
  return {};
}

namespace {

void (*betweenRenamesHook)() = nullptr;

}  // namespace

void setBetweenRenamesHook(void (*hook)()) { betweenRenamesHook = hook; }

SetReplacement replaceSetByScratches(const std::vector<std::string>& scratches,
                                     const std::vector<std::string>& targets) {
  assert(scratches.size() == targets.size());
  // Each folder once, in an order every run shares, so two runs that lock
  // the same two folders never wait for each other crosswise.
  std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> folders;
  for (const std::string& target : targets) {
    const std::string folder = folderOf(target);
    const std::optional<FileIdentity> identity = fileIdentity(folder + ".");
    if (!identity) continue;  // the rename fails and says why
    folders.emplace_back(identity->device, identity->inode, folder);
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end(),
                            [](const auto& a, const auto& b) {
                              return std::get<0>(a) == std::get<0>(b) &&
                                     std::get<1>(a) == std::get<1>(b);
                            }),
                folders.end());
  SetReplacement outcome;
  std::vector<std::unique_ptr<FolderLock>> locks;
  for (const auto& folder : folders) {
    const std::string name = std::get<2>(folder) + kLockFileName;
    locks.push_back(std::make_unique<FolderLock>());
    if (!locks.back()->take(name)) {
      outcome.error = errno;
      outcome.lockFile = name;
      return outcome;
    }
  }
  // Signals are held only once the locks are: a run waiting for another
  // can still be stopped. The locks go first (their files with them), then
  // a signal held off meanwhile takes effect.
  std::optional<HeldSignals> held;
  held.emplace();
  for (std::size_t k = 0; k < targets.size(); ++k) {
    if (k > 0 && betweenRenamesHook != nullptr) betweenRenamesHook();
    if (!replaceByScratch(scratches[k], targets[k])) {
      outcome.error = errno;
      break;
    }
    ++outcome.replaced;
  }
  locks.clear();
  held.reset();
  return outcome;
}

}  // namespace services
}  // namespace hdfe
