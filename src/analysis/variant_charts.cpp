#include "analysis/variant_charts.h"

#include <algorithm>
#include <cmath>

namespace hdfe {
inline namespace analysis {

std::vector<std::size_t> paretoFront(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
    if (!std::isnan(x[i]) && !std::isnan(y[i])) order.push_back(i);
  }
  // Highest x first, and among equal x the highest y first: a point is on
  // the front exactly when its y beats every y seen before it.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return x[a] != x[b] ? x[a] > x[b] : y[a] > y[b];
  });
  std::vector<std::size_t> front;
  for (std::size_t i : order) {
    if (front.empty() || y[i] > y[front.back()]) front.push_back(i);
  }
  std::reverse(front.begin(), front.end());
  return front;
}

Histogram histogramOf(const std::vector<double>& values, std::size_t bins) {
  Histogram h;
  std::vector<double> finite;
  for (double v : values) {
    if (std::isfinite(v)) finite.push_back(v);
  }
  if (finite.empty() || bins == 0) return h;
  const auto [low, high] = std::minmax_element(finite.begin(), finite.end());
  if (!(*high > *low)) {
    const double half = *low != 0.0 ? std::abs(*low) * 1e-6 : 0.5;
    h.start = *low - half;
    h.width = 2.0 * half;
    h.counts.assign(1, finite.size());
    return h;
  }
  h.start = *low;
  h.width = (*high - *low) / static_cast<double>(bins);
  h.counts.assign(bins, 0);
  for (double v : finite) {
    const auto bin = static_cast<std::size_t>((v - h.start) / h.width);
    ++h.counts[std::min(bin, bins - 1)];
  }
  return h;
}

}  // namespace analysis
}  // namespace hdfe
