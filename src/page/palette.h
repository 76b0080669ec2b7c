#pragma once
// The one palette of the tools' pages: every colour a page draws with, named
// by its hue, with what it stands for. Two designs set against each other are
// blue and orange everywhere (vehicle A and B of a comparison, the feasible
// variants and the best one, the tornado's sides); page.css tints A's and B's
// cells and tags with the same blue and orange.

namespace hdfe {
inline namespace page {
namespace palette {

// Blue: vehicle A, the feasible variants, URBAN on the fuel map.
inline constexpr const char* kBlue = "#1f5fa8";
inline constexpr const char* kLightBlue = "#7fa9d9";  // A's second line, a tornado's low side
inline constexpr const char* kPaleBlue = "#e3edf8";   // A's tint
inline constexpr const char* kDarkBlue = "#0b2f6b";   // A's seconds behind the target
inline constexpr const char* kSteelBlue = "#4477aa";  // a bar of no series of its own

// Orange: vehicle B, the best design or variant.
inline constexpr const char* kOrange = "#d9730d";
inline constexpr const char* kLightOrange = "#f0b27a";  // B's second line
inline constexpr const char* kPaleOrange = "#fcebdc";   // B's tint
inline constexpr const char* kDarkOrange = "#8a3b00";   // B's seconds behind the target
inline constexpr const char* kPeach = "#fde7cf";        // the schedule-noise band

// What must catch the eye: seconds behind the target, the Pareto front.
inline constexpr const char* kRed = "#d62728";

inline constexpr const char* kGreen = "#2a9d4b";      // the gear
inline constexpr const char* kLeafGreen = "#2ca02c";  // the road gradient
inline constexpr const char* kPaleGreen = "#cdebc5";  // seconds with the engine off
inline constexpr const char* kPurple = "#6a1b9a";     // HIGHWAY on the fuel map
inline constexpr const char* kCyan = "#00a5cf";       // points outside the measured map

// Greys, darkest first (the number: how light, in %).
inline constexpr const char* kBlack = "#000000";   // the measured map points
inline constexpr const char* kGrey7 = "#111111";   // the base of a study, the full-load curve
inline constexpr const char* kGrey13 = "#222222";  // the base of a search
inline constexpr const char* kGrey20 = "#333333";  // a total
inline constexpr const char* kGrey33 = "#555555";  // the target speed
inline constexpr const char* kGrey40 = "#666666";  // the motoring curve
inline constexpr const char* kGrey60 = "#9a9a9a";  // a study's infeasible variants
inline constexpr const char* kGrey67 = "#aaaaaa";  // a negative share
inline constexpr const char* kGrey73 = "#b9b9b9";  // a search's infeasible designs
inline constexpr const char* kGrey91 = "#e9e9e9";  // seconds at standstill

}  // namespace palette
}  // namespace page
}  // namespace hdfe
