// The study grammar: --vary lists and decimal ranges, the variants file, and
// the order and names of the variants.

#include "study/plan.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/failure.h"
#include "study/csv.h"

namespace hdfe::study {
namespace {

std::string refusal(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalStop& stop) {
    return stop.lines.empty() ? "(no text)" : stop.lines.front();
  }
  return "(accepted)";
}

std::vector<std::string> shown(const std::vector<Value>& values) {
  std::vector<std::string> texts;
  for (const Value& value : values) texts.push_back(displayValue(value));
  return texts;
}

TEST(Range, StepsInDecimalWithoutDrift) {
  struct Case {
    const char* range;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"0.1:0.5:0.1", {"0.1", "0.2", "0.3", "0.4", "0.5"}},
      {"4:5:0.25", {"4.00", "4.25", "4.50", "4.75", "5.00"}},
      {"5:4:-0.5", {"5.0", "4.5", "4.0"}},
      {"-0.2:0.2:0.2", {"-0.2", "0.0", "0.2"}},
      {"1:2:0.3", {"1.0", "1.3", "1.6", "1.9"}},  // the stop is not reached exactly
      {"3:3:1", {"3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(expandRange(c.range), c.values) << c.range;
}

TEST(Range, ValuesAreTheDoublesOfTheTypedDecimals) {
  // 0.1 + 0.1 + 0.1 is not 0.3 in binary; the third value must be 0.3 as typed.
  const VaryAxis axis = parseVary("tire_radius=0.1:0.5:0.1");
  ASSERT_EQ(axis.values.size(), 5u);
  EXPECT_EQ(std::get<double>(axis.values[2]), 0.3);
  EXPECT_EQ(std::get<double>(axis.values[4]), 0.5);
}

TEST(Vary, ListsRangesAndRatioLists) {
  EXPECT_EQ(shown(parseVary("final_ratio=4.1,4.50, 5").values),
            (std::vector<std::string>{"4.1", "4.5", "5"}));
  EXPECT_EQ(shown(parseVary("final_ratio=3.9,4:4.2:0.1").values),
            (std::vector<std::string>{"3.9", "4", "4.1", "4.2"}));
  EXPECT_EQ(shown(parseVary("idle_stop_wait=1:7:3").values),
            (std::vector<std::string>{"1", "4", "7"}));
  EXPECT_EQ(shown(parseVary("main_ratios=6.5 4.2 1.0,5 3").values),
            (std::vector<std::string>{"6.5 4.2 1", "5 3"}));
  EXPECT_EQ(shown(parseVary("engine_file=a.txt,b:c.txt").values),
            (std::vector<std::string>{"a.txt", "b:c.txt"}));
}

TEST(Vary, RefusesWithTheReason) {
  struct Case {
    const char* option;
    const char* message;
  };
  const Case cases[] = {
      {"final_ratio", "--vary final_ratio: expected KEY=VALUES"},
      {"final_gear=4", "--vary final_gear=4: unknown key 'final_gear'"},
      {"final_ratio=4.x", "--vary final_ratio=4.x: '4.x' is not a number"},
      {"final_ratio=4,,5", "--vary final_ratio=4,,5: '' is not a number"},
      {"final_ratio=inf", "'inf' is not a number"},
      {"idle_stop_wait=2.5", "'2.5' is not a whole number"},
      {"idle_stop_wait=1:2:0.5", "'1.0' is not a whole number"},
      {"final_ratio=4:5:0", "the range '4:5:0' has a step of 0"},
      {"final_ratio=5:4:0.1", "the range '5:4:0.1' steps away from its stop"},
      {"final_ratio=1e1:2:1", "the range '1e1:2:1' needs plain decimal numbers"},
      {"final_ratio=1:2", "the range '1:2' is not start:stop:step"},
      {"final_ratio=0:10:0.000001", "has more than 1000000 values"},
      {"main_ratios=6 x", "'x' is not a number"},
      {"engine_file=", "an empty name"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(refusal([&] { parseVary(c.option); }).find(c.message), std::string::npos)
        << c.option << " gave " << refusal([&] { parseVary(c.option); });
  }
}

TEST(Plan, FirstKeyChangesSlowestAndNamesArePadded) {
  std::vector<VaryAxis> axes{parseVary("final_ratio=4,5,6"), parseVary("tire_radius=0.3:0.4:0.1"),
                             parseVary("kf1=1,1.1")};
  const StudyPlan plan(std::move(axes), std::nullopt);
  ASSERT_EQ(plan.size(), 12u);
  const Variant second = plan.variant(1);
  EXPECT_EQ(second.name, "v02");
  EXPECT_EQ(displayValue(*second.values[0]), "4");
  EXPECT_EQ(displayValue(*second.values[1]), "0.3");
  EXPECT_EQ(displayValue(*second.values[2]), "1.1");
  const Variant last = plan.variant(11);
  EXPECT_EQ(last.name, "v12");
  EXPECT_EQ(displayValue(*last.values[0]), "6");
  EXPECT_EQ(displayValue(*last.values[1]), "0.4");
  EXPECT_EQ(last.changes.size(), 3u);
  EXPECT_EQ(last.changes[0].first->name, "final_ratio");
}

TEST(Plan, TableRowsEachWithTheWholeGrid) {
  std::istringstream file("name,engine_file,final_ratio\nsmall,e1.txt,\nbig,e2.txt,4.5\n");
  std::vector<VaryAxis> axes{parseVary("tire_radius=0.35,0.38")};
  const StudyPlan plan(std::move(axes), readVariantTable(file, "v.csv"));
  ASSERT_EQ(plan.size(), 4u);
  ASSERT_EQ(plan.columns().size(), 3u);
  const Variant first = plan.variant(0);
  EXPECT_EQ(first.name, "small-1");
  EXPECT_FALSE(first.values[1].has_value());  // an empty cell keeps the base value
  EXPECT_EQ(first.changes.size(), 2u);
  const Variant last = plan.variant(3);
  EXPECT_EQ(last.name, "big-2");
  EXPECT_EQ(displayValue(*last.values[0]), "e2.txt");
  EXPECT_EQ(displayValue(*last.values[2]), "0.38");

  std::istringstream named("name,kf1\nbase,\n\"with, comma\",1.1\r\n");
  const StudyPlan rows({}, readVariantTable(named, "v.csv"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.variant(1).name, "with, comma");
  EXPECT_TRUE(rows.variant(0).changes.empty());
}

TEST(Plan, KeyVariedTwiceIsRefused) {
  std::istringstream file("final_ratio\n4\n");
  std::vector<VaryAxis> axes{parseVary("final_ratio=4,5")};
  EXPECT_EQ(refusal([&] { StudyPlan(std::move(axes), readVariantTable(file, "v.csv")); }),
            "final_ratio is varied twice");
}

TEST(VariantsFile, RefusesWithLineAndColumn) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "v.csv: no header line of keys"},
      {"final_ratio\n", "v.csv: no variants below the header"},
      {"name,final_gear\na,4\n", "v.csv:1:6: unknown key 'final_gear'"},
      {"kf1,kf1\n1,1\n", "v.csv:1:5: the column 'kf1' is repeated"},
      {"name,final_ratio\na,4\nb,4.x\n", "v.csv:3:3: final_ratio: '4.x' is not a number"},
      {"name,final_ratio\na,4,5\n", "v.csv:2: 3 fields, the header has 2"},
      {"name,final_ratio\n\"a,4\n", "v.csv:2:1: a quoted field is not closed"},
      {"name,final_ratio\n\"a\"b,4\n", "v.csv:2:4: text after the closing quote of a field"},
      {"name,final_ratio\na\"b,4\n", "v.csv:2:2: a quote inside an unquoted field"},
      {"name,final_ratio\na,4\na,5\n", "v.csv:3:1: the name 'a' is repeated"},
      {"name,final_ratio\na/b,4\n", "v.csv:2:1: name 'a/b': a slash"},
      {"name,final_ratio\n,4\n", "v.csv:2:1: name '': empty"},
  };
  for (const Case& c : cases) {
    std::istringstream file(c.text);
    const std::string message = refusal([&] { readVariantTable(file, "v.csv"); });
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.text << " gave " << message;
  }
}

TEST(Csv, FieldsQuotedOnlyWhenTheyMustBe) {
  std::ostringstream out;
  writeCsvRecord(out, {"plain", "a,b", "say \"hi\"", "two\nlines", ""});
  EXPECT_EQ(out.str(), "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\r\n");
  std::istringstream in("\xEF\xBB\xBF" + out.str());
  const std::vector<CsvRecord> records = readCsv(in, "x.csv");
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].size(), 5u);
  EXPECT_EQ(records[0][2].text, "say \"hi\"");
  EXPECT_EQ(records[0][3].text, "two\nlines");
  EXPECT_EQ(records[0][4].text, "");
}

}  // namespace
}  // namespace hdfe::study
