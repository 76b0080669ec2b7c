// The sort of torque curves and fuel maps: the fast sort must give exactly
// the order of the gapped insertion sort, which stays the oracle, equal keys
// and signed zeros included.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/output.h"
#include "input/reader_support.h"
#include "input/readers.h"

namespace hdfe {
namespace {

// Keys drawn from `distinct` values (few: many ties), some of them -0.0.
std::vector<double> randomKeys(std::mt19937& random, std::int32_t n, std::int32_t distinct) {
  std::uniform_int_distribution<std::int32_t> pick(0, distinct - 1);
  std::vector<double> keys(static_cast<std::size_t>(n) + 1, 0.0);
  for (std::int32_t k = 1; k <= n; ++k) {
    const std::int32_t v = pick(random);
    keys[k] = v == 0 && random() % 2 == 0 ? -0.0 : v * 0.5 - 3.0;
  }
  return keys;
}

std::vector<double> serial(std::size_t n) {
  std::vector<double> values(n);
  for (std::size_t k = 0; k < n; ++k) values[k] = static_cast<double>(k);
  return values;
}

// Bitwise comparison: -0.0 and 0.0 differ.
std::string bits(const std::vector<double>& values) {
  std::string text;
  for (double v : values) text += formatShortest(v) + (std::signbit(v) ? "- " : " ");
  return text;
}

TEST(SortByKey, GivesTheOrderOfTheGappedInsertionSort) {
  std::mt19937 random(20221014);
  for (int trial = 0; trial < 400; ++trial) {
    const std::int32_t n = 1 + static_cast<std::int32_t>(random() % 60);
    const std::int32_t distinct =
        trial % 2 == 0 ? 1000000 : 1 + static_cast<std::int32_t>(random() % 8);
    std::vector<double> key = randomKeys(random, n, distinct);
    std::vector<double> companion = serial(key.size());
    std::vector<double> oracleKey = key;
    std::vector<double> oracleCompanion = companion;
    const std::int32_t first = 1 + static_cast<std::int32_t>(random() % 2);
    gappedInsertionSort(oracleKey, {&oracleCompanion}, first, n);
    sortByKey(key, {&companion}, first, n);
    ASSERT_EQ(bits(key), bits(oracleKey)) << "trial " << trial;
    ASSERT_EQ(bits(companion), bits(oracleCompanion)) << "trial " << trial;
  }
}

// The map reader's order against the two gapped insertion sorts it stands
// for: by speed, then each run of equal speed by torque.
TEST(SortByKey, FuelMapOrderMatchesTheTwoGappedSorts) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    const std::int32_t n = 1 + static_cast<std::int32_t>(random() % 80);
    const std::vector<double> speed =
        randomKeys(random, n, 1 + static_cast<std::int32_t>(random() % 6));
    const std::vector<double> torque = randomKeys(
        random, n, trial % 2 == 0 ? 1000000 : 1 + static_cast<std::int32_t>(random() % 5));
    std::string text = "MAP\nhead\n600 0 0.5\n";
    for (std::int32_t k = 1; k <= n; ++k) {
      text += formatShortest(speed[k]) + " " + formatShortest(torque[k]) + " " + std::to_string(k) +
              "\n";
    }
    std::istringstream in(text);
    FuelMap map;
    READFMAP(in, "map.txt", map);

    std::vector<double> s = speed, t = torque, f = serial(speed.size());
    gappedInsertionSort(s, {&t, &f}, 1, n);
    std::int32_t start = 1;
    for (std::int32_t i = 1; i <= n; ++i) {
      if (s[i] != s[start]) {
        gappedInsertionSort(t, {&s, &f}, start, i - 1);
        start = i;
      } else if (i == n) {
        gappedInsertionSort(t, {&s, &f}, start, n);
      }
    }
    ASSERT_EQ(bits(map.Speed), bits(s)) << text;
    ASSERT_EQ(bits(map.Torque), bits(t)) << text;
    ASSERT_EQ(bits(map.Fuel), bits(f)) << text;
  }
}

}  // namespace
}  // namespace hdfe
