#pragma once
// The evaluation compiled to WebAssembly for the what-if page, embedded at
// build time; absent from a build made without emscripten.

#include <optional>
#include <string_view>

namespace hdfe::whatif {

std::optional<std::string_view> whatIfModule();

// What to do to get the module, for a build without it.
inline constexpr std::string_view kModuleMissing =
    "this hdfe-report was built without the what-if page's evaluation module: install "
    "emscripten (sudo apt-get install emscripten) and build hdfe again";

}  // namespace hdfe::whatif
