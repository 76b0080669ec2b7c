#pragma once
// The console and the clock, where they differ between operating systems.
// Writing output files has its own system layer (run/output_files.h).

#include <ctime>

namespace hdfe {

// Puts standard input, output and error in binary mode, so a line end
// written as CR LF reaches the console or a redirected file as CR LF (never
// CR CR LF) and a name typed at a prompt is read byte for byte. Nothing to do
// on POSIX systems.
void useBinaryConsole();

// The local date and time of `when`.
std::tm localTime(std::time_t when);

}  // namespace hdfe
