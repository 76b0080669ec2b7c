#pragma once
// The program version: the first line of every info file and the text of
// --version in every executable.

namespace hdfe {

inline constexpr const char* kVersionText = "Version 20221014";

}  // namespace hdfe
