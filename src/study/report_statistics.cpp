/*
 * Computes the study page's extra statistics from a plan and its summary table. neighbourNoise
 * walks the grid rows as a row-major layout in which the first axis varies slowest, and measures
 * each interior point of a line along one axis against the chord through its neighbours. noiseBand
 * reduces those entries to one band per column. gridEdges checks one row against the range each
 * axis spans, and stopGroups gathers the rows that carry a message into groups.
 */
#include "study/report_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <variant>

#include "base/shift_jis.h"
#include "eval/evaluate.h"
#include "study/sampling.h"

namespace hdfe::study {
namespace {

// The line of figures through two neighbours at x, in the order given.
double between(double x0, double y0, double x1, double y1, double x) {
  // The caller skips any triple without x1 > x0, so this never divides by zero. Example: (1, 10)
  // and (3, 20) at x = 2 give 15.
  return y0 + (y1 - y0) * ((x - x0) / (x1 - x0));
}

}  // namespace

std::vector<NeighbourNoise> neighbourNoise(const StudyPlan& plan, const StudySummary& summary,
                                           const std::vector<std::string>& columns) {
  std::vector<NeighbourNoise> noise;
  const std::vector<VaryAxis>& axes = plan.axes();
  const std::size_t rows = summary.numbers.size();
  // Dividing by each axis's count in turn makes the first axis the slowest. Axes of 3 and 4 values
  // give a grid of 12 and strides of 4, then 1.
  std::size_t stride = plan.gridSize();
  for (const VaryAxis& axis : axes) {
    const std::size_t count = axis.values.size();
    // The division happens before any skip below, so a skipped axis still narrows the stride for
    // the axes after it.
    stride /= count;
    const std::optional<std::size_t> key = summary.columns.find(axis.key->name);
    // With fewer than three values, no point has two neighbours.
    if (!key || count < 3) continue;
    for (const std::string& name : columns) {
      const std::optional<std::size_t> column = summary.columns.find(name);
      if (!column) continue;
      std::vector<double> distances;
      // Each line of the grid along this axis starts where its index is 0.
      for (std::size_t start = 0; start < rows; ++start) {
        // The modulo folds rows past the grid size back into it. A row starts a line when its
        // position on this axis is 0: with stride 4 and count 3, rows 0 to 3 start lines and rows
        // 4 and 5 do not.
        if ((start % plan.gridSize()) / stride % count != 0) continue;
        std::vector<std::pair<double, double>> line;
        for (std::size_t i = 0; i < count; ++i) {
          const std::size_t row = start + i * stride;
          // Failed rows and rows past the table drop out, so a point's neighbours are the nearest
          // complete values rather than the adjacent grid values.
          if (row >= rows || !summary.messages[row].empty()) continue;
          const double x = summary.numbers[row][*key];
          const double y = summary.numbers[row][*column];
          if (std::isfinite(x) && std::isfinite(y)) line.emplace_back(x, y);
        }
        std::sort(line.begin(), line.end());
        for (std::size_t j = 1; j + 1 < line.size(); ++j) {
          const auto [x0, y0] = line[j - 1];
          const auto [x, y] = line[j];
          const auto [x1, y1] = line[j + 1];
          // Equal outer x values give no line, and a zero figure gives no percentage.
          if (!(x1 > x0) || y == 0.0) continue;
          // Example: neighbours (1, 10) and (3, 20) with the point (2, 16). The line gives 15, so
          // the distance is 1 / 16 = 6.25 %.
          distances.push_back(std::abs(y - between(x0, y0, x1, y1, x)) / std::abs(y) * 100.0);
        }
      }
      if (distances.empty()) continue;
      std::sort(distances.begin(), distances.end());
      noise.push_back({.key = std::string(axis.key->name),
                       .column = name,
                       .points = distances.size(),
                       .median = percentile(distances, 50.0),
                       .p95 = percentile(distances, 95.0)});
    }
  }
  return noise;
}

double noiseBand(const std::vector<NeighbourNoise>& noise, const std::string& column) {
  // NaN marks that nothing has matched yet, so the first matching p95 is taken as it is and later
  // ones can only raise it.
  double band = std::numeric_limits<double>::quiet_NaN();
  for (const NeighbourNoise& n : noise) {
    if (n.column != column) continue;
    band = std::isfinite(band) ? std::max(band, n.p95) : n.p95;
  }
  return band;
}

void widenRange(double value, double& low, double& high) {
  if (!std::isfinite(value)) return;
  low = std::min(low, value);
  high = std::max(high, value);
}

std::vector<GridEdge> gridEdges(const StudyPlan& plan, const StudySummary& summary,
                                std::size_t row) {
  std::vector<GridEdge> edges;
  if (row >= summary.numbers.size()) return edges;
  for (const VaryAxis& axis : plan.axes()) {
    const std::optional<std::size_t> column = summary.columns.find(axis.key->name);
    if (!column) continue;
    // The range starts empty, so an axis with no numeric values keeps high below low and is
    // skipped at the check below.
    double low = INFINITY;
    double high = -INFINITY;
    for (const Value& value : axis.values) {
      double number = std::numeric_limits<double>::quiet_NaN();
      // Values of any other kind stay NaN, and widenRange leaves the range untouched for them.
      if (const auto* real = std::get_if<double>(&value)) number = *real;
      if (const auto* whole = std::get_if<std::int32_t>(&value)) number = *whole;
      widenRange(number, low, high);
    }
    const double value = summary.numbers[row][*column];
    if (!(high > low)) continue;
    // The comparison is exact: the row's number must equal the lowest or highest grid value to
    // count as an edge.
    if (value == low || value == high) {
      edges.push_back({std::string(axis.key->name), value, low, high});
    }
  }
  return edges;
}

std::vector<StopGroup> stopGroups(const StudySummary& summary) {
  std::map<std::string, StopGroup> groups;
  for (std::size_t row = 0; row < summary.numbers.size(); ++row) {
    const std::string& message = summary.messages[row];
    if (message.empty()) continue;
    const std::optional<StopOfRun> stop =
        row < summary.stops.size() ? summary.stops[row] : std::nullopt;
    const std::string what =
        stop ? std::string(cycleName(stop->cycle)) + ": " + std::string(stopKindText(stop->kind))
             : messageToUtf8(message);
    // emplace leaves an existing group as it is, so first stays the row that opened the group.
    const auto [at, added] = groups.emplace(what, StopGroup{what, stop.has_value(), 0, row});
    ++at->second.count;
  }
  std::vector<StopGroup> sorted;
  for (auto& [what, group] : groups) sorted.push_back(std::move(group));
  // First rows differ between groups, so the order is total: equal counts come out by first row.
  std::stable_sort(sorted.begin(), sorted.end(), [](const StopGroup& a, const StopGroup& b) {
    return a.count != b.count ? a.count > b.count : a.first < b.first;
  });
  return sorted;
}

}  // namespace hdfe::study
