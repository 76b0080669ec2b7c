#pragma once
// A name typed at a console prompt is read like a value in an input file: a
// slash ends an unquoted value, so results/run1 is taken as results and
// /tmp/run1 as no name at all. The prompt itself stays as it is; a note on
// standard error says what became of such a name.

#include <istream>
#include <string>
#include <string_view>

#include "input/input_files.h"

namespace hdfe {
inline namespace run {

// The note for the text typed at a prompt (the lines the read took), or an
// empty text when no slash cut the name.
std::string slashNote(std::string_view typed);

// The note for a number of an input file that a comma cut, read as its
// whole part: "hdfe: a comma ends the value '4,875' on line 5 of spec.txt:
// it is read as 4; ...".
std::string commaNote(const InputNote& note);

// Reads the name with the console's free-format read and keeps the text the
// read took from the console.
class TypedName {
 public:
  explicit TypedName(std::istream& console);
  ~TypedName();
  TypedName(const TypedName&) = delete;
  TypedName& operator=(const TypedName&) = delete;

  std::istream& in() { return in_; }
  const std::string& typed() const { return buffer_.seen; }

 private:
  // Passes the console's characters on one at a time and keeps each.
  struct Recorder : std::streambuf {
    explicit Recorder(std::streambuf* source) : source(source) {}
    int_type underflow() override;
    std::streambuf* source;
    std::string seen;
    char current = 0;
  };
  Recorder buffer_;
  std::istream in_;
};

}  // namespace run
}  // namespace hdfe
