#pragma once
// The few places where the operating system shows: the console streams, the
// local clock, replacing a file by a complete scratch file and removing that
// scratch file when the run is interrupted. Everything else is portable C++.
//
// File names are byte strings throughout and are handed to the system
// unchanged: on Windows they are in the ANSI code page, so names written in
// Shift_JIS inside the input files work on a Japanese Windows.

#include <ctime>
#include <string>

namespace hdfe {

// Puts standard input, output and error in binary mode, so a line end
// written as CR LF reaches the console or a redirected file as CR LF (never
// CR CR LF) and a name typed at a prompt is read byte for byte. Nothing to do
// on POSIX systems.
void useBinaryConsole();

// The local date and time of `when`.
std::tm localTime(std::time_t when);

// The name of the scratch file that receives the content of `target` before
// it replaces it: beside the target (same folder, hence same volume, so the
// replacement is a rename) and unique to this process.
std::string scratchNameFor(const std::string& target);

// Replaces `target` (which may exist) by `scratch` in one step: a reader
// sees either the old file or the complete new one. Returns an empty text on
// success, else the system's reason; the scratch file is then left in place.
std::string replaceFile(const std::string& scratch, const std::string& target);

// The system's reason for the last failed C library file call (errno).
std::string lastFileError();

// While a name is set here, an interruption of the process (Ctrl-C, a
// termination request, the console window closed) removes that file before
// the process ends, so an interrupted write leaves no scratch file behind.
// The first call installs the handlers. An empty name clears it.
void removeOnInterrupt(const std::string& scratch);

}  // namespace hdfe
