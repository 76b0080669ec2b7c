#pragma once
// What a study says on its way besides its rows: a --vary range whose last
// value falls off its step, a key a sensitivity leaves out, the load keys'
// figures, an own route, results files not written. Kept as data, its
// severity beside its text, so that each surface says it its own way (the
// console's and the page's lines, Python's warnings) and none reads a label
// back out of a line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "input/route_file.h"

namespace hdfe::study {

enum class NoteSeverity : std::uint8_t { Note, Warning };

struct StudyNote {
  NoteSeverity severity = NoteSeverity::Note;
  // The sentence, without its label; it may quote input files' names as
  // their bytes (Shift_JIS): a surface writing UTF-8 decodes it.
  std::string text;
};

// "note" or "warning", for surfaces that hand the severity on as a word.
std::string_view severityWord(NoteSeverity severity);

// The note as the console and the page say it: "Note: ..." or "Warning: ...".
std::string noteLine(const StudyNote& note);

// A note of a sentence that has no full stop of its own yet.
StudyNote noteOf(const std::string& sentence);

// What an own route is and that its figures certify nothing.
StudyNote routeNote(const RouteTable& route);

// That the results files of `variants` variants could not be written.
StudyNote resultsNotWritten(std::size_t variants);

}  // namespace hdfe::study
