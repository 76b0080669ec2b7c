// hdfe.optimize from Python: the search of hdfe-optimize itself (its design
// space, its optimiser, its history), run on a thread of its own while the
// calling thread answers Ctrl-C: the search then ends after the evaluations
// under way and the best found so far is the result.

#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <optional>
#include <thread>

#include "base/shift_jis.h"
#include "optimize/design.h"
#include "optimize/history.h"
#include "optimize/search.h"
#include "python/bindings.h"
#include "python/evaluation.h"
#include "study/columns.h"
#include "study/plan.h"

namespace hdfe::python {
namespace {

using namespace hdfe::optimize;

// The design of a trial as a vehicle of its own: the search's base with the
// trial's changes, evaluated (and written) with its gear schedules made, as
// the search evaluated it.
Vehicle designVehicle(const std::shared_ptr<const study::BaseFiles>& base, const Trial& trial) {
  Vehicle vehicle;
  vehicle.base = base;
  vehicle.changes = trial.changes;
  for (const auto& [key, value] : trial.changes) {
    vehicle.changeTexts.emplace_back(std::string(key->name), study::displayValue(value));
  }
  vehicle.schedules = study::ScheduleSource::Made;
  return vehicle;
}

struct Searched {
  SearchResult result;
  std::string history;
  std::vector<study::Requirement> requirements;
};

// How a design misses each requirement it fails: "REQUIREMENT (COLUMN
// MISS)", e.g. "highway_behind_target_s<=base (highway_behind_target_s 17,
// 17 above 0)".
py::list missesOf(const Searched& search, const std::vector<double>& numbers) {
  py::list misses;
  for (const study::Requirement& requirement : search.requirements) {
    const std::string miss =
        study::missText(requirement, numbers, search.result.base.numbers, search.result.columns);
    if (!miss.empty()) {
      misses.append(readable(requirement.text + " (" + requirement.column + " " + miss + ")"));
    }
  }
  return misses;
}

// Runs the search on its own thread and waits for it without the
// interpreter lock, looking for Ctrl-C every 50 ms while it waits.
Searched searchWatched(const study::BaseFiles& base, const DesignSpace& space,
                       const SearchOptions& options, study::BaseResult baseResult) {
  std::atomic<bool> stop{false};
  History history(space, base, options);
  std::packaged_task<SearchResult()> task([&] {
    return runSearch(
        base, space, options, std::move(baseResult), stop,
        [&history](const Trial& trial) { history.add(trial); }, nullptr);
  });
  std::future<SearchResult> done = task.get_future();
  std::thread searching(std::move(task));
  while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    const py::gil_scoped_acquire locked;
    if (PyErr_CheckSignals() != 0) {
      // The interruption is the result's, not an exception: the best so far
      // is kept.
      PyErr_Clear();
      stop = true;
    }
  }
  searching.join();
  SearchResult result = done.get();  // rethrows what the search threw
  return {std::move(result), history.text(), options.requirements};
}

py::dict searched(const std::shared_ptr<const study::BaseFiles>& base, const Searched& search) {
  const SearchResult& result = search.result;
  py::dict out;
  out["history"] = tableTexts(search.history, "history");
  out["best"] = result.best ? py::cast(designVehicle(base, result.trials[*result.best]))
                            : py::object(py::none());
  out["figures"] = result.best ? figuresOf(result.trials[*result.best].result) : py::dict();
  py::list front;
  for (const std::size_t k : result.front) front.append(result.trials[k].number);
  out["front"] = front;
  out["best_evaluation"] =
      result.best ? py::object(py::int_(result.trials[*result.best].number)) : py::none();
  out["base_figures"] = figuresOf(result.base.result);
  out["evaluations"] = result.trials.size();
  out["stopped"] = result.stopped;
  out["failed_first"] = result.failedFirst;
  out["requirements"] = py::list();
  for (const study::Requirement& requirement : search.requirements) {
    out["requirements"].cast<py::list>().append(requirement.text);
  }
  out["base_misses"] = missesOf(search, result.base.numbers);
  out["closest"] =
      result.closest ? py::object(py::int_(result.trials[*result.closest].number)) : py::none();
  out["closest_misses"] =
      result.closest ? missesOf(search, result.trials[*result.closest].numbers) : py::list();
  out["generations"] = result.generations + 1;
  out["interrupted"] = result.interrupted;
  out["seconds"] = result.seconds;
  out["threads"] = result.threads;
  return out;
}

py::dict optimizeVehicle(const Vehicle& vehicle, const std::vector<std::string>& free,
                         const std::vector<std::string>& choose,
                         const std::vector<std::string>& objectives,
                         const std::vector<std::string>& require, bool allowBehindTarget,
                         std::size_t evaluations, std::uint64_t seed, unsigned jobs,
                         const std::vector<std::string>& cycles, double co2Factor) {
  std::shared_ptr<const study::BaseFiles> base;
  std::optional<Searched> search;
  std::optional<FatalStop> refused;
  {
    py::gil_scoped_release unlocked;
    try {
      base = studyBase(vehicle);
      SearchOptions options;
      options.objectives = objectives;
      for (const std::string& expression : require) {
        options.requirements.push_back(study::parseRequirement(expression));
      }
      options.scope.co2Factor = co2Factor;
      options.scope.routes = study::readRoutes(cycles);
      // As hdfe-optimize: a design counts only when it follows the cycles,
      // and the own routes, as the base does.
      if (!allowBehindTarget) study::addFollowingTheCycles(options.requirements, options.scope);
      options.evaluations = evaluations;
      options.seed = seed;
      options.jobs = std::max(1u, jobs);
      const DesignSpace space = parseDesign(free, choose, *base);
      // The requirements bound as the search binds them, for saying how a
      // design misses them.
      std::vector<std::size_t> objectiveColumns;
      (void)bindSearch(space, options, objectiveColumns);
      study::BaseResult baseResult = checkBase(*base, space, options);
      search = searchWatched(*base, space, options, std::move(baseResult));
      search->requirements = options.requirements;
    } catch (const FatalStop& stop) {
      refused = stop;
    }
  }
  if (refused) raiseInputError(*refused, vehicle.folder());
  return searched(base, *search);
}

}  // namespace

void bindOptimize(py::module_& m) {
  m.attr("optimizer") = true;
  m.def("optimize", &optimizeVehicle, py::arg("vehicle"), py::arg("free"), py::arg("choose"),
        py::arg("objectives"), py::arg("require"), py::arg("allow_behind_target"),
        py::arg("evaluations"), py::arg("seed"), py::arg("jobs"),
        py::arg("cycles") = std::vector<std::string>{},
        py::arg("co2_factor") = kDieselCo2GramsPerLitre);
}

}  // namespace hdfe::python
