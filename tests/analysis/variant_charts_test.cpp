// The pieces of the pages of many variants: the Pareto front keeps exactly
// the variants nothing beats in both figures, the histogram counts every
// value once, and the bar and tornado series draw what they declare.

#include "analysis/variant_charts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>

#include "page/svg_plot.h"
#include "support/test_support.h"

namespace hdfe {
namespace {

using hdfe::testing::kNaN;

TEST(ParetoFront, KeepsWhatNothingBeatsInBothByAscendingX) {
  struct Case {
    const char* what;
    std::vector<double> x, y;
    std::vector<std::size_t> front;
  };
  const Case cases[] = {
      {"a staircase and what lies under it", {1, 2, 3, 2, 1.5}, {3, 2, 1, 1, 2.5}, {0, 4, 1, 2}},
      {"one point beats all", {1, 5, 2}, {1, 5, 4}, {1}},
      {"equal in x: the higher y only", {2, 2, 1}, {1, 3, 3}, {1}},
      {"equal points: the first only", {1, 2, 2}, {2, 1, 1}, {0, 1}},
      {"a NaN is never on it", {kNaN, 1, 2}, {9, 1, kNaN}, {1}},
      {"nothing", {}, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(paretoFront(c.x, c.y), c.front) << c.what;
}

TEST(Histogram, CountsEveryFiniteValueOnce) {
  const Histogram h = histogramOf({0.0, 1.0, 2.0, 3.0, 4.0, 4.0, kNaN, INFINITY}, 4);
  ASSERT_EQ(h.counts.size(), 4u);
  EXPECT_EQ(h.start, 0.0);
  EXPECT_EQ(h.width, 1.0);
  // The largest value counts in the last bin, not one past it.
  EXPECT_EQ(h.counts, (std::vector<std::size_t>{1, 1, 1, 3}));
  EXPECT_EQ(h.centre(0), 0.5);

  const Histogram same = histogramOf({7.5, 7.5, 7.5}, 10);
  ASSERT_EQ(same.counts, std::vector<std::size_t>{3});
  EXPECT_LT(same.start, 7.5);
  EXPECT_GT(same.start + same.width, 7.5);
  EXPECT_TRUE(histogramOf({kNaN}, 5).counts.empty());
}

std::size_t literalCount(const std::string& text, const std::string& literal) {
  std::size_t count = 0;
  for (std::size_t at = text.find(literal); at != std::string::npos;
       at = text.find(literal, at + literal.size())) {
    ++count;
  }
  return count;
}

// The bars of a histogram: path moves "M<x> <y>V", numbers of digits and points.
std::size_t barMoveCount(const std::string& text) {
  const auto number = [&](std::size_t at) {
    std::size_t end = at;
    while (end < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) {
      ++end;
    }
    return end;
  };
  std::size_t count = 0;
  for (std::size_t at = text.find('M'); at != std::string::npos; at = text.find('M', at + 1)) {
    const std::size_t x = number(at + 1);
    if (x == at + 1 || x >= text.size() || text[x] != ' ') continue;
    const std::size_t y = number(x + 1);
    if (y > x + 1 && y < text.size() && text[y] == 'V') ++count;
  }
  return count;
}

TEST(Charts, BarsAndTornadoDrawWhatTheyDeclare) {
  Plot p;
  p.id = "h";
  p.xMax = 10;
  p.yMax = 5;
  PlotSeries bars;
  bars.name = "variants";
  bars.bars = true;
  bars.barWidth = 1.0;
  bars.x = {1, 2, 3};
  bars.y = {4, 0, 2};
  p.series.push_back(bars);
  const std::string histogram = renderPlot(p);
  EXPECT_NE(histogram.find("data-points=\"3\""), std::string::npos);
  EXPECT_EQ(barMoveCount(histogram), 3u) << histogram;

  TornadoChart chart;
  chart.id = "t";
  chart.labels = {"final_ratio", "kf1"};
  chart.low = {-1.5, kNaN};
  chart.high = {0.8, 0.2};
  const std::string tornado = renderTornado(chart);
  EXPECT_EQ(literalCount(tornado, "data-points=\"2\""), 2u);
  EXPECT_EQ(literalCount(tornado, "class=\"bar\""), 4u);
  // A side without a result says so rather than drawing a bar of nothing.
  EXPECT_NE(tornado.find("no result"), std::string::npos);
  EXPECT_NE(tornado.find("-1.500"), std::string::npos);
  EXPECT_NE(tornado.find("+0.800"), std::string::npos);
}

}  // namespace
}  // namespace hdfe
