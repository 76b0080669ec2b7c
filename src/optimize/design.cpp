/*
 * Turns --free and --choose options into a DesignSpace, and decision vectors back into study
 * changes. parseDesign turns each option into a Dimension: continuous bounds, whole-number bounds,
 * or an index over a list of values. It rejects repeated names and load keys, puts continuous
 * dimensions before whole-number ones and collects the changed keys in table order. decode reads a
 * vector with one entry per dimension in that order. It sets whole keys first, then edits single
 * gear ratios within the ratio lists those changes leave, and measures how far each list fails to
 * fall. wholeValue and shownValue apply decode's own clamping and rounding.
 */
#include "optimize/design.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <variant>

#include "base/failure.h"
#include "study/expression_text.h"
#include "study/plan.h"

namespace hdfe::optimize {
namespace {

using study::StudyKey;
using study::trimmed;
using study::Value;

// main_ratio_3 -> the key main_ratios and gear 3; 0 for any other name.
std::int32_t gearOf(std::string_view name, const StudyKey*& key) {
  // Accepts only a prefix followed entirely by digits that form a number of at least 1.
  // main_ratio_3 gives 3; main_ratio_, main_ratio_0 and main_ratio_3x give 0 and leave `key`
  // untouched.
  for (const std::string_view list : {"main_ratio_", "sub_ratio_"}) {
    if (!name.starts_with(list)) continue;
    const std::string_view digits = name.substr(list.size());
    std::int32_t gear = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), gear);
    if (error != std::errc() || end != digits.data() + digits.size() || gear < 1) return 0;
    key = study::findKey(list == "main_ratio_" ? "main_ratios" : "sub_ratios");
    return gear;
  }
  return 0;
}

// The ratios of a list key as the base vehicle holds them.
std::vector<double> baseRatios(const study::BaseFiles& base, const StudyKey* key) {
  // With no changes, valuesUsed gives the base's value. A value that does not read gives an empty
  // list, so every gear then counts as missing.
  const auto used = study::valuesUsed(base, {key}, {});
  if (!used.front()) return {};
  return std::get<std::vector<double>>(*used.front());
}

double parseBound(const StudyKey& key, std::string_view text, const std::string& what) {
  StudyKey real = key;  // a gear ratio's bound is one real of the list
  if (real.kind == ValueKind::RealList) real.kind = ValueKind::Real;
  Value value;
  if (const std::string problem = study::parseValue(real, text, value); !problem.empty()) {
    inputFailure(what + problem);
  }
  // A whole-number key parses to an int32, which is widened to double; for example, 4 gives 4.0.
  if (const auto* whole = std::get_if<std::int32_t>(&value)) return *whole;
  return std::get<double>(value);
}

Dimension parseFree(std::string_view option, const study::BaseFiles& base) {
  const std::string what = "--free " + std::string(option) + ": ";
  // Splits at the first '=': the key name comes before it and the bounds text after it.
  const std::size_t equals = option.find('=');
  if (equals == std::string_view::npos) inputFailure(what + "expected KEY=LO:HI");
  Dimension dimension;
  dimension.name = std::string(trimmed(option.substr(0, equals)));
  const std::string_view bounds = trimmed(option.substr(equals + 1));
  // A name such as main_ratio_3 sets both the key and the gear; any other name leaves gear at 0
  // and is looked up as a key itself.
  dimension.gear = gearOf(dimension.name, dimension.key);
  if (dimension.gear == 0) dimension.key = study::findKey(dimension.name);
  if (dimension.key == nullptr) {
    inputFailure(what + "unknown key '" + dimension.name + "' (hdfe-study --keys lists the keys)");
  }
  const StudyKey& key = *dimension.key;
  // For example, main_ratio_7 against a base gearbox with 6 main ratios stops here. This check
  // uses the base gearbox; decode checks again against a chosen one.
  if (dimension.gear > 0) {
    const std::size_t gears = baseRatios(base, dimension.key).size();
    if (static_cast<std::size_t>(dimension.gear) > gears) {
      inputFailure(what + "the base gearbox has " + std::to_string(gears) + " " +
                   std::string(key.name) + ", no gear " + std::to_string(dimension.gear));
    }
  } else if (key.kind == ValueKind::RealList) {
    inputFailure(what + dimension.name + " is a list of ratios: free each gear on its own (" +
                 std::string(key.name == "main_ratios" ? "main_ratio_1" : "sub_ratio_1") +
                 ", ...) or choose whole lists with --choose");
  } else if (!study::isNumeric(key)) {
    inputFailure(what + dimension.name +
                 " holds a name, not a number: choose among names with --choose " + dimension.name +
                 "=a,b,c");
  }
  const std::size_t colons =
      static_cast<std::size_t>(std::count(bounds.begin(), bounds.end(), ':'));
  // LO:HI:STEP makes the dimension an index over the range's values, which parseVary reads as
  // --vary would. If it gives 1, 1.5 and 2, low stays 0 and high becomes 2. A gear ratio with two
  // colons falls through to the error below.
  if (colons == 2 && dimension.gear == 0) {
    // Decimal steps: the values of the range, indexed.
    dimension.values =
        study::parseVary(dimension.name + "=" + std::string(bounds), 0, "--free").values;
    if (dimension.values.size() < 2) inputFailure(what + "the range holds a single value");
    dimension.whole = true;
    dimension.high = static_cast<double>(dimension.values.size() - 1);
    return dimension;
  }
  if (colons != 1) inputFailure(what + "expected KEY=LO:HI (or LO:HI:STEP for decimal steps)");
  const std::size_t colon = bounds.find(':');
  // Each bound is parsed with the key's own kind, or as one real for a gear ratio.
  dimension.low = parseBound(key, trimmed(bounds.substr(0, colon)), what);
  dimension.high = parseBound(key, trimmed(bounds.substr(colon + 1)), what);
  if (dimension.low > dimension.high) {
    inputFailure(what + "the bounds are the wrong way round: write the lower bound first (" +
                 dimension.name + "=" + std::string(trimmed(bounds.substr(colon + 1))) + ":" +
                 std::string(trimmed(bounds.substr(0, colon))) + ")");
  }
  // Once reversed and equal bounds are rejected, high minus low is positive.
  if (dimension.low == dimension.high) {
    inputFailure(what + "the lower bound equals the upper bound; a fixed value is no free value");
  }
  // The optimiser draws points between the bounds from their difference,
  // which must be a number.
  if (!std::isfinite(dimension.high - dimension.low)) {
    inputFailure(what + "the bounds are too far apart to search between (their difference " +
                 "exceeds the largest number); give the range the design can really take");
  }
  // An integer key is searched as whole numbers over its bounds; real keys and gear ratios stay
  // continuous.
  dimension.whole = key.kind == ValueKind::Integer;
  return dimension;
}

Dimension parseChoice(std::string_view option) {
  // parseVary reads KEY=a,b,c and finds the key. The dimension indexes those values from 0 to size
  // minus 1, so low stays 0 and high is the last index.
  study::VaryAxis axis = study::parseVary(option, 0, "--choose");
  if (axis.values.size() < 2) {
    inputFailure("--choose " + std::string(option) +
                 ": a single value is no choice; give two or more (KEY=a,b), or write the value "
                 "in the vehicle's file");
  }
  Dimension dimension;
  dimension.name = std::string(axis.key->name);
  dimension.key = axis.key;
  dimension.values = std::move(axis.values);
  dimension.whole = true;
  dimension.high = static_cast<double>(dimension.values.size() - 1);
  return dimension;
}

std::size_t keyOrder(const StudyKey* key) {
  // The key's position in the studyKeys table, found by pointer difference; it means something
  // only for a pointer into that table.
  return static_cast<std::size_t>(key - study::studyKeys().data());
}

void setChange(study::Assignment& changes, const StudyKey* key, Value value) {
  // Replaces the value of a key that is already changed and appends otherwise, so each key appears
  // once. decode relies on this when an edited ratio list replaces a whole list chosen earlier.
  for (auto& [changed, held] : changes) {
    if (changed == key) {
      held = std::move(value);
      return;
    }
  }
  changes.emplace_back(key, std::move(value));
}

}  // namespace

DesignSpace parseDesign(const std::vector<std::string>& free,
                        const std::vector<std::string>& choose, const study::BaseFiles& base) {
  std::vector<Dimension> all;
  // --free dimensions come before --choose ones, and this order survives the partition within each
  // group.
  for (const std::string& option : free) all.push_back(parseFree(option, base));
  for (const std::string& option : choose) all.push_back(parseChoice(option));
  if (all.empty())
    inputFailure("nothing to optimise: give at least one --free KEY=LO:HI or --choose");
  std::set<std::string> names;
  for (const Dimension& dimension : all) {
    // main_ratio_2 and main_ratios are different names, so a single gear can be freed while whole
    // lists are chosen.
    if (!names.insert(dimension.name).second) {
      inputFailure(dimension.name + " is given twice among --free and --choose");
    }
  }
  for (const Dimension& dimension : all) {
    // The best design is written as a vehicle's files, which hold no load,
    // and a lighter load always wins: a load is the question, not the answer.
    if (dimension.key->file == study::KeyFile::Body) {
      inputFailure(dimension.name +
                   " is a load, not a design value: the search keeps the category's loads "
                   "(study the loads with hdfe-study --vary " +
                   dimension.name + "=...)");
    }
  }
  DesignSpace space;
  // stable_partition keeps the option order within each group. For example, a --choose followed by
  // a continuous --free puts the --free first.
  std::stable_partition(all.begin(), all.end(), [](const Dimension& d) { return !d.whole; });
  space.wholeCount = static_cast<std::size_t>(
      std::count_if(all.begin(), all.end(), [](const Dimension& d) { return d.whole; }));
  // A set of table positions lists each key once, in table order, even when several gears of one
  // list are free.
  std::set<std::size_t> keys;
  for (const Dimension& dimension : all) keys.insert(keyOrder(dimension.key));
  for (const std::size_t key : keys) space.columns.push_back(&study::studyKeys()[key]);
  space.dimensions = std::move(all);
  return space;
}

std::int64_t wholeValue(const Dimension& dimension, double x) {
  // Clamping comes before rounding, so a point outside the bounds still maps to a valid index.
  // llround rounds halves away from zero: 1.5 gives 2 and 2.49 gives 2.
  const double clamped = std::clamp(x, dimension.low, dimension.high);
  return static_cast<std::int64_t>(std::llround(clamped));
}

Decoded decode(const DesignSpace& space, const std::vector<double>& x,
               const study::BaseFiles& base) {
  Decoded decoded;
  // Whole keys and lists first: a gear ratio changes an element of the list
  // the vehicle then uses (the chosen gearbox's, when one is chosen).
  for (std::size_t d = 0; d < space.dimensions.size(); ++d) {
    const Dimension& dimension = space.dimensions[d];
    if (dimension.gear > 0) continue;
    if (!dimension.values.empty()) {
      // x must hold one entry per dimension. An indexed dimension picks values at the rounded x,
      // so x = 1.6 over three choices picks the third.
      setChange(decoded.changes, dimension.key,
                dimension.values[static_cast<std::size_t>(wholeValue(dimension, x[d]))]);
    } else if (dimension.whole) {
      setChange(decoded.changes, dimension.key,
                static_cast<std::int32_t>(wholeValue(dimension, x[d])));
    } else {
      setChange(decoded.changes, dimension.key, std::clamp(x[d], dimension.low, dimension.high));
    }
  }
  // One working copy per ratio list, fetched once, so several free gears of the same list edit the
  // same copy.
  std::vector<std::pair<const StudyKey*, std::vector<double>>> lists;
  for (std::size_t d = 0; d < space.dimensions.size(); ++d) {
    const Dimension& dimension = space.dimensions[d];
    if (dimension.gear == 0) continue;
    auto list = std::find_if(lists.begin(), lists.end(),
                             [&](const auto& held) { return held.first == dimension.key; });
    if (list == lists.end()) {
      // The list the design uses: a chosen gearbox's when the first loop chose one, otherwise the
      // base's.
      const auto used = study::valuesUsed(base, {dimension.key}, decoded.changes);
      lists.emplace_back(dimension.key, used.front() ? std::get<std::vector<double>>(*used.front())
                                                     : std::vector<double>());
      list = std::prev(lists.end());
    }
    const auto gear = static_cast<std::size_t>(dimension.gear);
    // A gear beyond this list records a problem and skips the edit. Later gears are still tried,
    // and only the last message is kept.
    if (gear > list->second.size()) {
      decoded.problem =
          "the gearbox has no gear " + std::to_string(gear) + " for " + dimension.name;
      continue;
    }
    list->second[gear - 1] = std::clamp(x[d], dimension.low, dimension.high);
  }
  for (auto& [key, ratios] : lists) {
    // Gear ratios fall from the first gear to the last; a candidate out of
    // that order is no gearbox.
    for (std::size_t k = 1; k < ratios.size(); ++k) {
      // For example, ratios 3.0, 2.0, 2.5: the rise at the third gear is (2.5 - 2.0) / 2.0 = 0.25,
      // so disorder grows by 0.250001. An equal pair adds only 1e-6, so any pair that does not
      // fall makes disorder positive. The divisor never drops below 1e-9, which keeps the division
      // away from zero.
      if (ratios[k] >= ratios[k - 1]) {
        // Relative to the gear above, at most 1e6 a pair: any bounds give a
        // finite measure.
        const double rise = (ratios[k] - ratios[k - 1]) / std::max(std::fabs(ratios[k - 1]), 1e-9);
        decoded.disorder += std::min(rise, 1e6) + 1e-6;
      }
    }
    // The edited list replaces the whole list key, including a list a --choose set.
    setChange(decoded.changes, key, std::move(ratios));
  }
  // Sorted by table position, so the changes follow the same key order as the columns.
  std::sort(decoded.changes.begin(), decoded.changes.end(),
            [](const auto& a, const auto& b) { return keyOrder(a.first) < keyOrder(b.first); });
  return decoded;
}

std::string shownValue(const Dimension& dimension, double x) {
  // Uses the same clamping and rounding as decode, so the value shown is the one that was
  // evaluated.
  if (!dimension.values.empty()) {
    return study::displayValue(
        dimension.values[static_cast<std::size_t>(wholeValue(dimension, x))]);
  }
  if (dimension.whole) return std::to_string(wholeValue(dimension, x));
  return study::displayValue(std::clamp(x, dimension.low, dimension.high));
}

}  // namespace hdfe::optimize
