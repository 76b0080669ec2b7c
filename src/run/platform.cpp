#include "run/platform.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <mutex>
#else
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#endif

namespace hdfe {

std::string lastFileError() { return std::strerror(errno); }

#ifdef _WIN32

void useBinaryConsole() {
  // The C runtime's text mode would turn every LF into CR LF, so the CR LF
  // written by the program would come out as CR CR LF.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::tm localTime(std::time_t when) {
  std::tm local{};
  localtime_s(&local, &when);
  return local;
}

// The scratch name is the target's name with a suffix: the folder part is
// never taken apart, because in Shift_JIS the second byte of a double-byte
// character can be the backslash that separates folders.
std::string scratchNameFor(const std::string& target) {
  return target + ".partial-" + std::to_string(GetCurrentProcessId());
}

namespace {

std::string systemMessage(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 && text != nullptr ? std::string(text, length)
                                                      : "system error " + std::to_string(code);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

}  // namespace

std::string replaceFile(const std::string& scratch, const std::string& target) {
  // A plain rename onto an existing file fails on Windows; this form replaces
  // it, and returns only once the new file's entry is on the disk.
  if (MoveFileExA(scratch.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  return systemMessage(GetLastError());
}

namespace {

// The console control handler runs on a thread of its own while the program
// goes on. A file the program still holds open cannot be deleted on Windows,
// so the handler tries again until the writer has closed it (the writes take
// milliseconds) and gives up after four seconds; closing the console window
// leaves five before the system ends the process.
std::mutex pendingLock;
std::string pendingScratch;

BOOL WINAPI removePendingScratch(DWORD) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    {
      const std::lock_guard<std::mutex> guard(pendingLock);
      if (pendingScratch.empty()) break;
      if (DeleteFileA(pendingScratch.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) {
        pendingScratch.clear();
        break;
      }
    }
    Sleep(20);
  }
  return FALSE;  // the default handling ends the process
}

}  // namespace

void removeOnInterrupt(const std::string& scratch) {
  static const bool installed = SetConsoleCtrlHandler(removePendingScratch, TRUE) != 0;
  (void)installed;
  const std::lock_guard<std::mutex> guard(pendingLock);
  pendingScratch = scratch;
}

#else

void useBinaryConsole() {}

std::tm localTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

// A hidden file beside the target.
std::string scratchNameFor(const std::string& target) {
  namespace fs = std::filesystem;
  fs::path scratch(target);
  std::string scratchName(".");
  scratchName += scratch.filename().string();
  scratchName += ".partial-";
  scratchName += std::to_string(::getpid());
  scratch.replace_filename(scratchName);
  return scratch.string();
}

std::string replaceFile(const std::string& scratch, const std::string& target) {
  if (std::rename(scratch.c_str(), target.c_str()) == 0) return {};
  return lastFileError();
}

namespace {

// Read by the signal handler, so a plain buffer and a flag of the type a
// handler may read; the flag is lowered while the name changes.
constexpr std::size_t kPendingCapacity = 4096;
char pendingScratch[kPendingCapacity];
volatile std::sig_atomic_t pendingSet = 0;

void removePendingScratch(int signal) {
  if (pendingSet) ::unlink(pendingScratch);
  // Then end as the signal would have ended the process without the handler.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void installInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = removePendingScratch;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace

void removeOnInterrupt(const std::string& scratch) {
  static const bool installed = (installInterruptHandlers(), true);
  (void)installed;
  pendingSet = 0;
  if (scratch.empty() || scratch.size() >= kPendingCapacity) return;
  std::memcpy(pendingScratch, scratch.c_str(), scratch.size() + 1);
  pendingSet = 1;
}

#endif

}  // namespace hdfe
