/*
 * Builds and reports a one-at-a-time sensitivity study. sensitivityKeys chooses real-valued keys,
 * and sensitivityPlan turns each key with a known, nonzero base value into a low variant and then
 * a high variant. After the study has run, sensitivityEntries maps rows 2k and 2k+1 back to the
 * plan's key k, byLargestChange reorders those entries by one numeric column, and sensitivityTable
 * writes one row for each key, side and result column. The pairing works only because the plan
 * puts each key's two variants next to each other, low first.
 */
#include "study/sensitivity.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "base/failure.h"
#include "base/fields.h"
#include "base/numbers.h"
#include "study/csv.h"

namespace hdfe::study {
namespace {

// NaN is the only value unequal to itself, so a missing number becomes an empty cell instead of
// text.
std::string number(double value) { return value == value ? formatShortest(value) : std::string(); }

// Only a double counts as a real; an absent value or one of another kind reads as unknown.
std::optional<double> realOf(const std::optional<Value>& value) {
  if (!value) return std::nullopt;
  if (const auto* real = std::get_if<double>(&*value)) return *real;
  return std::nullopt;
}

// base x (1 + step / 100) to 15 significant digits, read back to the nearest
// double: the value a user would type (0.027265 rather than
// 0.027264999999999998), the same on every platform (the conversions are
// the library's exact ones, not the C runtime's formatting).
double moved(double base, double step) {
  // For example, base 0.025 and step -10 give about 0.0225. Fifteen significant digits print as
  // "0.0225", which reads back as the double nearest 0.0225. If the read leaves `value` unchanged,
  // it still holds the unrounded product.
  const double exact = base * (1.0 + step / 100.0);
  char text[64];
  const char* written = writeGeneral(text, text + sizeof text, exact, 15);
  double value = exact;
  readDouble(text, written, value);
  return value;
}

// The variant has a value slot for every moved key but fills only its own column. Its changes name
// just this key, so every other value comes from the base.
Variant sideVariant(const std::vector<const StudyKey*>& keys, std::size_t column, double value,
                    const std::string& name) {
  Variant variant;
  variant.name = name;
  variant.values.resize(keys.size());
  variant.values[column] = value;
  variant.changes.emplace_back(keys[column], value);
  return variant;
}

}  // namespace

std::vector<const StudyKey*> sensitivityKeys(const std::vector<std::string>& names) {
  std::vector<const StudyKey*> keys;
  // With no names given, every real-valued key is used, in studyKeys order.
  if (names.empty()) {
    for (const StudyKey& key : studyKeys()) {
      if (key.kind == ValueKind::Real) keys.push_back(&key);
    }
    return keys;
  }
  for (const std::string& name : names) {
    const StudyKey* key = findKey(name);
    if (key == nullptr) {
      throw FatalStop(Channel::Err, {"--sensitivity-keys: unknown key '" + name +
                                     "' (hdfe-study --keys lists the keys)"});
    }
    if (key->kind != ValueKind::Real) {
      throw FatalStop(Channel::Err, {"--sensitivity-keys: " + name +
                                     " does not hold a real number; a percentage of it is no "
                                     "value it can take"});
    }
    // The check compares pointers, so two spellings that findKey resolves to the same key are also
    // refused as a repeat.
    for (const StudyKey* seen : keys) {
      if (seen == key) throw FatalStop(Channel::Err, {"--sensitivity-keys: " + name + " twice"});
    }
    keys.push_back(key);
  }
  return keys;
}

StudyPlan sensitivityPlan(const BaseFiles& base, const std::vector<const StudyKey*>& keys,
                          double percent, std::vector<StudyNote>& notes) {
  // These are the base's own values, in the same order as `keys`.
  const std::vector<std::optional<Value>> used = valuesUsed(base, keys, {});
  std::vector<const StudyKey*> keysMoved;
  std::vector<double> values;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::optional<double> value = realOf(used[k]);
    // A zero base moves to zero on both sides, and an unknown base has nothing to take a
    // percentage of. The plan's columns are therefore keysMoved, which can be shorter than `keys`.
    if (!value || *value == 0.0) {
      notes.push_back(noteOf(std::string(keys[k]->name) + " is left out: its base value is " +
                             (value ? "0, which has no percentage" : "not known")));
      continue;
    }
    keysMoved.push_back(keys[k]);
    values.push_back(*value);
  }
  const std::string step = formatShortest(percent);
  std::vector<Variant> variants;
  for (std::size_t k = 0; k < keysMoved.size(); ++k) {
    const std::string name(keysMoved[k]->name);
    // Low comes before high, so rows 2k and 2k+1 belong to keysMoved[k]. With key mass and percent
    // 5, the names are "mass-5%" and "mass+5%".
    variants.push_back(
        sideVariant(keysMoved, k, moved(values[k], -percent), name + "-" + step + "%"));
    variants.push_back(
        sideVariant(keysMoved, k, moved(values[k], percent), name + "+" + step + "%"));
  }
  return StudyPlan(std::move(keysMoved), std::move(variants));
}

std::vector<SensitivityEntry> sensitivityEntries(const StudyPlan& plan,
                                                 const StudySummary& summary) {
  std::vector<SensitivityEntry> entries;
  const std::vector<std::optional<Value>> none;
  for (std::size_t k = 0; k < plan.columns().size(); ++k) {
    // Rows are kept in study order. The first key without both rows therefore ends the list, and
    // every later key is missing too.
    if (2 * k + 1 >= summary.numbers.size()) break;
    SensitivityEntry entry;
    entry.key = plan.columns()[k];
    // When the base was not evaluated, the base value reads as 0.
    entry.base = summary.base ? summary.base->numbers[k] : 0.0;
    SensitivitySide* sides[] = {&entry.low, &entry.high};
    for (std::size_t s = 0; s < 2; ++s) {
      const std::size_t row = 2 * k + s;
      sides[s]->value = summary.numbers[row][k];
      sides[s]->numbers = summary.numbers[row];
      sides[s]->message = summary.messages[row];
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<SensitivityEntry> byLargestChange(std::vector<SensitivityEntry> entries,
                                              const std::vector<double>& baseNumbers,
                                              std::size_t column) {
  const auto largest = [&](const SensitivityEntry& entry) {
    double change = 0.0;
    for (const SensitivitySide* side : {&entry.low, &entry.high}) {
      // A NaN difference, from a stopped side or a NaN base, fails d == d and counts as no change.
      // For example, low 3 and high NaN give 3.
      const double d = std::fabs(side->numbers[column] - baseNumbers[column]);
      if (d == d) change = std::max(change, d);
    }
    return change;
  };
  // The stable sort keeps plan order among equal changes.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const auto& a, const auto& b) { return largest(a) > largest(b); });
  return entries;
}

void sensitivityTable(RowSink& rows, const std::vector<SensitivityEntry>& entries,
                      const StudySummary& summary, double percent) {
  const auto text = [](std::string value) { return TableCell{std::move(value), 0.0}; };
  const auto real = [](double value) { return TableCell{number(value), value}; };
  rows.columns({{"key", CellKind::Text},
                {"step_pct", CellKind::Real},
                {"value", CellKind::Real},
                {"base_value", CellKind::Real},
                {"column", CellKind::Text},
                {"base", CellKind::Real},
                {"varied", CellKind::Real},
                {"change", CellKind::Real},
                {"change_pct", CellKind::Real},
                {"status", CellKind::Text},
                {"message", CellKind::Text}});
  // summary.base must be set, because the base numbers are read without a check.
  const std::vector<double>& base = summary.base->numbers;
  // Columns before keyCount hold the key values, so rows are written only for the result columns
  // after them.
  const std::size_t first = summary.columns.keyCount;
  for (const SensitivityEntry& entry : entries) {
    const std::pair<const SensitivitySide*, double> sides[] = {{&entry.low, -percent},
                                                               {&entry.high, percent}};
    for (const auto& [side, step] : sides) {
      for (std::size_t c = first; c < summary.columns.names.size(); ++c) {
        const double varied = side->numbers[c];
        const double change = varied - base[c];
        // For example, base 20 and varied 21 give change 1 and change_pct 5. A base of 0 gives
        // NaN, which is written as an empty cell. The status is "stopped" exactly when the side
        // has a message.
        rows.row(
            {.cells = {text(std::string(entry.key->name)), real(step), real(side->value),
                       real(entry.base), text(summary.columns.names[c]), real(base[c]),
                       real(varied), real(change),
                       real(base[c] != 0.0 ? change / base[c] * 100.0
                                           : std::numeric_limits<double>::quiet_NaN()),
                       text(side->message.empty() ? "complete" : "stopped"), text(side->message)}});
      }
    }
  }
  rows.finish();
}

void writeSensitivityTable(std::ostream& out, const std::vector<SensitivityEntry>& entries,
                           const StudySummary& summary, double percent) {
  CsvRowSink rows(out);
  sensitivityTable(rows, entries, summary, percent);
}

}  // namespace hdfe::study
