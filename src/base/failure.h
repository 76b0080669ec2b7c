#pragma once
// The fatal stop. A routine that meets a condition the run cannot survive
// throws FatalStop carrying the message lines still to be written and the
// console stream they belong on; only the run driver prints them and ends the
// process (exit status 1). Lines hold their text without the line end.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace hdfe {
inline namespace base {

enum class Channel { Out, Err };

// Where in an input file a stop was found, for tools that point at the
// problem; the message lines stay the run's own.
struct InputLocation {
  std::string file;
  std::int32_t line = 0;    // counts from 1; 0: not known
  std::int32_t column = 0;  // counts from 1; 0: not known
  std::string text;         // the offending value as written
};

struct FatalStop : std::runtime_error {
  FatalStop(Channel channel, std::vector<std::string> lines, InputLocation where = {});
  Channel channel;
  std::vector<std::string> lines;
  InputLocation where;
  // What is wrong, without the place, for a tool that shows `where` in
  // columns of its own; empty when the reader says it only in its lines.
  std::string problem;
};

// An input reader's failure: one message line on standard error.
[[noreturn]] void inputFailure(std::string line, InputLocation where = {});

}  // namespace base
}  // namespace hdfe
