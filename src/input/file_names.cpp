/*
 * Resolves names written inside input files against a folder, using separator and drive rules
 * chosen by PathStyle. folderOf splits a folder off a path, and nameInFolder joins a name onto
 * one. filesBeside and inputPath take the folder from the InputFiles layers. namesReadElsewhere
 * compares each resolved path with the same name in the working directory, and folderNote reports
 * the names that differ. commandWord and scheduleCommand build command text that can be pasted
 * into a shell.
 */
#include "input/file_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "input/freeformat.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace hdfe {
inline namespace input {
namespace {

bool isSeparator(char c, PathStyle style) {
  return c == '/' || (style != PathStyle::Posix && c == '\\');
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool hasDrive(std::string_view name, PathStyle style) {
  return style != PathStyle::Posix && name.size() >= 2 && isDriveLetter(name[0]) && name[1] == ':';
}

// The first byte of a Shift_JIS double-byte character.
bool isShiftJisLead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace

// Code page 932 selects the Shift_JIS style, so that folderOf skips trail bytes.
PathStyle nativePathStyle() {
#ifdef _WIN32
  // File names are passed to the system in its ANSI code page.
  return GetACP() == 932 ? PathStyle::WindowsShiftJis : PathStyle::Windows;
#else
  return PathStyle::Posix;
#endif
}

bool isAbsoluteName(std::string_view name, PathStyle style) {
  if (name.empty()) return false;
  // A leading separator makes "\\server\share" absolute, and a drive makes the drive-relative
  // "C:data" absolute too.
  return isSeparator(name[0], style) || hasDrive(name, style);
}

std::string folderOf(std::string_view path, PathStyle style) {
  // Starting past the drive keeps it: "C:spec.txt" gives "C:". For "../t5/spec.txt" the separators
  // sit at indices 2 and 5, so end becomes 6 and the result is "../t5/".
  std::size_t end = hasDrive(path, style) ? 2 : 0;
  for (std::size_t k = end; k < path.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(path[k]);
    // A lead byte in the last position has no trail byte, so it is treated as a single byte.
    if (style == PathStyle::WindowsShiftJis && isShiftJisLead(c) && k + 1 < path.size()) {
      ++k;  // the trail byte belongs to the character
    } else if (isSeparator(path[k], style)) {
      end = k + 1;
    }
  }
  return std::string(path.substr(0, end));
}

std::string nameInFolder(std::string_view folder, std::string_view name, PathStyle style) {
  // No separator is inserted, so the folder must already end with one (or be a bare drive), as
  // folderOf results do.
  if (folder.empty() || name.empty() || isAbsoluteName(name, style)) return std::string(name);
  std::string path(folder);
  return path.append(name);
}

InputFiles filesBeside(const std::string& specName) {
  InputFiles files;
  files.folder = folderOf(specName);
  return files;
}

std::vector<std::string> namesInside(const RunSettings& s) {
  std::vector<std::string> names;
  for (const std::string* name :
       {&s.EngineFile, &s.TransmissionFile, &s.ShiftParamFile, &s.FullLoadCurveFile,
        &s.MotoringCurveFile, &s.FuelMapFile, &s.UrbanScheduleFile, &s.HighwayScheduleFile}) {
    // Trailing blanks are trimmed and unset (empty) names are dropped; duplicates are kept.
    std::string trimmed = *name;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    if (!trimmed.empty()) names.push_back(trimmed);
  }
  return names;
}

const std::string& folderOf(const InputFiles& files) {
  for (const InputFiles* layer = &files; layer != nullptr; layer = layer->common) {
    if (!layer->folder.empty()) return layer->folder;
  }
  // Every layer is empty here, so this is the empty string that stands for the working directory.
  return files.folder;
}

std::string inputPath(const std::string& name, const InputFiles& files) {
  return nameInFolder(folderOf(files), name);
}

std::vector<std::string> namesReadElsewhere(const std::vector<std::string>& names,
                                            const InputFiles& files) {
  namespace fs = std::filesystem;
  std::vector<std::string> elsewhere;
  const std::string& folder = folderOf(files);
  std::error_code error;
  if (folder.empty() || fs::equivalent(fs::path(folder), fs::path("."), error)) return elsewhere;
  for (const std::string& name : names) {
    const std::string path = nameInFolder(folder, name);
    // Equal only when the name is absolute, and then no folder applies.
    if (path == name) continue;
    // Only a file of that name here makes the folder matter: a name the
    // working directory does not hold cannot be mistaken for another file.
    if (!fs::exists(fs::path(name), error)) continue;
    // When the folder lacks the file, equivalent fails and returns false, so the name is still
    // listed.
    if (fs::equivalent(fs::path(path), fs::path(name), error)) continue;
    bool known = false;
    // A linear scan skips repeats and keeps the order in which names were first seen.
    for (const std::string& n : elsewhere) known = known || n == name;
    if (!known) elsewhere.push_back(name);
  }
  return elsewhere;
}

std::string commandWord(const std::string& name, PathStyle style) {
  const bool windows = style != PathStyle::Posix;
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '/' || c == '+' || (windows && (c == '\\' || c == ':'));
  });
  if (plain) return name;
  // Characters inside the double quotes are left unchanged.
  if (windows) return "\"" + name + "\"";
  std::string quoted = "'";
  // Each apostrophe closes the quote, adds an escaped one and reopens it: it's becomes 'it'\''s'.
  for (char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string scheduleCommand(const std::string& specName, const std::string& urbanName,
                            const std::string& highwayName, const InputFiles& files) {
  const auto path = [&](const std::string& name) {
    // Schedule names are trimmed and resolved in the folder, while the specification name is used
    // as given.
    return commandWord(inputPath(trimTrailingBlanks(name), files));
  };
  return "hdfe-schedule " + commandWord(specName) + " " + path(urbanName) + " " + path(highwayName);
}

std::string scheduleCommand(const std::string& specName, const RunSettings& settings,
                            const InputFiles& files) {
  return scheduleCommand(specName, settings.UrbanScheduleFile, settings.HighwayScheduleFile, files);
}

std::string folderNote(const std::string& specName, const std::vector<std::string>& names,
                       const InputFiles& files) {
  if (names.empty()) return {};
  constexpr std::size_t kNamesShown = 3;
  std::string list;
  // Three names give "a, b and c"; five give "a, b, c" here and then " and 2 more".
  for (std::size_t k = 0; k < names.size() && k < kNamesShown; ++k) {
    if (k > 0) list += k + 1 == names.size() ? " and " : ", ";
    list += names[k];
  }
  if (names.size() > kNamesShown) {
    list += " and " + std::to_string(names.size() - kNamesShown) + " more";
  }
  return "the files named in " + specName + " are read in its folder " + folderOf(files) +
         ", as hdfe reads them when run there; hdfe run in this folder would look for " + list +
         " here instead";
}

}  // namespace input
}  // namespace hdfe
