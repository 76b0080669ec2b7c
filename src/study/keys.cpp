/*
 * Builds the one list of study keys and turns typed text into key values and back. The
 * specification, engine and transmission keys are made from their item tables, each given its
 * index there as slot. The curve and load keys below are appended after them. The list is built
 * once, on first use, and every lookup returns pointers into it. parseValue checks a user's text
 * against the key's kind and fills a Value; displayValue renders a Value as text again.
 */
#include "study/keys.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include "base/output.h"
#include "input/freeformat.h"
#include "study/expression_text.h"

namespace hdfe::study {
namespace {

using enum KeyFile;
using enum ValueKind;

// The keys of the engine's measured data and the load keys; those of the
// specification, engine and transmission files come from their one
// descriptions (input/spec_items.h, input/file_items.h).
constexpr std::array<StudyKey, kCurveValues> kCurveKeys{{
    {"fuel_map_scale", Curves, 0, Real, false,
     "factor on every fuel rate of the fuel map, the idle fuel rate included"},
    {"full_load_scale", Curves, 1, Real, true, "factor on every torque of the full-load curve"},
    {"motoring_scale", Curves, 2, Real, false, "factor on every torque of the motoring curve"},
    {"idle_fuel", Curves, 3, Real, false,
     "fuel rate at idle (l/h), the fuel map's third line; before fuel_map_scale"},
}};
// Slots 0 to 3 of the Body file; all four load keys are marked drivetrain, so changing any of them
// has gear schedules made.
constexpr std::array<StudyKey, kBodyValues> kBodyKeys{{
    {"curb_weight", Body, 0, Real, true,
     "curb weight (kg) instead of the category's; GVW, test weight, resistances, gear inertia; "
     "not a certification figure"},
    {"payload", Body, 1, Real, true,
     "payload (kg) instead of the category's; GVW, test weight (truck), resistances; not a "
     "certification figure"},
    {"riders", Body, 2, Integer, true,
     "crew (truck) or riding capacity (bus) instead of the category's, 55 kg each; GVW, test "
     "weight (bus); not a certification figure"},
    {"load_factor", Body, 3, Real, true,
     "loaded share of the payload (truck) or riding capacity (bus) instead of the category's; "
     "test weight, resistances; not a certification figure"},
}};

// Strips one leading plus, which from_chars itself would refuse, and then rejects a second one; a
// minus is left to from_chars. The whole text must be consumed and within int32 range: '+7' gives
// 7, while '7x', '++7' and an empty text are refused.
bool parseInteger(std::string_view text, std::int32_t& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::vector<StudyKey> makeKeys() {
  std::vector<StudyKey> keys;
  // Gives each item its index in its table as slot, so a file key's slot is its position among
  // that file's values.
  const auto add = [&](const auto& items, KeyFile file) {
    for (std::size_t k = 0; k < items.size(); ++k) {
      keys.push_back({.name = items[k].key,
                      .file = file,
                      .slot = static_cast<std::int32_t>(k),
                      .kind = items[k].kind,
                      .drivetrain = items[k].drivetrain,
                      .meaning = items[k].effect});
    }
  };
  add(kSpecItems, Specification);
  add(kEngineItems, Engine);
  add(kTransmissionItems, Transmission);
  // The curve and load keys carry their files and slots in their own tables, so they are copied as
  // they stand, after the file keys.
  keys.insert(keys.end(), kCurveKeys.begin(), kCurveKeys.end());
  keys.insert(keys.end(), kBodyKeys.begin(), kBodyKeys.end());
  return keys;
}

const std::vector<StudyKey>& keyList() {
  // Built on the first call and never changed after, so the pointers findKey hands out, which
  // plans compare by identity, stay valid for the whole run.
  static const std::vector<StudyKey> keys = makeKeys();
  return keys;
}

}  // namespace

std::string_view keyFileName(KeyFile file) {
  switch (file) {
    case Specification:
      return "specification";
    case Engine:
      return "engine";
    case Transmission:
      return "transmission";
    case Curves:
      return "curves";
    case Body:
      return "loads";
  }
  return {};
}

// Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) on a chain of
// string additions here.
std::string quotedText(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

std::span<const StudyKey> studyKeys() { return keyList(); }

bool isNumeric(const StudyKey& key) { return key.kind == Real || key.kind == Integer; }

const StudyKey* findKey(std::string_view name) {
  const std::vector<StudyKey>& keys = keyList();
  const auto found =
      std::find_if(keys.begin(), keys.end(), [&](const StudyKey& key) { return key.name == name; });
  // A linear search by exact name; an unknown name gives nullptr, which callers turn into an
  // 'unknown key' refusal.
  return found == keys.end() ? nullptr : &*found;
}

std::string parseValue(const StudyKey& key, std::string_view text, Value& value) {
  const std::string_view typed = trimmed(text);
  switch (key.kind) {
    case Text:
      if (typed.empty()) return "an empty name";
      if (typed.size() > kTextFieldLength) return "longer than 1024 characters";
      if (typed.find_first_of("\r\n") != std::string_view::npos) return "a line break in a name";
      value = std::string(typed);
      return {};
    case Real: {
      double real = 0.0;
      if (!parseReal(typed, real)) return quotedText(typed) + " is not a number";
      value = real;
      return {};
    }
    case Integer: {
      std::int32_t integer = 0;
      if (!parseInteger(typed, integer)) return quotedText(typed) + " is not a whole number";
      value = integer;
      return {};
    }
    case RealList: {
      std::vector<double> list;
      std::string_view rest = typed;
      while (!rest.empty()) {
        // Each number ends at the next blank or tab, or at the end of the text; the rest is
        // trimmed so the next pass starts at a number. Example: '3.5 2.1' gives {3.5, 2.1}.
        const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
        double real = 0.0;
        if (!parseReal(rest.substr(0, end), real)) {
          return quotedText(rest.substr(0, end)) + " is not a number";
        }
        list.push_back(real);
        rest = trimmed(rest.substr(end));
      }
      // Reached only when the text holds no number at all, since any other text either yields
      // numbers or is refused above.
      if (list.empty()) return "an empty list of ratios";
      value = std::move(list);
      return {};
    }
  }
  return "an unknown kind of value";
}

std::string displayValue(const Value& value) {
  struct Display {
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(double real) const { return formatShortest(real); }
    std::string operator()(std::int32_t integer) const { return std::to_string(integer); }
    std::string operator()(const std::vector<double>& list) const {
      std::string text;
      for (const double real : list) {
        if (!text.empty()) text += ' ';
        text += formatShortest(real);
      }
      return text;
    }
  };
  // Picks the operator by the variant's alternative: an int32 goes through std::to_string, and a
  // list joins its reals with single blanks.
  return std::visit(Display{}, value);
}

}  // namespace hdfe::study
