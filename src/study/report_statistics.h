#pragma once
// The statistics the study page shows beyond its rows, apart from how the
// page draws them: how much a figure moves between neighbouring values of
// one key beyond the key's own trend (the schedule-noise band), on which edge
// of the grid a variant lies, and the stopped variants grouped by why.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "study/plan.h"
#include "study/study.h"

namespace hdfe::study {

// How much a figure moves between neighbouring values of one key beyond the
// key's own trend: for every value of a --vary axis between two others
// (every other key held), the distance of the figure from the straight line
// through its two neighbours, in % of the figure.
struct NeighbourNoise {
  std::string key;
  std::string column;
  std::size_t points = 0;  // values with two complete neighbours
  double median = 0.0;     // %
  double p95 = 0.0;        // %
};

std::vector<NeighbourNoise> neighbourNoise(const StudyPlan& plan, const StudySummary& summary,
                                           const std::vector<std::string>& columns);

// The schedule-noise band of `column`: the largest 95th percentile of any
// key, NaN where no key has one.
double noiseBand(const std::vector<NeighbourNoise>& noise, const std::string& column);

// The varied keys on whose lowest or highest value studied a variant lies:
// the key, its value and whether it is the highest.
struct GridEdge {
  std::string key;
  double value = 0.0;
  double low = 0.0;  // the range studied
  double high = 0.0;
};

std::vector<GridEdge> gridEdges(const StudyPlan& plan, const StudySummary& summary,
                                std::size_t row);

// Widens [low, high] to take in `value`, when it is a number.
void widenRange(double value, double& low, double& high);

// The stopped variants in groups: the run's stops by cycle and kind (their
// seconds and values differ from variant to variant), the others (a vehicle
// that did not load, figures that are no numbers) by their message. The
// largest group first, groups of one size in the order of their first row.
struct StopGroup {
  std::string what;  // UTF-8: "URBAN: engine overrun", or the message
  bool byKind = false;
  std::size_t count = 0;
  std::size_t first = 0;  // the first row of the group
};

std::vector<StopGroup> stopGroups(const StudySummary& summary);

}  // namespace hdfe::study
