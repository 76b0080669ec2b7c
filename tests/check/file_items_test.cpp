// The engine, transmission and shift parameter files are each described
// once (input/file_items.h): the reader fills each record field from its
// item's line, the check places the value on that same line, and the study
// reads it under the item's key. Each value of these files is a different
// number on its own line, so an item that one tool takes out of turn shows.

#include "input/file_items.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "base/fields.h"
#include "check/input_files.h"
#include "input/readers.h"
#include "study/file_values.h"
#include "study/keys.h"

namespace hdfe::check {
namespace {

ScannedFile scanned(const std::string& text) {
  ScannedFile file;
  file.name = "f.txt";
  file.opened = true;
  file.content = text;
  file.lines = scanText(text);
  return file;
}

std::string textOf(const FreeItem& item) {
  if (const auto* text = std::get_if<std::string*>(&item)) return **text;
  if (const auto* integer = std::get_if<std::int32_t*>(&item)) return std::to_string(**integer);
  return formatShortest(*std::get<double*>(item));
}

std::string listText(const std::vector<double>& list) {
  std::string text;
  for (std::size_t k = 1; k < list.size(); ++k)
    text += (k > 1 ? " " : "") + formatShortest(list[k]);
  return text;
}

// The study's key of item `k` of `file`, checked to be that item.
void expectKey(std::string_view name, study::KeyFile file, std::size_t k, ValueKind kind) {
  const study::StudyKey* key = study::findKey(name);
  ASSERT_NE(key, nullptr) << name;
  EXPECT_EQ(key->file, file) << name;
  EXPECT_EQ(key->slot, static_cast<std::int32_t>(k)) << name;
  EXPECT_EQ(key->kind, kind) << name;
}

TEST(FileItems, EngineValuesStandWhereEveryToolTakesThem) {
  // A blank line and comments between the values, as users write them.
  const std::string text =
      "map.txt\r\n'full load.txt'  full-load\r\n\r\nmot.txt\r\n600 idle\r\n2200\r\n2600\r\n";
  const std::int32_t lines[] = {1, 2, 4, 5, 6, 7};
  const std::string written[] = {"map.txt", "full load.txt", "mot.txt", "600", "2200", "2600"};

  RunSettings settings;
  EngineSpec engine;
  std::istringstream in(text);
  READENGINE(in, "e.txt", settings, engine);
  Findings findings;
  const EngineFileValues placed = checkEngineFile(scanned(text), findings);
  EXPECT_TRUE(findings.empty());
  study::FileValues values;
  std::istringstream again(text);
  ASSERT_TRUE(study::readFileValues(study::KeyFile::Engine, again, values));
  ASSERT_EQ(values.size(), kEngineItemCount);

  for (std::size_t k = 0; k < kEngineItemCount; ++k) {
    const EngineItem& item = kEngineItems[k];
    EXPECT_EQ(textOf(item.field(settings, engine)), written[k]) << item.key;
    EXPECT_EQ(placed.where[k].line, lines[k]) << item.key;
    EXPECT_EQ(placed.text[k].has_value(), item.kind == ValueKind::Text) << item.key;
    EXPECT_EQ(study::displayValue(values[k]), written[k]) << item.key;
    expectKey(item.key, study::KeyFile::Engine, k, item.kind);
  }
}

TEST(FileItems, TransmissionValuesStandWhereEveryToolTakesThem) {
  // Low gears, three main ratios, two auxiliary ratios, the kind.
  const std::string text = "2\r\n3\r\n6.5\r\n4.2\r\n2.6\r\n2\r\n1.25\r\n1\r\n1\r\n";
  // Where the whole number or the count stands, then a list's values.
  const std::vector<std::int32_t> lines[] = {{1}, {2, 3, 4, 5}, {6, 7, 8}, {9}};
  const std::string written[] = {"2", "6.5 4.2 2.6", "1.25 1", "1"};

  GearboxSpec gearbox;
  std::istringstream in(text);
  READTRANS(in, "t.txt", gearbox);
  Findings findings;
  const TransmissionFileValues placed = checkTransmissionFile(scanned(text), findings);
  EXPECT_TRUE(findings.empty());
  study::FileValues values;
  std::istringstream again(text);
  ASSERT_TRUE(study::readFileValues(study::KeyFile::Transmission, again, values));
  ASSERT_EQ(values.size(), kTransmissionItemCount);

  for (std::size_t k = 0; k < kTransmissionItemCount; ++k) {
    const TransmissionItem& item = kTransmissionItems[k];
    const std::string read =
        item.list != nullptr ? listText(gearbox.*item.list) : std::to_string(gearbox.*item.whole);
    EXPECT_EQ(read, written[k]) << item.key;
    std::vector<std::int32_t> placedLines;
    for (const Location& at : placed.where[k]) placedLines.push_back(at.line);
    EXPECT_EQ(placedLines, lines[k]) << item.key;
    EXPECT_EQ(study::displayValue(values[k]), written[k]) << item.key;
    expectKey(item.key, study::KeyFile::Transmission, k, item.kind);
  }
  EXPECT_EQ(gearbox.MainRatioCount, 3);
  EXPECT_EQ(gearbox.SubRatioCount, 2);
}

TEST(FileItems, ShiftFactorsStandWhereTheReaderAndTheCheckTakeThem) {
  const std::string text = "0.15\r\n\r\n0.1  Nec\r\n0.2\r\n";
  const std::int32_t lines[] = {1, 3, 4};
  const double factors[] = {0.15, 0.1, 0.2};

  // With Nidle 0 and Nrate 1 each derived speed is its factor.
  RunSettings settings;
  settings.Category = "T5";
  VehicleSpec vehicle;
  vehicle.TireRadius = 0.5;
  EngineSpec engine;
  engine.Nrate = 1.0;
  GearboxSpec gearbox;
  gearbox.MainRatioCount = 1;
  gearbox.MainRatios = {0.0, 5.0};
  gearbox.SubRatioCount = 1;
  gearbox.SubRatios = {0.0, 1.0};
  std::istringstream in(text);
  SETVEHICLE(in, "s.txt", settings, vehicle, engine, gearbox);
  EXPECT_EQ(engine.Nes, 0.15);
  EXPECT_EQ(engine.Nec, 0.1);
  EXPECT_EQ(engine.GearMinSpeed[1], 0.2);

  Findings findings;
  const ShiftParamValues placed = checkShiftParamFile(scanned(text), findings);
  EXPECT_TRUE(findings.empty());
  for (std::size_t k = 0; k < kShiftParamItemCount; ++k) {
    EXPECT_EQ(placed.where[k].line, lines[k]) << kShiftParamItems[k].what;
    EXPECT_EQ(placed.factor[k], factors[k]) << kShiftParamItems[k].what;
  }
}

}  // namespace
}  // namespace hdfe::check
