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

#include "study/notes.h"
#include "study/plan.h"
#include "study/report_statistics.h"
#include "study/study.h"

namespace hdfe::study {

// A page draws at most this many variants: the numbers of every row are
// held until the page is made.
inline constexpr std::size_t kMaxReportVariants = 100'000;

struct StudyReport {
  const StudyPlan& plan;
  const StudyOptions& options;  // with keepNumbers and evaluateBase
  const StudySummary& summary;
  std::string specName;          // the base specification file, as given
  std::string vehicleName;       // UTF-8
  std::string category;          // UTF-8
  std::vector<StudyNote> notes;  // the study's notes, as on the console
  std::optional<double> sensitivityPercent;
};

std::string studyReportPage(const StudyReport& report);

}  // namespace hdfe::study
