/*
 * Parses, binds and checks the requirements a study row must meet. parseRequirement splits COLUMN
 * OP VALUE at the first run of operator characters. bindRequirements must then set each
 * requirement's index before firstFailed, shortfall or missText read a row. addFollowingTheCycles
 * appends the default comparisons with the base. Every check goes through holds and limitOf, so a
 * NaN on either side always fails, and a default requirement against a stopped base gets a limit
 * of infinity.
 */
#include "study/requirements.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "base/failure.h"
#include "base/fields.h"
#include "study/expression_text.h"

namespace hdfe::study {
namespace {

// Each parse error names the expression as it was given, untrimmed, after --require.
[[noreturn]] void refuseRequirement(std::string_view expression, const std::string& why) {
  throw FatalStop(Channel::Err, {"--require " + std::string(expression) + ": " + why});
}

// Longer operators first, so that <= is not read as <.
constexpr std::array<std::pair<std::string_view, Comparison>, 7> kOperators{{
    {"<=", Comparison::LessOrEqual},
    {">=", Comparison::GreaterOrEqual},
    {"==", Comparison::Equal},
    {"!=", Comparison::NotEqual},
    {"<", Comparison::Less},
    {">", Comparison::Greater},
    {"=", Comparison::Equal},
}};

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool holds(Comparison comparison, double left, double right) {
  switch (comparison) {
    case Comparison::Less:
      return left < right;
    case Comparison::LessOrEqual:
      return left <= right;
    case Comparison::Greater:
      return left > right;
    case Comparison::GreaterOrEqual:
      return left >= right;
    case Comparison::Equal:
      return left == right;
    case Comparison::NotEqual:
      // NaN is unequal to everything, so != also requires both sides to be numbers. Without that,
      // a missing figure would pass.
      return left != right && left == left && right == right;
  }
  return false;
}

}  // namespace

Requirement parseRequirement(std::string_view expression) {
  const std::string_view typed = trimmed(expression);
  // The column ends at the first operator character. The name check below admits only ASCII
  // letters, digits and _, so a column can never contain one.
  const std::size_t at = typed.find_first_of("<>=!");
  if (at == std::string_view::npos) {
    refuseRequirement(expression, "expected COLUMN<=VALUE (or >=, <, >, ==, !=)");
  }
  Requirement requirement;
  requirement.column = std::string(trimmed(typed.substr(0, at)));
  if (requirement.column.empty()) refuseRequirement(expression, "no column before the comparison");
  for (const char c : requirement.column) {
    if (!isNameCharacter(c))
      refuseRequirement(expression, "'" + requirement.column + "' is not a column name");
  }
  // The operator is the whole run of operator characters, so "x=<3" yields "=<". That run is not
  // in the table and is refused, as is a lone "!". With no value after it, the run reaches the end
  // of the text.
  const std::size_t valueAt = std::min(typed.find_first_not_of("<>=!", at), typed.size());
  const std::string_view symbol = typed.substr(at, valueAt - at);
  const auto known = std::find_if(kOperators.begin(), kOperators.end(),
                                  [&](const auto& entry) { return entry.first == symbol; });
  if (known == kOperators.end()) {
    refuseRequirement(expression, "'" + std::string(symbol) + "' is not a comparison");
  }
  requirement.comparison = known->second;
  const std::string_view value = trimmed(typed.substr(valueAt));
  if (value.empty()) refuseRequirement(expression, "no value after the comparison");
  // Only the exact, case-sensitive word base compares with the base vehicle.
  if (value == "base") {
    requirement.againstBase = true;
  } else if (!parseReal(value, requirement.value)) {
    const bool comma = value.find(',') != std::string_view::npos;
    refuseRequirement(expression, "'" + std::string(value) + "' is neither a number nor base" +
                                      (comma ? " (write decimals with a point)" : ""));
  }
  // Example: " urban_km_per_l >= base " gives the text urban_km_per_l>=base, with the blanks
  // dropped.
  requirement.text = requirement.column;
  requirement.text.append(symbol).append(value);
  return requirement;
}

void bindRequirements(std::vector<Requirement>& requirements, const NumericColumns& columns) {
  for (Requirement& requirement : requirements) {
    // Until this binding, index stays 0, and every later check indexes the row's numbers with it.
    const std::optional<std::size_t> index = columns.find(requirement.column);
    if (!index) {
      std::string known;
      for (const std::string& name : columns.names) known += (known.empty() ? "" : ", ") + name;
      throw FatalStop(Channel::Err, {"--require " + requirement.text + ": unknown column '" +
                                     requirement.column + "'; the numeric columns are " + known +
                                     routeColumnHint(requirement.column)});
    }
    requirement.index = *index;
  }
}

bool needsBase(const std::vector<Requirement>& requirements) {
  for (const Requirement& requirement : requirements) {
    if (requirement.againstBase) return true;
  }
  return false;
}

void addFollowingTheCycles(std::vector<Requirement>& requirements, const FigureScope& scope) {
  // Both cycles always get a default, and each own route of scope adds one more.
  std::vector<std::string> columns = {"urban_behind_target_s", "highway_behind_target_s"};
  // An own route is followed as the cycles are.
  for (const std::shared_ptr<const RouteTable>& route : scope.routes) {
    columns.push_back(route->name + "_behind_target_s");
  }
  for (const std::string& column : columns) {
    // A requirement the user states on the column is theirs to set.
    const bool stated = std::any_of(requirements.begin(), requirements.end(),
                                    [&](const Requirement& r) { return r.column == column; });
    // Any user requirement on the column, of any comparison, replaces the default, even a looser
    // one.
    if (stated) continue;
    // Built through the parser, so its text reads as if it had been typed.
    Requirement requirement = parseRequirement(column + "<=base");
    requirement.byDefault = true;
    requirements.push_back(std::move(requirement));
  }
}

double limitOf(const Requirement& requirement, const std::vector<double>& base) {
  if (!requirement.againstBase) return requirement.value;
  // A base vector too short for the index, such as an empty one, gives NaN.
  const double value = requirement.index < base.size() ? base[requirement.index] : NAN;
  // A base that stops has no seconds behind the target: any variant that
  // completes the cycles follows them better than it does.
  if (requirement.byDefault && value != value) return INFINITY;
  return value;
}

std::string missText(const Requirement& requirement, const std::vector<double>& numbers,
                     const std::vector<double>& base, const NumericColumns& columns) {
  // numbers must reach the bound index; nothing checks its length.
  const double left = numbers[requirement.index];
  const double right = limitOf(requirement, base);
  if (holds(requirement.comparison, left, right)) return {};
  // As a reader is shown the column (its own decimals), not the table's
  // 17 digits.
  const auto shown = [&](double value) {
    // Key columns come first, below keyCount. A route column of width 0 is shown with no decimals.
    if (requirement.index < columns.keyCount) return shownKeyText(value);
    if (const RouteFigureColumn* route = columns.routeColumn(requirement.index)) {
      return formatFixed(value, route->width == 0 ? 0 : route->decimals);
    }
    return shownText(*findResultColumn(columns.names[requirement.index]), value);
  };
  // This check comes before the limit is formatted, so a NaN figure reads only "has no value".
  // Against a default limit of infinity, this is the only way to miss.
  if (left != left) return "has no value";
  // A number typed in the requirement is shown as typed.
  const std::string limit =
      requirement.againstBase ? "the base's " + shown(right) : formatShortest(right);
  if (right != right) return "is " + shown(left) + ", and the base has no value";
  const std::string gap = formatGeneral(std::fabs(left - right), 4);
  switch (requirement.comparison) {
    case Comparison::Less:
    case Comparison::LessOrEqual:
      return "is " + shown(left) +
             (left == right ? ", not below " + limit : ", " + gap + " above " + limit);
    case Comparison::Greater:
    case Comparison::GreaterOrEqual:
      // Example: gradeability_pct>25 at exactly 25 reads "is 25, not above 25", with 25 in the
      // column's own decimals.
      return "is " + shown(left) +
             (left == right ? ", not above " + limit : ", " + gap + " below " + limit);
    case Comparison::Equal:
      return "is " + shown(left) + ", " + gap + " off " + limit;
    case Comparison::NotEqual:
      return "is " + shown(left) + ", equal to " + limit;
  }
  return {};
}

std::optional<std::size_t> firstFailed(const std::vector<Requirement>& requirements,
                                       const std::vector<double>& numbers,
                                       const std::vector<double>& base) {
  // Requirements are checked in vector order. Defaults appended by addFollowingTheCycles come
  // after what was already there, so one is named only when all earlier requirements hold.
  for (std::size_t k = 0; k < requirements.size(); ++k) {
    const Requirement& r = requirements[k];
    if (!holds(r.comparison, numbers[r.index], limitOf(r, base))) return k;
  }
  return std::nullopt;
}

double shortfall(const Requirement& requirement, const std::vector<double>& numbers,
                 const std::vector<double>& base) {
  const Requirement& r = requirement;
  const double left = numbers[r.index];
  const double right = limitOf(r, base);
  if (holds(r.comparison, left, right)) return 0.0;
  if (left != left || right != right) return 1.0;
  // The gap is scaled by the limit's magnitude, but never by less than 1. gradeability_pct>=25 at
  // 20 gives 5 / 25 = 0.2, and x<=0.5 at 0.7 gives 0.2 / 1 = 0.2, each plus 1e-9.
  const double scale = std::max(1.0, std::fabs(right));
  // A strict comparison missed by equality, or != missed, still counts.
  return std::fabs(left - right) / scale + 1e-9;
}

}  // namespace hdfe::study
