#pragma once
// The program version: the first line of every info file and the text of
// --version in every executable. Its one definition is the project version in
// CMakeLists.txt, which the build passes in as HDFE_VERSION.

#ifndef HDFE_VERSION
#error "HDFE_VERSION is defined by the build from the project version"
#endif

namespace hdfe {
inline namespace services {

inline constexpr const char* kVersionText = "Version " HDFE_VERSION;

}  // namespace services
}  // namespace hdfe
