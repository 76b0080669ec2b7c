#pragma once
// The study report: one self-contained HTML page about a finished study, on
// the plotting code of the vehicle report. What it shows comes from the
// study's own data (its plan, the numbers of every row, the ranking, the
// base vehicle): each figure against each varied key, URBAN against
// HIGHWAY with the Pareto front, feasible and infeasible variants apart, the
// best feasible variants against the base with a note when the best lies on
// an edge of the grid, how much the figures move between neighbouring values
// of one key, and for a sensitivity or a sampled study its tornado charts or
// histograms.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "study/plan.h"
#include "study/study.h"

namespace hdfe::study {

// A page draws at most this many variants: the numbers of every row are
// held until the page is made.
inline constexpr std::size_t kMaxReportVariants = 100'000;

struct StudyReport {
  const StudyPlan& plan;
  const StudyOptions& options;  // with keepNumbers and evaluateBase
  const StudySummary& summary;
  std::string specName;            // the base specification file, as given
  std::string vehicleName;         // UTF-8
  std::string category;            // UTF-8
  std::vector<std::string> notes;  // the study's notes, as on the console
  std::optional<double> sensitivityPercent;
};

std::string studyReportPage(const StudyReport& report);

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

}  // namespace hdfe::study
