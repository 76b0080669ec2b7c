// The what-if page's evaluation and page (src/whatif): natively, the very
// code the page runs compiled to WebAssembly. Its answers carry the doubles
// the study gives for the same changes; its sliders' ranges follow the base
// vehicle and --what-if-range; a refused change and a stop are answers.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "study/columns.h"
#include "study/evaluate.h"
#include "study/file_values.h"
#include "study/keys.h"
#include "whatif/page.h"
#include "whatif/session.h"

namespace hdfe::whatif {
namespace {

namespace fs = std::filesystem;

// Read once and cached in a function-local static, shared by every test.
const study::BaseFiles& t5() {
  static const study::BaseFiles base =
      study::readBaseFiles((fs::path(HDFE_SOURCE_DIR) / "examples/t5-truck/spec.txt").string());
  return base;
}

// The base as the page carries it: the same files under the page's names.
const study::BaseFiles& carriedT5() {
  // Passes the base through carriedVehicle and openVehicle, so the answers come from the files as
  // the page holds them.
  static const study::BaseFiles base = openVehicle(carriedVehicle(t5()));
  return base;
}

// Each value must parse without a message; the pairs are then sorted by key pointer, so their
// listed order does not matter.
study::Assignment assignment(const std::vector<std::pair<std::string, std::string>>& changes) {
  study::Assignment a;
  for (const auto& [name, text] : changes) {
    const study::StudyKey* key = study::findKey(name);
    study::Value value;
    EXPECT_EQ(study::parseValue(*key, text, value), "");
    a.emplace_back(key, value);
  }
  std::sort(a.begin(), a.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  return a;
}

// Each case is evaluated twice, natively by the study and through the page's JSON entry point, and
// the two must agree.
TEST(WhatIf, AnswersCarryTheStudysDoublesWithItsSchedules) {
  // The empty case is the base vehicle; the last case is expected to stop partway.
  const std::vector<std::vector<std::pair<std::string, std::string>>> cases{
      {},
      {{"kf1", "1.02"}, {"air_coefficient", "0.031"}},
      {{"final_ratio", "4.3"}, {"category", "T6"}},
      {{"main_ratios", "6.2 3.5 2.0 1.358 1 0.74"}, {"idle_stop", "0"}},
      {{"final_ratio", "7.5"}, {"category", "TT2"}},  // stops
  };
  for (const auto& changes : cases) {
    std::string lines;
    std::vector<const study::StudyKey*> keys;
    // The page takes its changes as KEY=VALUE lines.
    for (const auto& [key, text] : changes) lines += key + "=" + text + "\n";
    const study::Assignment a = assignment(changes);
    for (const auto& change : a) keys.push_back(change.first);
    // Whether schedules are made or read from files depends only on which keys changed.
    const study::ScheduleSource schedules = study::defaultSchedules(keys).source;
    const study::VariantResult expected = study::evaluateChanges(t5(), a, schedules);
    const auto answer = nlohmann::json::parse(evaluateChangesJson(carriedT5(), lines));
    SCOPED_TRACE(lines);
    EXPECT_EQ(answer["schedules"], schedules == study::ScheduleSource::Made ? "made" : "files");
    for (const study::ResultColumn& column : study::resultColumns()) {
      const double value = column.value(expected);
      // Columns that have a limit appear under "limits", all others under "figures"; a NaN value
      // must appear as null, and any other value must match bit for bit.
      const auto& shown = answer[column.limit != nullptr ? "limits" : "figures"][column.name];
      if (std::isnan(value)) {
        EXPECT_TRUE(shown.is_null()) << column.name;
      } else {
        EXPECT_EQ(shown.get<double>(), value) << column.name;
      }
    }
    // "stop" is null exactly when the run completes.
    EXPECT_EQ(answer["stop"].is_null(), expected.complete);
    if (!expected.complete) {
      EXPECT_EQ(answer["stop"]["message"], expected.message);
    }
    // Traces up to the stop, or of whole cycles.
    const auto& urban = answer["traces"]["urban"];
    // The speed trace holds one entry per driven second, which is 1830 for a whole urban cycle.
    EXPECT_EQ(urban["speed"].size(), urban["seconds"].get<std::size_t>());
    if (expected.complete) {
      EXPECT_EQ(urban["seconds"], 1830);
    }
  }
}

// A change that cannot be read still produces an answer: a stop naming it, null figures and no
// driven seconds.
TEST(WhatIf, ARefusedChangeIsAStopThatNamesIt) {
  for (const auto& [lines, expected] : std::vector<std::pair<std::string, std::string>>{
           {"final_ratio=abc", "final_ratio: 'abc' is not a number"},
           {"colour=red", "'colour=red' is no KEY=VALUE of a study key"},
           {"final_ratio", "'final_ratio' is no KEY=VALUE of a study key"},
       }) {
    const auto answer = nlohmann::json::parse(evaluateChangesJson(carriedT5(), lines));
    EXPECT_EQ(answer["stop"]["message"], expected);
    EXPECT_TRUE(answer["figures"]["average_km_per_l"].is_null());
    EXPECT_EQ(answer["traces"]["urban"]["seconds"], 0);
  }
}

TEST(WhatIf, SlidersReachAroundTheBaseOnARoundGrid) {
  const std::vector<Slider> sliders = defaultSliders(t5());
  std::vector<std::string> keys;
  for (const Slider& s : sliders) keys.push_back(s.key);
  // The arguments 6 and 1 are passed as they stand; the keys must appear in the order sliderKeys
  // gives.
  EXPECT_EQ(keys, sliderKeys(6, 1));
  const Slider& finalRatio = sliders.front();  // base 4.875
  EXPECT_EQ(finalRatio.step, 0.02);
  // The grid is anchored on the base: 4.875 - lo must be a whole number of 0.02 steps.
  EXPECT_NEAR(std::remainder(4.875 - finalRatio.lo, 0.02), 0.0, 1e-9);
  // The range extends past ±25% of the base, i.e. below 3.656 and above 6.094.
  EXPECT_LT(finalRatio.lo, 4.875 * 0.75);
  EXPECT_GT(finalRatio.hi, 4.875 * 1.25);
}

// Each option has the form KEY=LO:HI:STEP, with spaces allowed around the parts; the reason given
// must start with the listed text, and an empty expectation means the range is accepted.
TEST(WhatIf, RangesAreSetOrRefusedWithTheReason) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"final_ratio=3.5:6.5:0.05", ""},
      {"main_ratio_2=3:4:0.01", ""},
      {" tire_radius = 0.3 : 0.45 : 0.001", ""},
      {"final_ratio=6:4:0.1", "LO must be below HI"},
      {"final_ratio=4:6:0", "STEP must be above 0"},
      {"final_ratio=4:6:-1", "STEP must be above 0"},
      {"final_ratio=0:1e9:0.001", "more than 100,000 steps from LO to HI"},
      {"final_ratio=4:6", "expected KEY=LO:HI:STEP"},
      {"final_ratio", "expected KEY=LO:HI:STEP"},
      {"final_ratio=4:x:1", "'x' is not a number"},
      {"final_ratio=nan:6:1", "'nan' is not a number"},
      {"main_ratio_9=1:2:0.1", "'main_ratio_9' has no slider; the sliders are final_ratio"},
  };
  for (const auto& [option, problem] : cases) {
    // A fresh set of sliders for each case, so an accepted range cannot leak into the next one.
    std::vector<Slider> sliders = defaultSliders(t5());
    const std::string refused = applyRange(option, sliders);
    EXPECT_EQ(refused.substr(0, problem.size()), problem) << option;
    EXPECT_EQ(refused.empty(), problem.empty()) << option;
  }
  // An accepted range replaces the slider's lo, hi and step exactly as written.
  std::vector<Slider> sliders = defaultSliders(t5());
  ASSERT_EQ(applyRange("final_ratio=3.5:6.5:0.05", sliders), "");
  EXPECT_EQ(sliders.front().lo, 3.5);
  EXPECT_EQ(sliders.front().hi, 6.5);
  EXPECT_EQ(sliders.front().step, 0.05);
}

TEST(WhatIf, ThePageCarriesEveryFileAndNoScriptEnd) {
  const CarriedVehicle carried = carriedVehicle(t5());
  EXPECT_EQ(carried.specName, "spec.txt");
  EXPECT_TRUE(carried.texts.contains("spec.txt"));
  EXPECT_TRUE(carried.texts.contains("engine.txt"));
  // A placeholder stands in for the WebAssembly module text.
  const std::string page = whatIfPage(t5(), defaultSliders(t5()), "/* module */");
  // The configuration is the one script element's text that holds no end of it.
  const std::size_t config = page.find("id=\"hdfe-config\">");
  ASSERT_NE(config, std::string::npos);
  const std::size_t end = page.find("</script>", config);
  // No '<' may appear between the config marker and the next "</script>", so nothing in the
  // configuration can end its script element early.
  EXPECT_EQ(page.substr(config, end - config).find('<'), std::string::npos);
  // The page must carry a content security policy that denies all sources by default.
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

}  // namespace
}  // namespace hdfe::whatif
