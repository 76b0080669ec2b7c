#pragma once
// The quick read of a gear schedule's usual line.

#include <cstdint>
#include <string_view>

namespace hdfe {
inline namespace input {

// The two values of a usual line as written, views into the line.
struct UsualScheduleWords {
  std::string_view time;
  std::string_view gear;
};

// A plain time word and a gear of decimal digits, separated by blanks or one
// comma (the line as the free-format read sees it, without its line end).
// False for any other line, which the general free-format read takes
// instead; where this read gives a gear, the general read gives the same,
// from the same two words.
bool readUsualScheduleLine(std::string_view line, std::int32_t& gear,
                           UsualScheduleWords* words = nullptr);

}  // namespace input
}  // namespace hdfe
