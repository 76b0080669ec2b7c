#pragma once
// The search for the best design: candidates proposed by a global optimiser
// (and refined locally), each evaluated exactly as hdfe-study evaluates a
// variant with its gear schedules made, on several threads, never the same
// candidate twice. One seed gives one search whatever the number of threads:
// each batch of candidates is evaluated in parallel and its results taken in
// the batch's order.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "optimize/design.h"
#include "study/columns.h"
#include "study/requirements.h"
#include "study/study.h"

namespace hdfe::optimize {

struct SearchOptions {
  // One result column to maximise, or two for a Pareto front (both maximised).
  std::vector<std::string> objectives{"average_km_per_l"};
  std::vector<study::Requirement> requirements;
  std::size_t evaluations = 300;  // simulations at most
  std::uint64_t seed = 1;
  unsigned jobs = 1;
  study::FigureScope scope;  // the CO2 factor of the figures
};

// One evaluated candidate.
struct Trial {
  std::size_t number = 0;      // the evaluation's number, from 1
  std::size_t generation = 0;  // 0: the first population
  std::vector<double> x;       // the decision vector as evaluated
  study::Assignment changes;
  study::VariantResult result;
  std::vector<double> numbers;        // in the order of SearchResult::columns
  std::optional<std::size_t> failed;  // the first requirement a complete candidate fails
  bool feasible = false;              // complete, finite objectives, every requirement met
};

struct SearchResult {
  std::vector<Trial> trials;  // in evaluation order
  // The best feasible trial (one objective), or the feasible trials no other
  // feasible trial dominates (two objectives), highest first objective first.
  std::optional<std::size_t> best;
  std::vector<std::size_t> front;
  study::NumericColumns columns;
  std::vector<std::size_t> objectiveColumns;
  study::BaseResult base;
  std::vector<double> baseObjectives;
  // Candidates not simulated: gear ratios out of order, gears the chosen
  // gearbox lacks; and those the optimiser proposed again.
  std::size_t refused = 0;
  std::size_t repeats = 0;
  std::size_t stopped = 0;               // evaluations that did not complete
  std::vector<std::size_t> failedFirst;  // per requirement, complete trials failing it first
  // The requirements the base vehicle fails: the search starts from it all
  // the same ("make this vehicle meet them").
  std::vector<std::size_t> baseFailed;
  // With no feasible trial: the complete trial that misses the requirements
  // least (the lowest sum of shortfalls, the earliest among equals).
  std::optional<std::size_t> closest;
  std::size_t generations = 0;
  bool interrupted = false;
  // Why the optimiser could not go on, when it failed (its own reason, in
  // one line): the trials so far are kept, but the search did not end as
  // planned.
  std::string failure;
  double seconds = 0.0;
  unsigned threads = 1;
};

// Ties the objectives and requirements to the columns of the design's
// table; an unknown or non-numeric objective or column throws FatalStop.
study::NumericColumns bindSearch(const DesignSpace& space, SearchOptions& options,
                                 std::vector<std::size_t>& objectiveColumns);

// Evaluates the base vehicle with its gear schedules made; throws FatalStop
// when the base stops (it has no figures to compare with). A base that fails
// requirements is a starting point: requirementsFailed names them.
study::BaseResult checkBase(const study::BaseFiles& base, const DesignSpace& space,
                            const SearchOptions& options);

// The requirements (bound) that the numbers of the base fail, in order.
std::vector<std::size_t> requirementsFailed(const std::vector<study::Requirement>& requirements,
                                            const std::vector<double>& baseNumbers);

// Told of every trial as it is taken, in evaluation order, on the calling
// thread; and of the progress after each batch.
using TrialSink = std::function<void(const Trial&)>;
using SearchProgress = std::function<void(const SearchResult& sofar)>;

// Runs the search. A set `stop` ends it after the evaluations under way: the
// best found so far is the result.
SearchResult runSearch(const study::BaseFiles& base, const DesignSpace& space,
                       const SearchOptions& options, study::BaseResult baseResult,
                       const std::atomic<bool>& stop, const TrialSink& sink,
                       const SearchProgress& progress);

// The first objective's value of a trial (NaN where it has none).
double objectiveOf(const SearchResult& result, const Trial& trial, std::size_t objective = 0);

}  // namespace hdfe::optimize
