/*
 * Builds the self-contained what-if HTML page and the sliders it shows. defaultSliders takes each
 * key from sliderKeys, reads the base vehicle's value and spreads a range of round steps around
 * it; applyRange then lets a command-line option overwrite one slider's range. whatIfPage writes
 * the page in a fixed order: the embedded style, then a JSON configuration element built by
 * configJson (the carried files in base64, the sliders, the categories and the result columns),
 * then the evaluation module, then the embedded page script. carriedVehicle gives the
 * specification its bare file name, and the configuration carries it under that name.
 */
#include "whatif/page.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <variant>

#include "base/fields.h"
#include "base/shift_jis.h"
#include "input/category_table.h"
#include "services/version.h"
#include "study/columns.h"
#include "study/expression_text.h"
#include "study/keys.h"
#include "whatif/session.h"

// The page's script and style, embedded at build time from page.js and
// page.css beside this file.
#include "whatif_page_assets.inc"

namespace hdfe::whatif {
namespace {

// How far either side of the base value a slider reaches by default, as a
// share of it, and the range of a key whose base value is 0.
struct DefaultReach {
  // An exact key, or a prefix ending in '_' that covers every numbered gear key.
  std::string_view key;
  // The fraction of the base value reached on each side: 0.3 of 4.0 is 1.2.
  double share;
  // Upper bound of the fallback range [0, zeroHi], used when the base value is 0, negative or not
  // finite.
  double zeroHi;
  // Step of that fallback range.
  double zeroStep;
};

constexpr DefaultReach kReaches[] = {
    {"final_ratio", 0.3, 10.0, 0.01},
    {"tire_radius", 0.15, 1.0, 0.001},
    {"air_coefficient", 0.3, 0.1, 0.0005},
    {"rolling_addend", 0.5, 0.02, 0.0001},
    {"full_load_scale", 0.3, 2.0, 0.01},
    {"fuel_map_scale", 0.2, 2.0, 0.005},
    {"kf1", 0.1, 2.0, 0.005},
    {"kf2", 0.1, 2.0, 0.005},
    {"main_ratio_", 0.25, 10.0, 0.01},
    {"sub_ratio_", 0.25, 10.0, 0.01},
};

const DefaultReach& reachOf(std::string_view key) {
  for (const DefaultReach& reach : kReaches) {
    // A trailing '_' makes the entry a prefix, so main_ratio_1 and main_ratio_12 both take the
    // main_ratio_ reach.
    if (key == reach.key || (reach.key.ends_with('_') && key.starts_with(reach.key))) return reach;
  }
  // A key that matches no entry falls back to the first entry's reach.
  return kReaches[0];
}

// A power of ten read from its decimal text: the platforms' pow and log10
// differ in their last bits (10^-3 is not 0.001 on every runtime), and a
// slider's grid must be the same on every platform's page.
double powerOfTen(int exponent) {
  double power = 0.0;
  // For exponent -3 the text is "1e-3", which is read once as the nearest double.
  study::parseReal("1e" + std::to_string(exponent), power);
  return power;
}

// 1, 2 or 5 times a power of ten, the nearest at or below `width`.
double roundStep(double width) {
  // Walks the exponent down until 10^e is at most width, then up while 10^(e+1) still fits; the
  // ±300 bounds end the walk for a width of 0 or infinity. A width of 0.024 stops at e = -2.
  int exponent = 0;
  while (exponent > -300 && powerOfTen(exponent) > width) --exponent;
  while (exponent < 300 && powerOfTen(exponent + 1) <= width) ++exponent;
  const double power = powerOfTen(exponent);
  // Tries the larger factor first: for 0.024, 5 x 0.01 is too large and 2 x 0.01 = 0.02 fits; a
  // width of 0.012 falls through to 0.01.
  for (const double factor : {5.0, 2.0}) {
    if (factor * power <= width) return factor * power;
  }
  return power;
}

// Reads a value the way a file holds it back from its shortest text, so a
// slider's bounds are decimal numbers as typed.
double decimalOf(double value) {
  // Removes last-bit noise by printing the value with formatGeneral at 12 digits and reading it
  // back, so 2.7999999999999998 becomes 2.8.
  double read = value;
  study::parseReal(formatGeneral(value, 12), read);
  return read;
}

// The base's value of a list key, or an empty list when the base holds no value for the key or
// holds one that is not a list; its size decides how many gear sliders there are.
std::vector<double> listOf(const study::BaseFiles& base, std::string_view key) {
  const auto used = study::valuesUsed(base, {study::findKey(key)}, {});
  if (!used.front()) return {};
  if (const auto* list = std::get_if<std::vector<double>>(&*used.front())) return *list;
  return {};
}

double baseValueOf(const study::BaseFiles& base, const std::string& key) {
  // A gear key's value comes from the whole ratio list: main_ratio_2 reads the second entry of
  // main_ratios, because the number after the prefix counts from 1.
  for (const std::string_view list : {"main_ratio_", "sub_ratio_"}) {
    if (!key.starts_with(list)) continue;
    const std::vector<double> ratios =
        listOf(base, list == "main_ratio_" ? "main_ratios" : "sub_ratios");
    const std::size_t gear = std::stoul(key.substr(list.size()));
    // A gear past the end of the list gets 0.0, which gives its slider the fallback range.
    return gear <= ratios.size() ? ratios[gear - 1] : 0.0;
  }
  // Any other key is read as a single real; a missing value, or one that is not a double, counts
  // as 0.0.
  const auto used = study::valuesUsed(base, {study::findKey(key)}, {});
  if (!used.front()) return 0.0;
  if (const auto* real = std::get_if<double>(&*used.front())) return *real;
  return 0.0;
}

// Standard base64 with '=' padding, so file names and file bytes in any encoding travel intact
// inside JSON strings.
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  // Each three input bytes become four characters; a last group of one byte ends in "==" and a
  // group of two ends in one '=', so "Ma" gives "TWE=".
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  return out;
}

// Every string goes through appendJsonString, so the object can sit inside the page's script
// element.
std::string configJson(const study::BaseFiles& base, const std::vector<Slider>& sliders) {
  const CarriedVehicle carried = carriedVehicle(base);
  std::string out = "{\"spec\":";
  appendJsonString(out, carried.specName);
  out += ",\"vehicle\":";
  // The "vehicle" entry is the specification's first field, held as text and converted from Shift
  // JIS to UTF-8.
  appendJsonString(out, shiftJisToUtf8(std::get<std::string>(base.spec.front())));
  out += ",\"version\":";
  appendJsonString(out, kVersionText);
  out += ",\"files\":[";
  bool first = true;
  // The files go out as [name, bytes] pairs, both in base64, in the map's name order.
  for (const auto& [name, text] : carried.texts) {
    if (!first) out += ',';
    first = false;
    out += "[\"" + base64(name) + "\",\"" + base64(text) + "\"]";
  }
  out += "],\"sliders\":[";
  for (std::size_t s = 0; s < sliders.size(); ++s) {
    if (s > 0) out += ',';
    const Slider& slider = sliders[s];
    out += "{\"key\":";
    appendJsonString(out, slider.key);
    // The bounds and step are written as JSON strings of their shortest text rather than as
    // numbers, so the page receives their decimals exactly.
    out += ",\"lo\":\"" + formatShortest(slider.lo) + "\",\"hi\":\"" + formatShortest(slider.hi) +
           "\",\"step\":\"" + formatShortest(slider.step) + "\",\"meaning\":";
    // For a gear slider the text after the last '_' is its number, so main_ratio_3 reads "main
    // gear 3 ratio"; other sliders show their study key's meaning.
    const std::size_t cut = slider.key.rfind('_');
    const bool gear = slider.key.starts_with("main_ratio_") || slider.key.starts_with("sub_ratio_");
    const study::StudyKey* key = study::findKey(
        gear ? (slider.key.starts_with("main") ? "main_ratios" : "sub_ratios") : slider.key);
    appendJsonString(out, gear ? (slider.key.starts_with("main") ? "main gear " : "sub-step ") +
                                     slider.key.substr(cut + 1) + " ratio"
                               : std::string(key->meaning));
    out += '}';
  }
  out += "],\"categories\":[";
  for (std::size_t c = 0; c < kCategories.size(); ++c) {
    if (c > 0) out += ',';
    appendJsonString(out, kCategories[c].code);
  }
  out += "],\"columns\":[";
  first = true;
  // Each result column is typed for the page: a column with a limit is "limit", otherwise it is
  // "seconds" when so flagged, else "figure".
  for (const study::ResultColumn& column : study::resultColumns()) {
    if (!first) out += ',';
    first = false;
    out += "{\"name\":";
    appendJsonString(out, column.name);
    out += ",\"unit\":";
    appendJsonString(out, column.unit);
    out += ",\"meaning\":";
    appendJsonString(out, column.meaning);
    out += ",\"kind\":\"";
    out += column.limit != nullptr ? "limit" : column.seconds ? "seconds" : "figure";
    out += "\"}";
  }
  out += "]}";
  return out;
}

}  // namespace

// Eight fixed keys come first, then one key per main ratio; sub ratios get sliders only when there
// are at least two, so a single sub ratio gets none.
std::vector<std::string> sliderKeys(std::size_t mainRatios, std::size_t subRatios) {
  std::vector<std::string> keys{"final_ratio",
                                "tire_radius",
                                "air_coefficient",
                                "rolling_addend",
                                "full_load_scale",
                                "fuel_map_scale",
                                "kf1",
                                "kf2"};
  for (std::size_t g = 1; g <= mainRatios; ++g) keys.push_back("main_ratio_" + std::to_string(g));
  if (subRatios > 1) {
    for (std::size_t g = 1; g <= subRatios; ++g) keys.push_back("sub_ratio_" + std::to_string(g));
  }
  return keys;
}

std::vector<Slider> defaultSliders(const study::BaseFiles& base) {
  std::vector<Slider> sliders;
  // The sizes of the ratio lists decide how many gear keys sliderKeys adds.
  for (const std::string& key :
       sliderKeys(listOf(base, "main_ratios").size(), listOf(base, "sub_ratios").size())) {
    const DefaultReach& reach = reachOf(key);
    const double value = baseValueOf(base, key);
    // Starts from the fallback range [0, zeroHi] with step zeroStep, which is kept when the base
    // value is 0, negative, NaN or infinite.
    Slider slider{key, 0.0, reach.zeroHi, reach.zeroStep};
    if (value > 0.0 && std::isfinite(value)) {
      // The base lies on the slider's grid: LO is the base less whole steps.
      slider.step = decimalOf(roundStep(value * reach.share / 50.0));
      // For a base of 4.0 and a share of 0.3, the step is roundStep(0.024) = 0.02 and steps =
      // round(1.2 / 0.02) = 60, so LO = 2.8 and HI = 5.2; because the step is rounded down, each
      // side holds at least 50 steps.
      const double steps = std::round(value * reach.share / slider.step);
      slider.lo = decimalOf(value - steps * slider.step);
      slider.hi = decimalOf(value + steps * slider.step);
    }
    sliders.push_back(slider);
  }
  return sliders;
}

// The checks run in order: a missing '=' first, then an unknown key (the reply lists every slider
// key), then each of the three numbers, then how they relate; the slider changes only when all of
// them pass.
std::string applyRange(std::string_view option, std::vector<Slider>& sliders) {
  const std::size_t equals = option.find('=');
  const std::string_view name = study::trimmed(option.substr(0, std::min(equals, option.size())));
  const auto slider =
      std::find_if(sliders.begin(), sliders.end(), [&](const Slider& s) { return s.key == name; });
  if (equals == std::string_view::npos) return "expected KEY=LO:HI:STEP";
  if (slider == sliders.end()) {
    std::string keys;
    for (const Slider& s : sliders) keys += (keys.empty() ? "" : ", ") + s.key;
    return "'" + messageToUtf8(name) + "' has no slider; the sliders are " + keys;
  }
  std::string_view rest = option.substr(equals + 1);
  double bounds[3] = {0.0, 0.0, 0.0};
  for (int b = 0; b < 3; ++b) {
    // LO and HI must each end at a colon, and STEP takes the rest of the text, so
    // "final_ratio=3:5:0.01" reads 3, 5 and 0.01.
    const std::size_t colon = b < 2 ? rest.find(':') : rest.size();
    if (colon == std::string_view::npos) return "expected KEY=LO:HI:STEP";
    const std::string_view text = study::trimmed(rest.substr(0, colon));
    if (!study::parseReal(text, bounds[b])) {
      return "'" + messageToUtf8(text) + "' is not a number";
    }
    // After STEP the colon equals the remaining size, and min keeps remove_prefix within the view.
    rest.remove_prefix(std::min(colon + 1, rest.size()));
  }
  const auto [lo, hi, step] = bounds;
  // Written as negations, so a NaN bound or step is refused as well.
  if (!(lo < hi)) return "LO must be below HI";
  if (!(step > 0.0)) return "STEP must be above 0";
  // Caps the slider's positions: 0:10:0.00001 asks for a million steps and is refused.
  if ((hi - lo) / step > 100000.0) return "more than 100,000 steps from LO to HI";
  slider->lo = lo;
  slider->hi = hi;
  slider->step = step;
  return {};
}

CarriedVehicle carriedVehicle(const study::BaseFiles& base) {
  CarriedVehicle carried;
  carried.specName = std::filesystem::path(base.specName).filename().string();
  for (const auto& [name, text] : base.held.texts) {
    // Only the entry whose name equals base.specName is renamed; every other file keeps the name
    // the base's files use for it.
    carried.texts.emplace(name == base.specName ? carried.specName : name, text);
  }
  return carried;
}

std::string whatIfPage(const study::BaseFiles& base, const std::vector<Slider>& sliders,
                       std::string_view module) {
  // The Content-Security-Policy allows only inline scripts and styles, eval and data: URLs, so the
  // page fetches nothing from any server.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "script-src 'unsafe-inline' 'unsafe-eval'; style-src 'unsafe-inline'; img-src data:; "
      "connect-src data:\">\n<title>What if</title>\n<style>\n";
  page.append(kPageStyle);
  page +=
      "</style>\n</head>\n<body>\n<p id=\"loading\">Loading the evaluation of the vehicle "
      "(it needs JavaScript and WebAssembly)\u2026</p>\n"
      "<script type=\"application/json\" id=\"hdfe-config\">";
  // The configuration sits in a JSON script element that the browser does not run; because
  // appendJsonString escapes '<', the text cannot close that element early.
  page += configJson(base, sliders);
  page += "</script>\n<script>\n";
  // The module and then the page script run as inline scripts in document order, so the
  // configuration element and the module's code are already in place when page.js runs.
  page.append(module);
  page += "\n</script>\n<script>\n";
  page.append(kPageScript);
  page += "</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace hdfe::whatif
