#pragma once
// Requirements a variant must meet to count: a numeric column of the study
// table compared with a number or with the base vehicle's own value
// ("highway_lack_of_torque_s<=0", "gradeability_pct>=25",
// "urban_km_per_l>=base"). A variant is feasible when it is complete and
// meets every requirement; the first it fails is named.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/columns.h"

namespace hdfe::study {

enum class Comparison { Less, LessOrEqual, Greater, GreaterOrEqual, Equal, NotEqual };

struct Requirement {
  std::string text;  // as typed, without blanks: the name in the table
  std::string column;
  Comparison comparison = Comparison::LessOrEqual;
  bool againstBase = false;  // compared with the base vehicle's value
  double value = 0.0;        // otherwise with this number
  std::size_t index = 0;     // the column among the table's numbers, once bound
  // Added by the tool rather than typed: following the cycles as the base
  // vehicle does (--allow-behind-target lifts it).
  bool byDefault = false;
};

// Reads COLUMN OP VALUE, OP one of <= >= < > == != (= for ==), VALUE a
// number or `base`. A malformed expression throws FatalStop naming it.
Requirement parseRequirement(std::string_view expression);

// Ties each requirement to its column; an unknown column throws FatalStop
// with the columns there are.
void bindRequirements(std::vector<Requirement>& requirements, const NumericColumns& columns);

bool needsBase(const std::vector<Requirement>& requirements);

// Following the cycles is part of every answer: a fuel economy bought by
// falling behind the target speed is no gain. Appends, for each cycle whose
// seconds behind the target the user does not already require anything of,
// `urban_behind_target_s<=base` and `highway_behind_target_s<=base`, and
// `ROUTE_behind_target_s<=base` for each own route of `scope`, marked
// byDefault.
void addFollowingTheCycles(std::vector<Requirement>& requirements, const FigureScope& scope = {});

// What lifts the default requirements, for the messages that name them.
inline constexpr const char* kAllowBehindTarget = "--allow-behind-target";

// The first requirement the row's numbers fail, none when it meets them all.
// A NaN on either side fails (a figure the variant does not have, a base that
// stopped).
std::optional<std::size_t> firstFailed(const std::vector<Requirement>& requirements,
                                       const std::vector<double>& numbers,
                                       const std::vector<double>& base);

// How far the row's numbers are from meeting the requirement, relative to
// its right side (at least 1 in magnitude): 0 when met, positive otherwise,
// growing with the gap, so a search can tell a near miss from a far one. A
// NaN on either side is a miss of 1.
double shortfall(const Requirement& requirement, const std::vector<double>& numbers,
                 const std::vector<double>& base);

// The right side of a requirement for a row: its number, or the base's value
// (NaN when the base has none; for a requirement added by default, infinity:
// a base that stops follows the cycles worse than any complete variant).
double limitOf(const Requirement& requirement, const std::vector<double>& base);

// How a row misses a requirement, in words and with the column's own
// decimals: "is 17, 17 above the base's 0" (for
// "highway_behind_target_s<=base" with a base of 0 s); empty when it meets it.
std::string missText(const Requirement& requirement, const std::vector<double>& numbers,
                     const std::vector<double>& base, const NumericColumns& columns);

}  // namespace hdfe::study
