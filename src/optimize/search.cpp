#include "optimize/search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <pagmo/algorithms/compass_search.hpp>
#include <pagmo/algorithms/gaco.hpp>
#include <pagmo/algorithms/nsga2.hpp>
#include <pagmo/batch_evaluators/member_bfe.hpp>
#include <pagmo/bfe.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>
#include <pagmo/types.hpp>

#include "base/failure.h"
#include "eval/figure_table.h"
#include "study/workers.h"

namespace hdfe::optimize {
namespace {

using Clock = std::chrono::steady_clock;
using pagmo::vector_double;

// The optimiser minimises. A feasible candidate scores minus its objective
// (km/l are positive, so below 0); every other candidate scores above any
// feasible one, the nearer it comes to feasible the lower: a complete
// candidate that fails requirements by how far it misses them, then gear
// ratios out of order by how far, then a candidate that stopped, and last one
// left unevaluated when the budget or a stop request ended the search.
constexpr double kInfeasible = 1e6;
constexpr double kRefused = 1e8;
constexpr double kStopped = 1e10;
constexpr double kNotEvaluated = 1e12;

// A candidate's value for the cache: each dimension's decision value as
// decoded (whole dimensions rounded, continuous ones within their bounds).
std::vector<double> canonical(const DesignSpace& space, const vector_double& x) {
  std::vector<double> key(x.size());
  for (std::size_t d = 0; d < x.size(); ++d) {
    const Dimension& dimension = space.dimensions[d];
    key[d] = dimension.whole ? static_cast<double>(wholeValue(dimension, x[d]))
                             : std::clamp(x[d], dimension.low, dimension.high);
  }
  return key;
}

// Seeds of the generators of pagmo (unsigned) from the user's 64-bit seed,
// one for each use (splitmix64).
unsigned seedFor(std::uint64_t seed, std::uint64_t use) {
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ull * (use + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<unsigned>((z ^ (z >> 31)) & 0xFFFFFFFFu);
}

// Everything the search holds: the evaluated candidates, the budget, the
// threads. Shared by the optimiser's copies of the problem.
class Evaluator {
 public:
  Evaluator(const study::BaseFiles& base, const DesignSpace& space, const SearchOptions& options,
            SearchResult& result, const std::atomic<bool>& stop, const TrialSink& sink)
      : base_(base), space_(space), options_(options), result_(result), stop_(stop), sink_(sink) {}

  std::size_t objectives() const { return result_.objectiveColumns.size(); }
  std::size_t remaining() const {
    return options_.evaluations - std::min(options_.evaluations, result_.trials.size());
  }
  bool ended() const { return remaining() == 0 || stop_; }
  void nextGeneration() { ++generation_; }
  // Fixes the decision values of some dimensions (the local phase searches
  // the others); NaN leaves a dimension to the decision vector.
  void setFixed(std::vector<double> fixed) { fixed_ = std::move(fixed); }
  std::size_t dimensions() const { return space_.dimensions.size(); }

  // The fitness of each candidate of a batch, `count` decision vectors of
  // the free dimensions one after the other.
  vector_double batch(const vector_double& xs) {
    const std::size_t width = freeDimensions();
    const std::size_t count = width == 0 ? 0 : xs.size() / width;
    std::vector<std::vector<double>> keys(count);
    std::vector<std::optional<std::size_t>> trialOf(count);  // index into trials
    std::vector<double> penalty(count, std::numeric_limits<double>::quiet_NaN());
    std::vector<Pending> pending;
    std::map<std::vector<double>, std::size_t> pendingOf;
    for (std::size_t c = 0; c < count; ++c) {
      keys[c] = canonical(space_, full(xs, c * width));
      if (const auto seen = cache_.find(keys[c]); seen != cache_.end()) {
        trialOf[c] = seen->second;
        ++result_.repeats;
        continue;
      }
      Decoded decoded = decode(space_, keys[c], base_);
      if (decoded.disorder > 0.0 || !decoded.problem.empty()) {
        penalty[c] = kRefused + std::min(decoded.disorder, 1e6);
        ++result_.refused;
        continue;
      }
      if (const auto twin = pendingOf.find(keys[c]); twin != pendingOf.end()) {
        ++result_.repeats;
        continue;
      }
      pendingOf.emplace(keys[c], pending.size());
      pending.push_back({keys[c], std::move(decoded.changes), {}});
    }
    // The budget and a stop request cut the batch: its first candidates are
    // evaluated, the rest are not.
    pending.resize(std::min(pending.size(), stop_ ? 0 : remaining()));
    evaluateAll(pending);
    for (Pending& candidate : pending) {
      if (stop_ && !candidate.done) break;
      take(candidate);
    }
    vector_double fitness;
    fitness.reserve(count * objectives());
    for (std::size_t c = 0; c < count; ++c) {
      if (!trialOf[c]) {
        if (const auto seen = cache_.find(keys[c]); seen != cache_.end()) trialOf[c] = seen->second;
      }
      for (std::size_t o = 0; o < objectives(); ++o) {
        double value = kNotEvaluated;
        if (trialOf[c]) {
          value = fitnessOf(result_.trials[*trialOf[c]], o);
        } else if (penalty[c] == penalty[c]) {
          value = penalty[c];
        }
        fitness.push_back(value);
      }
    }
    return fitness;
  }

  std::size_t freeDimensions() const {
    if (fixed_.empty()) return space_.dimensions.size();
    return static_cast<std::size_t>(
        std::count_if(fixed_.begin(), fixed_.end(), [](double v) { return v != v; }));
  }

 private:
  struct Pending {
    std::vector<double> x;
    study::Assignment changes;
    study::VariantResult result;
    bool done = false;
  };

  // A decision vector of every dimension from the free ones at `offset`.
  std::vector<double> full(const vector_double& xs, std::size_t offset) const {
    if (fixed_.empty()) {
      return std::vector<double>(xs.begin() + static_cast<std::ptrdiff_t>(offset),
                                 xs.begin() + static_cast<std::ptrdiff_t>(offset + dimensions()));
    }
    std::vector<double> x = fixed_;
    std::size_t k = offset;
    for (double& value : x) {
      if (value != value) value = xs[k++];
    }
    return x;
  }

  // Each candidate on one of the threads, taken in turn; the results land
  // in their candidate's place, so the order of completion does not matter.
  void evaluateAll(std::vector<Pending>& pending) {
    // A generation of proposals all seen before has nothing to evaluate.
    if (pending.empty()) return;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      for (std::size_t k = next++; k < pending.size() && !stop_; k = next++) {
        pending[k].result = study::evaluateChanges(base_, pending[k].changes,
                                                   study::ScheduleSource::Made, options_.scope);
        pending[k].done = true;
      }
    };
    const unsigned threads =
        static_cast<unsigned>(std::min<std::size_t>(std::max(1u, options_.jobs), pending.size()));
    // The calling thread works too, with those that could be started.
    study::Workers workers;
    workers.start(threads - 1, work);
    result_.threads = std::max(result_.threads, workers.started() + 1);
    work();
  }

  void take(Pending& candidate) {
    Trial trial;
    trial.number = result_.trials.size() + 1;
    trial.generation = generation_;
    trial.x = candidate.x;
    trial.changes = std::move(candidate.changes);
    trial.result = std::move(candidate.result);
    const auto used = study::valuesUsed(base_, space_.columns, trial.changes);
    trial.numbers = study::rowNumbers(space_.columns, used, trial.result, options_.scope);
    if (trial.result.complete) {
      trial.failed = study::firstFailed(options_.requirements, trial.numbers, result_.base.numbers);
      bool finite = true;
      for (const std::size_t column : result_.objectiveColumns) {
        finite = finite && std::isfinite(trial.numbers[column]);
      }
      trial.feasible = !trial.failed && finite;
      if (trial.failed) ++result_.failedFirst[*trial.failed];
    } else {
      ++result_.stopped;
    }
    cache_.emplace(trial.x, result_.trials.size());
    result_.trials.push_back(std::move(trial));
    if (sink_) sink_(result_.trials.back());
  }

  double fitnessOf(const Trial& trial, std::size_t objective) const {
    if (!trial.result.complete) return kStopped;
    if (trial.feasible) return -trial.numbers[result_.objectiveColumns[objective]];
    double missed = 0.0;
    for (const study::Requirement& requirement : options_.requirements) {
      missed += study::shortfall(requirement, trial.numbers, result_.base.numbers);
    }
    return kInfeasible + std::min(missed, 1e5) + (trial.feasible ? 0.0 : 1.0);
  }

  const study::BaseFiles& base_;
  const DesignSpace& space_;
  const SearchOptions& options_;
  SearchResult& result_;
  const std::atomic<bool>& stop_;
  const TrialSink& sink_;
  std::map<std::vector<double>, std::size_t> cache_;
  std::size_t generation_ = 0;
  std::vector<double> fixed_;
};

// The design as a pagmo problem: bounds, whole-number dimensions last, one
// or two objectives, every evaluation in batches through the evaluator.
struct DesignProblem {
  Evaluator* evaluator = nullptr;
  vector_double lower;
  vector_double upper;
  vector_double::size_type wholeCount = 0;

  vector_double fitness(const vector_double& x) const { return evaluator->batch(x); }
  vector_double batch_fitness(const vector_double& xs) const { return evaluator->batch(xs); }
  bool has_batch_fitness() const { return true; }
  std::pair<vector_double, vector_double> get_bounds() const { return {lower, upper}; }
  vector_double::size_type get_nobj() const { return evaluator->objectives(); }
  vector_double::size_type get_nix() const { return wholeCount; }
  std::string get_name() const { return "hdfe design"; }
};

DesignProblem wholeProblem(Evaluator& evaluator, const DesignSpace& space) {
  DesignProblem problem;
  problem.evaluator = &evaluator;
  for (const Dimension& dimension : space.dimensions) {
    problem.lower.push_back(dimension.low);
    problem.upper.push_back(dimension.high);
  }
  problem.wholeCount = space.wholeCount;
  return problem;
}

// A population size for the budget: enough ants or individuals to cover
// the space, few enough for several generations.
std::size_t populationSize(std::size_t evaluations, std::size_t dimensions, bool pareto) {
  std::size_t size = std::clamp<std::size_t>(evaluations / 12, 8, 64);
  size = std::max(size, std::min<std::size_t>(4 * dimensions, 64));
  if (pareto) size = (size + 3) / 4 * 4;  // NSGA-II pairs its parents in fours
  return std::min(size, std::max<std::size_t>(evaluations, pareto ? 8 : 2));
}

void pickBest(SearchResult& result) {
  result.best.reset();
  for (std::size_t k = 0; k < result.trials.size(); ++k) {
    const Trial& trial = result.trials[k];
    if (!trial.feasible) continue;
    if (!result.best ||
        objectiveOf(result, trial) > objectiveOf(result, result.trials[*result.best])) {
      result.best = k;
    }
  }
}

void pickFront(SearchResult& result) {
  result.front.clear();
  const auto dominates = [&](const Trial& a, const Trial& b) {
    bool better = false;
    for (std::size_t o = 0; o < result.objectiveColumns.size(); ++o) {
      const double va = objectiveOf(result, a, o);
      const double vb = objectiveOf(result, b, o);
      if (va < vb) return false;
      better = better || va > vb;
    }
    return better;
  };
  for (std::size_t k = 0; k < result.trials.size(); ++k) {
    const Trial& trial = result.trials[k];
    if (!trial.feasible) continue;
    bool dominated = false;
    for (const Trial& other : result.trials) {
      if (other.feasible && dominates(other, trial)) {
        dominated = true;
        break;
      }
    }
    if (!dominated) result.front.push_back(k);
  }
  std::stable_sort(result.front.begin(), result.front.end(), [&](std::size_t a, std::size_t b) {
    return objectiveOf(result, result.trials[a]) > objectiveOf(result, result.trials[b]);
  });
  if (!result.front.empty()) result.best = result.front.front();
}

void pickClosest(SearchResult& result, const std::vector<study::Requirement>& requirements) {
  double least = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < result.trials.size(); ++k) {
    const Trial& trial = result.trials[k];
    if (!trial.result.complete) continue;
    double missed = 0.0;
    for (const study::Requirement& requirement : requirements) {
      missed += study::shortfall(requirement, trial.numbers, result.base.numbers);
    }
    if (missed < least) {
      least = missed;
      result.closest = k;
    }
  }
}

// The global phase: GACO's ants over the whole space until `share` of the
// budget is spent or the colony proposes nothing new.
void globalPhase(pagmo::population& population, Evaluator& evaluator, SearchResult& result,
                 const SearchOptions& options, std::size_t until) {
  const auto ants = static_cast<unsigned>(population.size());
  pagmo::gaco colony(1u, ants, 1.0, 0.0, 0.01, 1u, 7u, 100000u, 100000u, 0.0, true,
                     seedFor(options.seed, 1));
  colony.set_bfe(pagmo::bfe{pagmo::member_bfe{}});
  std::size_t idle = 0;
  while (!evaluator.ended() && result.trials.size() < until && idle < 3) {
    const std::size_t before = result.trials.size();
    evaluator.nextGeneration();
    ++result.generations;
    population = colony.evolve(population);
    idle = result.trials.size() == before ? idle + 1 : 0;
  }
}

// The local phase: compass search from the best feasible candidate over the
// continuous dimensions, the whole-number ones kept as found.
void localPhase(Evaluator& evaluator, SearchResult& result, const DesignSpace& space) {
  pickBest(result);
  if (!result.best || evaluator.ended()) return;
  const std::vector<double> start = result.trials[*result.best].x;
  std::vector<double> fixed = start;
  DesignProblem problem;
  problem.evaluator = &evaluator;
  vector_double x0;
  for (std::size_t d = 0; d < space.dimensions.size(); ++d) {
    const Dimension& dimension = space.dimensions[d];
    if (dimension.whole) continue;
    fixed[d] = std::numeric_limits<double>::quiet_NaN();
    problem.lower.push_back(dimension.low);
    problem.upper.push_back(dimension.high);
    x0.push_back(start[d]);
  }
  if (x0.empty()) return;
  evaluator.setFixed(fixed);
  evaluator.nextGeneration();
  ++result.generations;
  pagmo::population population(pagmo::problem(problem), 0u, 0u);
  population.push_back(x0);
  // Steps from a tenth of each range down to a millionth of it.
  const pagmo::compass_search compass(static_cast<unsigned>(evaluator.remaining() * 4 + 1), 0.1,
                                      1e-6, 0.5);
  compass.evolve(population);
  evaluator.setFixed({});
}

void singleObjective(Evaluator& evaluator, SearchResult& result, const DesignSpace& space,
                     const SearchOptions& options) {
  const std::size_t size =
      populationSize(options.evaluations, space.dimensions.size(), /*pareto=*/false);
  pagmo::population population(pagmo::problem(wholeProblem(evaluator, space)),
                               pagmo::bfe{pagmo::member_bfe{}}, size, seedFor(options.seed, 0));
  const bool continuous = space.wholeCount < space.dimensions.size();
  // With continuous dimensions a fifth of the budget refines the best.
  const std::size_t until =
      continuous ? options.evaluations - options.evaluations / 5 : options.evaluations;
  globalPhase(population, evaluator, result, options, until);
  localPhase(evaluator, result, space);
}

void paretoFront(Evaluator& evaluator, SearchResult& result, const DesignSpace& space,
                 const SearchOptions& options) {
  const std::size_t size =
      populationSize(options.evaluations, space.dimensions.size(), /*pareto=*/true);
  pagmo::population population(pagmo::problem(wholeProblem(evaluator, space)),
                               pagmo::bfe{pagmo::member_bfe{}}, size, seedFor(options.seed, 0));
  pagmo::nsga2 genetic(1u, 0.95, 10.0, 1.0 / static_cast<double>(space.dimensions.size()), 50.0,
                       seedFor(options.seed, 2));
  genetic.set_bfe(pagmo::bfe{pagmo::member_bfe{}});
  std::size_t idle = 0;
  while (!evaluator.ended() && idle < 5) {
    const std::size_t before = result.trials.size();
    evaluator.nextGeneration();
    ++result.generations;
    population = genetic.evolve(population);
    idle = result.trials.size() == before ? idle + 1 : 0;
  }
}

}  // namespace

double objectiveOf(const SearchResult& result, const Trial& trial, std::size_t objective) {
  return trial.numbers[result.objectiveColumns[objective]];
}

namespace {

// A figure named as the results file names its span (AVERAGE, URBAN,
// MID-TOWN, HIGHWAY) is that span's fuel economy column.
std::string figureColumnName(const std::string& name) {
  for (const FigureColumn& figure : figureColumns()) {
    if (spanName(figure.span) == name && figure.unit == "km/l") return std::string(figure.name);
  }
  return name;
}

// The reason in an exception of the optimiser library: its "what:" line,
// without the library's function and source file.
std::string libraryReason(std::string_view text) {
  const std::size_t what = text.find("what: ");
  if (what != std::string_view::npos) text.remove_prefix(what + 6);
  while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.remove_prefix(1);
  text = text.substr(0, text.find('\n'));
  return text.empty() ? std::string("no reason given") : std::string(text);
}

}  // namespace

study::NumericColumns bindSearch(const DesignSpace& space, SearchOptions& options,
                                 std::vector<std::size_t>& objectiveColumns) {
  study::NumericColumns columns = study::numericColumns(space.columns, options.scope);
  objectiveColumns.clear();
  for (std::string& name : options.objectives) {
    name = figureColumnName(name);
    const auto found = columns.find(name);
    if (!found || *found < columns.keyCount) {
      std::string known;
      for (std::size_t c = columns.keyCount; c < columns.names.size(); ++c) {
        known += (known.empty() ? "" : ", ") + columns.names[c];
      }
      inputFailure("unknown figure '" + name + "' to optimise; the figures are AVERAGE, URBAN, " +
                   "MID-TOWN, HIGHWAY (their km/l) and the columns " + known +
                   study::routeColumnHint(name));
    }
    if (const RouteFigureColumn* route = columns.routeColumn(*found)) {
      // An own route's figure: its km/l (or mean speed) is maximised, the
      // others are lower for a better design or count seconds.
      const std::string stem = name.substr(0, name.size() - route->suffix.size());
      if (route->quantity == Quantity::LitresPer100km || route->quantity == Quantity::Co2PerKm ||
          route->quantity == Quantity::FuelLitres) {
        inputFailure(name + " is lower for a better design and the search maximises: optimise " +
                     stem + "_km_per_l, whose every value gives one of " + name);
      }
      if (isCount(route->quantity)) {
        inputFailure(name +
                     " counts seconds, which no design should have more of: hold it with "
                     "--require \"" +
                     name + "<=0\" and maximise a figure");
      }
      objectiveColumns.push_back(*found);
      continue;
    }
    if (const FigureColumn* figure = study::findResultColumn(name)->figure;
        figure != nullptr &&
        (figure->quantity == Quantity::LitresPer100km || figure->quantity == Quantity::Co2PerKm)) {
      inputFailure(name + " is lower for a better design and the search maximises: optimise " +
                   std::string(findFigure(figure->span, headlineOf(figure->span))->name) +
                   ", whose every value gives one of " + name);
    }
    if (study::findResultColumn(name)->seconds) {
      inputFailure(
          name + " counts seconds, which no design should have more of: hold it with --require \"" +
          name + "<=0\" and maximise a figure");
    }
    objectiveColumns.push_back(*found);
  }
  study::bindRequirements(options.requirements, columns);
  return columns;
}

study::BaseResult checkBase(const study::BaseFiles& base, const DesignSpace& space,
                            const SearchOptions& options) {
  const study::StudyPlan plan(space.columns, std::vector<study::Variant>{});
  study::BaseResult result =
      study::evaluateBase(base, plan, study::ScheduleSource::Made, options.scope);
  if (!result.result.complete) {
    inputFailure("the base vehicle " + base.specName +
                 " stops with its gear schedules made: " + result.result.message);
  }
  return result;
}

std::vector<std::size_t> requirementsFailed(const std::vector<study::Requirement>& requirements,
                                            const std::vector<double>& baseNumbers) {
  std::vector<std::size_t> failed;
  for (std::size_t k = 0; k < requirements.size(); ++k) {
    if (study::shortfall(requirements[k], baseNumbers, baseNumbers) > 0.0) failed.push_back(k);
  }
  return failed;
}

SearchResult runSearch(const study::BaseFiles& base, const DesignSpace& space,
                       const SearchOptions& options, study::BaseResult baseResult,
                       const std::atomic<bool>& stop, const TrialSink& sink,
                       const SearchProgress& progress) {
  const Clock::time_point start = Clock::now();
  SearchResult result;
  SearchOptions bound = options;
  result.columns = bindSearch(space, bound, result.objectiveColumns);
  result.base = std::move(baseResult);
  for (const std::size_t column : result.objectiveColumns) {
    result.baseObjectives.push_back(result.base.numbers[column]);
  }
  result.failedFirst.assign(bound.requirements.size(), 0);
  result.baseFailed = requirementsFailed(bound.requirements, result.base.numbers);
  const TrialSink withProgress = [&](const Trial& trial) {
    if (sink) sink(trial);
    if (progress) progress(result);
  };
  Evaluator evaluator(base, space, bound, result, stop, withProgress);
  try {
    if (result.objectiveColumns.size() == 1) {
      singleObjective(evaluator, result, space, bound);
    } else {
      paretoFront(evaluator, result, space, bound);
    }
  } catch (const FatalStop&) {
    throw;
  } catch (const std::exception& error) {
    // The design is checked so that the optimiser takes it; should it still
    // refuse, the trials so far are the result and the reason is told.
    result.failure = libraryReason(error.what());
  }
  if (result.objectiveColumns.size() == 1) {
    pickBest(result);
  } else {
    pickFront(result);
  }
  if (!result.best) pickClosest(result, bound.requirements);
  result.interrupted = stop;
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return result;
}

}  // namespace hdfe::optimize
