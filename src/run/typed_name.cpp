/*
 * TypedName's istream reads through a Recorder that pulls the console's characters one by one and
 * keeps each, so the text the read took is known afterwards; slashNote judges that text, and
 * commaNote words the note for a number a comma cut.
 */
#include "run/typed_name.h"

namespace hdfe {
inline namespace run {

// buffer_ is declared before in_, so the Recorder exists before the istream is given its address.
TypedName::TypedName(std::istream& console) : buffer_(console.rdbuf()), in_(&buffer_) {}

TypedName::~TypedName() = default;

TypedName::Recorder::int_type TypedName::Recorder::underflow() {
  if (source == nullptr) return traits_type::eof();
  const int_type c = source->sbumpc();
  if (traits_type::eq_int_type(c, traits_type::eof())) return c;
  current = traits_type::to_char_type(c);
  seen += current;
  // A get area of one character means nothing is taken from the console before the read asks for
  // it.
  setg(&current, &current, &current + 1);
  return c;
}

// Example: 'results/run1' gives word 'results/run1' and taken 'results'; '/tmp/run1' gives an
// empty taken part, so the note says the name is blank.
std::string slashNote(std::string_view typed) {
  // The read passes over lines without a value and takes the name from the
  // last line it touched.
  while (!typed.empty() && (typed.back() == '\n' || typed.back() == '\r')) typed.remove_suffix(1);
  const std::size_t lineStart = typed.rfind('\n');
  std::string_view line = lineStart == std::string_view::npos ? typed : typed.substr(lineStart + 1);
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  line.remove_prefix(first);
  if (line.front() == '\'' || line.front() == '"') return {};
  const std::size_t end = line.find_first_of(" \t,/");
  if (end == std::string_view::npos || line[end] != '/') return {};
  const std::size_t wordEnd = line.find_first_of(" \t,");
  const std::string word(line.substr(0, wordEnd));
  if (word == "/") return {};  // a slash alone is the read's own way to give no value
  const std::string taken(line.substr(0, end));
  const std::string became = taken.empty() ? "leaves the name blank, so it is asked for again"
                                           : "is taken as '" + taken + "'";
  return "hdfe: a slash ends a name typed here: '" + word + "' " + became +
         "; to keep the slash, type the name in quotes: '" + word + "'";
}

std::string commaNote(const InputNote& note) {
  // With written '4,875' and taken '4', fraction is '875'; written must be longer than taken.
  const std::string fraction = note.written.substr(note.taken.size() + 1);
  return "hdfe: a comma ends the value '" + note.written + "' on line " +
         std::to_string(note.line) + " of " + note.file + ": it is read as " + note.taken +
         " (a likely decimal comma); if " + note.taken + "." + fraction +
         " was meant, write it with a point";
}

}  // namespace run
}  // namespace hdfe
