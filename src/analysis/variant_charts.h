#pragma once
// What the pages of many variants (a study, an optimisation) draw beyond
// single plots: the Pareto front of two figures that are both better when
// higher, and the histogram of a sampled figure.

#include <cstddef>
#include <vector>

namespace hdfe {
inline namespace analysis {

// The points no other point beats in both x and y (higher is better in
// both): a point is left out when another is at least as high in both and
// higher in one. Indices into x and y, by ascending x (descending y); equal
// points are kept once, the first. Points with a NaN are never on the front.
std::vector<std::size_t> paretoFront(const std::vector<double>& x, const std::vector<double>& y);

struct Histogram {
  double start = 0.0;  // the left edge of the first bin
  double width = 0.0;  // of every bin
  std::vector<std::size_t> counts;
  double centre(std::size_t bin) const { return start + (static_cast<double>(bin) + 0.5) * width; }
};

// The finite values counted into `bins` bins of equal width from the
// smallest to the largest value (the largest counts in the last bin). All
// equal values make one bin around them; no finite value makes none.
Histogram histogramOf(const std::vector<double>& values, std::size_t bins);

}  // namespace analysis
}  // namespace hdfe
