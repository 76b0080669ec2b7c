#include "eval/figure_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace hdfe {
namespace {

// Every value a figure can come from holds a number of its own, so a column
// wired to the wrong span or quantity reads another field's number.
FigureSet distinctValues() {
  FigureSet f;
  f.urban = {1.0, 2.0};
  f.midTown = {3.0, 4.0};
  f.highway = {5.0, 6.0};
  f.derived = {7.0, 8.0, 9.0, 10.0, 11.0, 12.0};
  f.urbanCounts = {13, 14, 15, 0.5, 7};
  f.highwayCounts = {16, 17, 18, 0.5, 7};
  return f;
}

TEST(FigureTable, EachColumnReadsItsOwnValue) {
  const std::map<std::string, double> expected = {
      {"urban_km_per_l", 1.0},
      {"urban_average_speed_km_per_h", 2.0},
      {"midtown_km_per_l", 3.0},
      {"midtown_average_speed_km_per_h", 4.0},
      {"highway_km_per_l", 5.0},
      {"highway_average_speed_km_per_h", 6.0},
      {"urban_transient_km_per_l", 7.0},
      {"midtown_transient_km_per_l", 8.0},
      {"urban_kf_km_per_l", 9.0},
      {"midtown_kf_km_per_l", 10.0},
      {"highway_kf_km_per_l", 11.0},
      {"average_km_per_l", 12.0},
      {"urban_behind_target_s", 13.0},
      {"urban_lack_of_torque_s", 14.0},
      {"urban_outside_map_s", 15.0},
      {"highway_behind_target_s", 16.0},
      {"highway_lack_of_torque_s", 17.0},
      {"highway_outside_map_s", 18.0},
      // The units engineers quote, each from its span's headline km/l.
      {"urban_l_per_100km", 100.0 / 1.0},
      {"midtown_l_per_100km", 100.0 / 3.0},
      {"highway_l_per_100km", 100.0 / 5.0},
      {"average_l_per_100km", 100.0 / 12.0},
      {"urban_co2_g_per_km", 2580.0 / 1.0},
      {"midtown_co2_g_per_km", 2580.0 / 3.0},
      {"highway_co2_g_per_km", 2580.0 / 5.0},
      {"average_co2_g_per_km", 2580.0 / 12.0},
  };
  const FigureSet values = distinctValues();
  std::set<std::string> seen;
  for (const FigureColumn& column : figureColumns()) {
    ASSERT_TRUE(expected.contains(std::string(column.name))) << column.name;
    EXPECT_EQ(figureValue(column, values), expected.at(std::string(column.name))) << column.name;
    EXPECT_TRUE(seen.insert(std::string(column.name)).second) << column.name << " twice";
    // The unit, the kind and the printed field agree.
    const bool count = isCount(column.quantity);
    EXPECT_EQ(column.unit, count                                         ? "s"
                           : column.quantity == Quantity::AverageSpeed   ? "km/h"
                           : column.quantity == Quantity::LitresPer100km ? "l/100 km"
                           : column.quantity == Quantity::Co2PerKm       ? "g/km"
                                                                         : "km/l")
        << column.name;
    EXPECT_EQ(column.width == 0, count) << column.name;
    // One column per span and quantity: the console and page tables find it.
    EXPECT_EQ(findFigure(column.span, column.quantity), &column) << column.name;
  }
  EXPECT_EQ(seen.size(), expected.size());
}

// The CO2 figures take the factor the set states; l/100 km and km/l stay.
TEST(FigureTable, Co2FollowsTheStatedFactor) {
  FigureSet values = distinctValues();
  values.co2Factor = 2640.0;
  for (const Span span : {Span::Urban, Span::MidTown, Span::Highway, Span::Average}) {
    const double kmPerL = figureValue(*findFigure(span, headlineOf(span)), values);
    EXPECT_EQ(figureValue(*findFigure(span, Quantity::Co2PerKm), values), 2640.0 / kmPerL);
    EXPECT_EQ(figureValue(*findFigure(span, Quantity::LitresPer100km), values), 100.0 / kmPerL);
  }
}

}  // namespace
}  // namespace hdfe
