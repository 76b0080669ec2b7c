#pragma once
// The console and the clock, where they differ between operating systems.
// Writing output files has its own system layer (run/output_files.h).

#include <atomic>
#include <ctime>

namespace hdfe {

// Puts standard input, output and error in binary mode, so a line end
// written as CR LF reaches the console or a redirected file as CR LF (never
// CR CR LF) and a name typed at a prompt is read byte for byte. Nothing to do
// on POSIX systems.
void useBinaryConsole();

// The local date and time of `when`.
std::tm localTime(std::time_t when);

// Whether standard error is a terminal (a progress line is then worth showing).
bool standardErrorIsTerminal();

// From now on Ctrl-C (on Windows also Ctrl-Break) only sets `request`, which
// must outlive the process's work, instead of ending the process. Called
// after installOutputSignalHandling, it takes precedence over it for Ctrl-C.
void requestStopOnInterrupt(std::atomic<bool>& request);

}  // namespace hdfe
