#pragma once
// Where a file named inside an input file is looked for. hdfe takes every
// name relative to the working directory. The other tools take the names
// written inside a vehicle's files relative to the folder of its
// specification file, so that a vehicle reads the same files whatever folder
// the tool is started in: exactly the files hdfe reads when it is started in
// that folder. The specification file's own name, given on the command line,
// is always taken as given.

#include <string>
#include <string_view>
#include <vector>

#include "input/input_files.h"
#include "input/records.h"

namespace hdfe {
inline namespace input {

// How the operating system spells a path. On Windows a name is absolute when
// it starts with a drive letter ("C:\data", also the drive-relative "C:data")
// or a separator ("\data", "\\server\share"), and "\" separates folders as
// "/" does; with a Japanese code page the second byte of a double-byte
// character may be the byte of "\" and then separates nothing.
enum class PathStyle { Posix, Windows, WindowsShiftJis };

PathStyle nativePathStyle();

bool isAbsoluteName(std::string_view name, PathStyle style = nativePathStyle());

// The folder part of a path, with its final separator ("../t5/spec.txt" ->
// "../t5/", "C:spec.txt" -> "C:"); empty for a bare file name.
std::string folderOf(std::string_view path, PathStyle style = nativePathStyle());

// `name` taken in `folder` (a folderOf result): an absolute name or an empty
// folder leaves the name as it is.
std::string nameInFolder(std::string_view folder, std::string_view name,
                         PathStyle style = nativePathStyle());

// The files of the vehicle whose specification file is `specName`, for the
// tools that read a vehicle in its own folder.
InputFiles filesBeside(const std::string& specName);

// The path the name `name`, written inside an input file, is read from.
std::string inputPath(const std::string& name, const InputFiles& files);

// The file names the specification and engine files give, as written: the
// engine, transmission, shift parameter, torque curve, fuel map and gear
// schedule files.
std::vector<std::string> namesInside(const RunSettings& settings);

// The folder names are taken in (the first layer's that gives one); empty:
// the working directory.
const std::string& folderOf(const InputFiles& files);

// The names among `names` (as written inside the input files) for which the
// working directory holds a file that is not the one read in the folder of
// `files`: a real ambiguity. Empty when that folder is the working directory.
std::vector<std::string> namesReadElsewhere(const std::vector<std::string>& names,
                                            const InputFiles& files);

// A file name as a command line takes it, for commands the tools suggest:
// as it is when it holds only letters, digits and . _ - / + (and \ : on
// Windows), else quoted: '...' for a POSIX shell (an apostrophe as '\''),
// "..." for the Windows command prompt.
std::string commandWord(const std::string& name, PathStyle style = nativePathStyle());

// The command that writes the vehicle's own two gear schedules anew, run
// from the working directory: hdfe-schedule with the specification file and
// the paths the schedule names of `settings` are read from.
std::string scheduleCommand(const std::string& specName, const RunSettings& settings,
                            const InputFiles& files);
// The same for schedule names as written.
std::string scheduleCommand(const std::string& specName, const std::string& urbanName,
                            const std::string& highwayName, const InputFiles& files);

// The one note a tool gives when the vehicle of `specName` is read in a
// folder that is not the working directory and `names` (namesReadElsewhere)
// would be other files for hdfe run here; empty when `names` is empty.
std::string folderNote(const std::string& specName, const std::vector<std::string>& names,
                       const InputFiles& files);

}  // namespace input
}  // namespace hdfe
