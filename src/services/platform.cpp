#include "services/platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#else
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <csignal>
#endif

namespace hdfe {
inline namespace services {

namespace {

// The one request a Ctrl-C sets; a handler can reach nothing else.
std::atomic<bool>* interruptRequest = nullptr;
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

#ifdef _WIN32

namespace {

BOOL WINAPI onConsoleInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interruptRequest->store(true);
  return TRUE;  // handled: the handlers registered before are not called
}

}  // namespace

bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

void requestStopOnInterrupt(std::atomic<bool>& request) {
  interruptRequest = &request;
  SetConsoleCtrlHandler(onConsoleInterrupt, TRUE);
}

// The Windows heap keeps freed blocks for reuse on its own.
void keepFreedMemory() {}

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

#else

namespace {

extern "C" void onInterruptSignal(int) { interruptRequest->store(true); }

}  // namespace

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

void requestStopOnInterrupt(std::atomic<bool>& request) {
  interruptRequest = &request;
  struct sigaction action {};
  action.sa_handler = onInterruptSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
}

void useBinaryConsole() {}

void keepFreedMemory() {
#ifdef __GLIBC__
  // Setting either threshold also ends their automatic adjustment; blocks
  // beyond 32 MB are still mapped and returned on their own.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

std::tm localTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

#endif

}  // namespace services
}  // namespace hdfe
