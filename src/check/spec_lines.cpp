#include "check/spec_lines.h"

#include <algorithm>
#include <vector>

#include "input/category_table.h"

namespace hdfe::check {
namespace {

constexpr std::size_t kItems = kSpecItemCount;
constexpr std::size_t kCategoryItem = indexOf(SpecItemId::Category);
constexpr std::size_t kVehicleNameItem = indexOf(SpecItemId::VehicleName);

// A value as the one-item reads take it: the first value of a line holding
// one, or none for a line that starts with a slash.
struct SpecValue {
  const ScannedLine* line = nullptr;
  const Token* token = nullptr;
};

std::vector<SpecValue> valuesOf(const ScannedFile& file) {
  std::vector<SpecValue> values;
  for (const ScannedLine& line : file.lines) {
    if (line.tokens.empty() && !line.slash) continue;
    values.push_back({&line, line.tokens.empty() ? nullptr : &line.tokens.front()});
  }
  return values;
}

bool isCategoryCode(std::string code) {
  for (char& c : code) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return std::any_of(kCategories.begin(), kCategories.end(),
                     [&](const CategoryRow& row) { return row.code == code; });
}

// Whether the value is of the item's kind: a number for a number, a whole
// number for a whole number, a category code for the category and, for a
// file name, anything but a bare number.
bool fitsKind(const Token& token, std::size_t item) {
  switch (kSpecItems[item].kind) {
    case ValueKind::Integer:
      return readsAsInteger(token);
    case ValueKind::Real:
    case ValueKind::RealList:  // no specification value is a list
      return readsAsReal(token);
    case ValueKind::Text:
      if (item == kVehicleNameItem) return true;
      if (item == kCategoryItem) return isCategoryCode(token.text);
      return token.quoted || !readsAsReal(token);
  }
  return false;
}

// Generous ranges of a heavy-duty truck or bus: outside them a value that is
// of the right kind still more likely belongs to another item.
bool plausible(const Token& token, std::size_t item) {
  if (item == kVehicleNameItem) return token.quoted || !isCategoryCode(token.text);
  double value = 0.0;
  if (kSpecItems[item].kind == ValueKind::Text || !readsAsReal(token, &value)) return true;
  const auto within = [&](double low, double high) { return value >= low && value <= high; };
  switch (item + 1) {
    case 5:
      return within(1.0, 15.0);  // final gear ratio
    case 6:
    case 7:
      return within(0.15, 0.8);  // tire radii, m
    case 8:
      return within(0.0, 9.0);  // trace output
    case 9:
      return within(-0.01, 0.05);  // rolling resistance addend
    case 10:
      return within(0.0, 0.2);  // air resistance coefficient
    case 11:
    case 13:
      return within(0.0, 2.0);  // idle stop switches
    case 16:
    case 17:
      return within(0.5, 1.5);  // Kf1, Kf2
    default:
      return within(0.0, 9999.0);  // seconds
  }
}

// Words a label after a value uses for each item, and words that point
// elsewhere although they hold one of those ("representative tire radius").
struct LabelWords {
  std::vector<std::string_view> any;
  std::vector<std::string_view> none;
};

const std::array<LabelWords, kItems>& labelWords() {
  static const std::array<LabelWords, kItems> words{{
      {{"name"}, {"file"}},
      {{"category", "type", "class"}, {}},
      {{"engine"}, {"start", "stop"}},
      {{"transmission", "gearbox"}, {}},
      {{"final"}, {}},
      {{"radius"}, {"representative", "flat", "correction"}},
      {{"representative", "flat", "correction"}, {}},
      {{"trace", "output"}, {}},
      {{"rolling"}, {}},
      {{"air"}, {}},
      {{"idle"}, {"wait", "start", "urban", "je05", "duration", "time"}},
      {{"wait"}, {}},
      {{"start", "urban", "je05"}, {"timing", "duration", "time", "move", "schedule"}},
      {{"duration", "time"}, {"timing", "wait", "schedule"}},
      {{"timing", "moving", "move"}, {}},
      {{"kf1"}, {}},
      {{"kf2"}, {}},
      {{"urban", "je05"}, {}},
      {{"highway"}, {}},
      {{"shift", "param", "amt"}, {}},
  }};
  return words;
}

std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Whether the rest of the value's line names the item.
bool labelNames(const SpecValue& value, std::size_t item) {
  if (value.token == nullptr) return false;
  const std::string label = lowerCase(value.line->text.substr(
      static_cast<std::size_t>(value.token->column - 1 + value.token->width)));
  const LabelWords& words = labelWords()[item];
  const auto holds = [&](std::string_view word) { return label.find(word) != std::string::npos; };
  return std::any_of(words.any.begin(), words.any.end(), holds) &&
         std::none_of(words.none.begin(), words.none.end(), holds);
}

// Which value each item is read from: -1 for none.
using Mapping = std::array<std::int64_t, kItems>;

struct Score {
  std::int32_t misfits = 0;      // values of another kind, items without a value
  std::int32_t implausible = 0;  // values of the right kind outside their range
  std::int32_t labelled = 0;     // values whose label names their item
  std::int32_t total() const { return 10 * misfits + implausible; }
  // Fewer misfits, then fewer implausible values, then more labels that agree.
  bool betterThan(const Score& other) const {
    if (total() != other.total()) return total() < other.total();
    return labelled > other.labelled;
  }
};

Score scoreOf(const Mapping& mapping, const std::vector<SpecValue>& values,
              std::size_t missingItem) {
  Score score;
  for (std::size_t item = 0; item < kItems; ++item) {
    const std::int64_t v = mapping[item];
    if (v < 0 || static_cast<std::size_t>(v) >= values.size()) {
      if (item != missingItem) ++score.misfits;
      continue;
    }
    const SpecValue& value = values[static_cast<std::size_t>(v)];
    if (value.token == nullptr) continue;
    if (!fitsKind(*value.token, item)) {
      ++score.misfits;
    } else if (!plausible(*value.token, item)) {
      ++score.implausible;
    }
    if (labelNames(value, item)) ++score.labelled;
  }
  return score;
}

// Item k from value k + shift(k): a missing item moves later values one item
// on, an extra line one item back.
Mapping shifted(std::size_t at, std::int64_t after) {
  Mapping mapping{};
  for (std::size_t item = 0; item < kItems; ++item) {
    const auto k = static_cast<std::int64_t>(item);
    mapping[item] = item < at ? k : k + after;
  }
  return mapping;
}

std::string theItem(std::size_t item) {
  const std::string what(kSpecItems[item].what);
  return "the " + what.substr(0, what.find(", "));
}

// "the trace output (1 = yes)"
std::string theItemWithUnit(std::size_t item) {
  const std::string what(kSpecItems[item].what);
  const std::size_t comma = what.find(", ");
  if (comma == std::string::npos) return "the " + what;
  return "the " + what.substr(0, comma) + " (" + what.substr(comma + 2) + ")";
}

// What the file as it stands makes of the first value that does not fit.
std::string firstMisfit(const std::vector<SpecValue>& values, std::size_t from,
                        const Mapping& meant) {
  for (std::size_t item = from; item < kItems; ++item) {
    if (item >= values.size()) return "the file ends before " + theItem(item);
    const SpecValue& value = values[item];
    if (value.token == nullptr || fitsKind(*value.token, item)) continue;
    const std::string written = writtenText(*value.line, *value.token);
    std::string text = (value.token->quoted ? printable(written) : inQuotes(written)) +
                       " on line " + std::to_string(value.line->number) + " is read as " +
                       theItem(item);
    for (std::size_t other = 0; other < kItems; ++other) {
      if (meant[other] == static_cast<std::int64_t>(item)) {
        text += " but fits " + theItem(other);
        break;
      }
    }
    return text;
  }
  return "the values do not fit their items";
}

// The text values and their places under a mapping.
SpecFileValues realigned(const Mapping& mapping, const std::vector<SpecValue>& values) {
  SpecFileValues result;
  for (std::size_t item = 0; item < kItems; ++item) {
    const std::int64_t v = mapping[item];
    if (v < 0 || static_cast<std::size_t>(v) >= values.size()) continue;
    const SpecValue& value = values[static_cast<std::size_t>(v)];
    if (value.token == nullptr) continue;
    result.where[item] = {value.line->number, value.token->column};
    if (kSpecItems[item].kind == ValueKind::Text) result.text[item] = value.token->text;
  }
  return result;
}

std::int32_t lineOfValue(const ScannedFile& file, const std::vector<SpecValue>& values,
                         std::size_t index) {
  if (index < values.size()) return values[index].line->number;
  return file.lines.empty() ? 1 : file.lines.back().number + 1;
}

}  // namespace

std::optional<SpecLineDiagnosis> diagnoseSpecLines(const ScannedFile& file) {
  const std::vector<SpecValue> values = valuesOf(file);
  const Score asRead = scoreOf(shifted(kItems, 0), values, kItems);
  if (asRead.misfits == 0) return std::nullopt;

  // The latest missing line and the earliest extra one among equals: the
  // places where the values begin to fit again.
  std::optional<std::size_t> missing, extra;
  Score best = asRead;
  for (std::size_t at = kItems; at-- > 0;) {
    Mapping mapping = shifted(at, -1);
    mapping[at] = -1;
    const Score score = scoreOf(mapping, values, at);
    if (score.misfits == 0 && score.betterThan(best)) {
      best = score;
      missing = at;
    }
  }
  for (std::size_t at = 0; at < kItems && at < values.size(); ++at) {
    const Score score = scoreOf(shifted(at, 1), values, kItems);
    if (score.misfits == 0 && score.betterThan(best)) {
      best = score;
      extra = at;
      missing.reset();
    }
  }
  if (!missing && !extra) return std::nullopt;

  SpecLineDiagnosis diagnosis;
  const std::size_t at = missing ? *missing : *extra;
  Mapping meant = missing ? shifted(at, -1) : shifted(at, 1);
  if (missing) meant[at] = -1;
  const std::int32_t line = lineOfValue(file, values, at);
  const std::string lineText = "line " + std::to_string(line);
  std::string message;
  if (missing) {
    message = lineText + " seems to be missing: from " + lineText +
              " on, each value fits the item after the one it is read as (" +
              firstMisfit(values, at, meant) + "); write " + theItemWithUnit(at) +
              " on a line of its own before " + lineText;
    if (at >= values.size())
      message = lineText + " seems to be missing: " + firstMisfit(values, at, meant);
  } else {
    message = lineText + " seems to be one line too many: from " + lineText +
              " on, each value fits the item before the one it is read as (" +
              firstMisfit(values, at, meant) + "); remove " + lineText + " if it does not belong";
  }
  diagnosis.finding = {.file = file.name,
                       .line = line,
                       .severity = Severity::Error,
                       .code = "spec-line-count",
                       .message = message};
  diagnosis.values = realigned(meant, values);
  return diagnosis;
}

}  // namespace hdfe::check
