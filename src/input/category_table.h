#pragma once
// The built-in table of the 25 vehicle categories: the body data a
// specification file's category code stands for.

#include <array>
#include <cstdint>
#include <string_view>

namespace hdfe {
inline namespace input {

struct CategoryRow {
  std::string_view code;
  double Wcurb;         // kg, curb weight
  double Wpayload;      // kg, payload (0 for buses)
  std::int32_t Crew;    // persons: crew of a truck, riding capacity of a bus
  double Height;        // m
  double Width;         // m
  double HighwayRatio;  // share of HIGHWAY in the AVERAGE
  double LoadFactor;    // share of the payload (truck) or riders (bus) in the test weight
  double Inertia;       // rotating inertia factor of the gear table's DW
};

// Body data of the 25 categories. T codes are trucks (crew), B codes buses
// (riding capacity, no payload). BR4's height is 2.969 as carried at single
// precision.
inline constexpr std::array<CategoryRow, 25> kCategories{{
    {"TT1", 12300, 29431, 2, 3.266, 2.49, 0.45, 0.5, 2.544},
    {"TT2", 19421, 38910, 2, 3.191, 2.49, 0.45, 0.5, 2.544},
    {"T1", 2097, 1482, 3, 1.991, 1.717, 0.15, 0.45, 0.27},
    {"T2", 2496, 2000, 3, 2.077, 1.819, 0.15, 0.45, 0.315},
    {"T3", 2750, 2999, 3, 2.153, 1.989, 0.15, 0.45, 0.315},
    {"T4", 2913, 3637, 3, 2.264, 2.181, 0.15, 0.45, 0.315},
    {"T5", 3473, 4239, 2, 2.471, 2.303, 0.35, 0.5, 0.703},
    {"T6", 3663, 6081, 2, 2.579, 2.313, 0.4, 0.5, 1.101},
    {"T7", 4019, 6380, 2, 2.536, 2.343, 0.4, 0.5, 1.101},
    {"T8", 4788, 8540, 2, 2.641, 2.39, 0.4, 0.5, 1.101},
    {"T9", 5728, 8684, 2, 2.672, 2.391, 0.4, 0.5, 1.101},
    {"T10", 8310, 11109, 2, 3.043, 2.49, 0.4, 0.5, 1.65},
    {"T11", 9193, 14844, 2, 3.8, 2.49, 0.55, 0.55, 2.26},
    {"BR1", 5186, 0, 39, 2.88, 2.072, 0, 0.35, 0.703},
    {"BR2", 7837, 0, 28, 2.99, 2.315, 0, 0.35, 1.101},
    {"BR3", 7901, 0, 59, 2.989, 2.312, 0, 0.35, 1.101},
    {"BR4", 8654, 0, 77, 2.9690001010894775, 2.385, 0, 0.35, 1.101},
    {"BR5", 10203, 0, 79, 3.022, 2.49, 0, 0.35, 1.101},
    {"B1", 3681, 0, 29, 2.581, 2.029, 0.15, 0.6, 0.315},
    {"B2", 5622, 0, 29, 3.019, 2.197, 0.15, 0.6, 0.703},
    {"B3", 6608, 0, 49, 3.105, 2.314, 0.15, 0.6, 1.101},
    {"B4", 8181, 0, 40, 3.213, 2.4, 0.45, 0.65, 1.101},
    {"B5", 10198, 0, 60, 3.228, 2.49, 0.45, 0.65, 1.101},
    {"B6", 12296, 0, 57, 3.449, 2.49, 0.55, 0.65, 1.101},
    {"B7", 12757, 0, 61, 3.489, 2.49, 0.55, 0.65, 1.65},
}};

// Whether `code` (upper case, without trailing blanks) is one of the table's.
constexpr bool isCategoryCode(std::string_view code) {
  for (const CategoryRow& row : kCategories) {
    if (row.code == code) return true;
  }
  return false;
}

}  // namespace input
}  // namespace hdfe
