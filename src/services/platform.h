#pragma once
// The console and the clock, where they differ between operating systems.
// Writing output files has its own system layer (services/output_files.h).

#include <atomic>
#include <ctime>

namespace hdfe {
inline namespace services {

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

// For a process that evaluates vehicle after vehicle on several threads: each
// evaluation allocates and frees the same few hundred kilobytes of traces.
// The C library would give the freed top of each thread's heap back to the
// system and take it again for the next vehicle, a page fault every 4 kB
// under the address-space lock every thread shares; this keeps it instead.
// Memory stays what the busiest moment needed.
void keepFreedMemory();

}  // namespace services
}  // namespace hdfe
