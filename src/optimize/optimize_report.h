#pragma once
// The optimisation report: one self-contained HTML page about a finished
// search, on the plotting code of the vehicle report: how the best value
// grew over the evaluations, the objective against each free value, the
// Pareto front when two figures were asked for, and the best design against
// the base (both with their gear schedules made): the values it changed, its
// figures and requirements beside the base's, and why its fuel differs.

#include <string>

#include "optimize/best_folder.h"
#include "optimize/design.h"
#include "optimize/search.h"

namespace hdfe::optimize {

struct OptimizeReport {
  const DesignSpace& space;
  const SearchOptions& options;
  const SearchResult& result;
  const study::BaseFiles& baseFiles;
  std::string specName;    // the base specification file, as given
  const BestFolder& base;  // the base vehicle with its schedules made
  const BestFolder& best;  // the best design's folder
};

// Evaluates and analyses the base and the best folder's files once more for
// the fuel-difference breakdown (their traces are not kept by the search).
std::string optimizeReportPage(const OptimizeReport& report);

}  // namespace hdfe::optimize
