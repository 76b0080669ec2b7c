// The evaluation of a vehicle from Python: the evaluation's own routines,
// run without the interpreter lock, and their results as Python data.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "analysis/trace_csv.h"
#include "base/shift_jis.h"
#include "python/evaluation.h"
#include "run/driver.h"
#include "study/columns.h"
#include "study/keys.h"

namespace hdfe::python {
namespace {

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The trace table of one cycle as (name, numpy array) pairs, the columns of
// hdfe-report --csv after `cycle`.
py::list traceOf(const EvaluationResult& evaluation, const std::string& cycleName) {
  const std::string name = upper(cycleName);
  const bool urban = name == "URBAN";
  if (!urban && name != "HIGHWAY") {
    throw py::value_error("'" + cycleName + "' is not a cycle: \"URBAN\" or \"HIGHWAY\"");
  }
  // The seconds the trace holds: the whole cycle, or up to the stop.
  const CycleEvaluation& c = urban ? evaluation.evaluation.urban : evaluation.evaluation.highway;
  py::list columns;
  for (TraceColumn& column : traceColumns(c.cycle, c.trace, c.seconds)) {
    if (column.integer) {
      py::array_t<std::int64_t> values(static_cast<py::ssize_t>(column.values.size()));
      auto out = values.mutable_unchecked<1>();
      for (py::ssize_t k = 0; k < out.shape(0); ++k) {
        out(k) = static_cast<std::int64_t>(column.values[static_cast<std::size_t>(k)]);
      }
      columns.append(py::make_tuple(std::string(column.name), values));
    } else {
      columns.append(
          py::make_tuple(std::string(column.name),
                         py::array_t<double>(static_cast<py::ssize_t>(column.values.size()),
                                             column.values.data())));
    }
  }
  return columns;
}

bool changesScheduleFile(const std::vector<const study::StudyKey*>& changed) {
  return std::any_of(changed.begin(), changed.end(), [](const study::StudyKey* key) {
    return key->name == "urban_schedule" || key->name == "highway_schedule";
  });
}

// Stable names of the kinds, as Python code compares them.
const char* eventKindName(SolverEventKind kind) {
  switch (kind) {
    case SolverEventKind::SlowConvergence:
      return "slow_convergence";
    case SolverEventKind::SpeedCapped:
      return "speed_capped";
    case SolverEventKind::LackOfTorque:
      break;
  }
  return "lack_of_torque";
}

const char* stopKindName(StopKind kind) {
  switch (kind) {
    case StopKind::MissingGear:
      return "missing_gear";
    case StopKind::UnknownGear:
      return "unknown_gear";
    case StopKind::SpeedUnderLimit:
      return "speed_under_limit";
    case StopKind::EngineOverrun:
      return "engine_overrun";
    case StopKind::SpeedBelowZero:
      return "speed_below_zero";
    case StopKind::TorqueAboveFullLoad:
      return "torque_above_full_load";
    case StopKind::ScheduleRefused:
      return "schedule_refused";
    case StopKind::FuelRateFailed:
      break;
  }
  return "fuel_rate_failed";
}

// Every event of both cycles in the order the run met them: per cycle the
// solver's events, then the seconds the trace check found above the target.
// Each as (cycle, second, kind, preparatory, repeats, text).
py::list eventsOf(const EvaluationResult& evaluation) {
  py::list events;
  for (const CycleEvaluation* c : {&evaluation.evaluation.urban, &evaluation.evaluation.highway}) {
    const std::string cycle(cycleName(c->id));
    for (const SolverEvent& e : c->events) {
      events.append(py::make_tuple(cycle, e.second, eventKindName(e.kind), e.preparatory, e.repeats,
                                   std::string(eventText(e.kind))));
    }
    for (const std::int32_t second : c->check.aboveTarget) {
      events.append(
          py::make_tuple(cycle, second, "above_target", false, 1, std::string(kAboveTargetText)));
    }
  }
  return events;
}

// The stop as a dict of its fields, None for a complete run. A run that
// failed outside the evaluation (no stop of its own) has the kind "failed".
py::object stopOf(const EvaluationResult& evaluation) {
  if (evaluation.result.complete) return py::none();
  py::dict stop;
  stop["message"] = readable(evaluation.result.message);
  const std::optional<RunStop>& s = evaluation.evaluation.stop;
  if (!s) {
    stop["kind"] = "failed";
    return stop;
  }
  stop["kind"] = stopKindName(s->kind);
  stop["cycle"] = std::string(cycleName(s->cycle));
  stop["second"] = s->second;
  stop["gear"] = s->gear;
  stop["target_km_per_h"] = s->Vtarget;
  stop["start_km_per_h"] = s->Vprev;
  stop["reached_km_per_h"] = s->Vreal;
  stop["engine_speed_rpm"] = s->Ne;
  stop["full_load_pct"] = s->T_norm;
  stop["preparatory"] = s->preparatory;
  if (s->failure && !s->failure->where.file.empty()) {
    stop["file"] = py::bytes(resolvedPath(s->failure->where.file, evaluation.folder));
    stop["line"] = s->failure->where.line;
  }
  return stop;
}

// The drivetrain limits under the names of the study table's columns, the
// very doubles it writes (NaN where a limit does not exist).
py::dict limitsOf(const EvaluationResult& evaluation) {
  py::dict limits;
  for (const study::ResultColumn& column : study::resultColumns()) {
    if (column.limit != nullptr) {
      limits[py::str(std::string(column.name))] = column.limit(evaluation.result.limits);
    }
  }
  return limits;
}

}  // namespace

// The figures of a complete evaluation under the names of the study table's
// columns (eval/figure_table.h); the counts of seconds as whole numbers.
py::dict figuresOf(const study::VariantResult& r) {
  py::dict figures;
  if (!r.complete) return figures;
  const FigureSet values = study::figureSetOf(r);
  for (const FigureColumn& column : figureColumns()) {
    const double value = figureValue(column, values);
    if (isCount(column.quantity)) {
      figures[py::str(column.name)] = static_cast<std::int64_t>(value);
    } else {
      figures[py::str(column.name)] = value;
    }
  }
  // Own routes' figures under each route's name.
  for (const RouteFigureSet& route : r.routes) {
    for (const RouteFigureColumn& column : routeFigureColumns()) {
      const double value = routeFigureValue(column, route);
      const py::str name(route.name + std::string(column.suffix));
      if (column.width == 0) {
        figures[name] = static_cast<std::int64_t>(value);
      } else {
        figures[name] = value;
      }
    }
  }
  return figures;
}

study::ScheduleSource scheduleSource(const std::vector<const study::StudyKey*>& changed,
                                     const py::object& schedules) {
  // hdfe-study's own default for the keys changed.
  if (schedules.is_none()) return study::defaultSchedules(changed).source;
  const bool scheduleFile = changesScheduleFile(changed);
  const std::string chosen = py::str(schedules).cast<std::string>();
  if (chosen == "files") return study::ScheduleSource::Files;
  if (chosen == "auto") {
    if (scheduleFile) {
      throw py::value_error(
          "schedules=\"auto\" makes the gear schedules, yet a schedule file is changed");
    }
    return study::ScheduleSource::Made;
  }
  throw py::value_error("schedules is \"auto\", \"files\" or None, not " +
                        py::repr(schedules).cast<std::string>());
}

study::ScheduleSource scheduleSource(const Vehicle& vehicle, const py::object& schedules) {
  std::vector<const study::StudyKey*> changed;
  for (const auto& change : vehicle.changes) changed.push_back(change.first);
  // The vehicle's own choice (a design the optimiser found), unless a
  // schedule file has been chosen since.
  if (schedules.is_none() && vehicle.schedules && !changesScheduleFile(changed)) {
    return *vehicle.schedules;
  }
  return scheduleSource(changed, schedules);
}

EvaluationResult evaluateVehicle(const Vehicle& vehicle, const py::object& schedules,
                                 const std::vector<std::string>& cycles, double co2Factor) {
  const study::ScheduleSource source = scheduleSource(vehicle, schedules);
  study::FigureScope scope;
  scope.co2Factor = co2Factor;
  EvaluationResult evaluation;
  std::optional<FatalStop> refused;
  {
    py::gil_scoped_release unlocked;
    const InputFiles files = vehicle.files();
    try {
      // A vehicle that does not load is an input problem, not a result.
      LoadedVehicle checked;
      checked.settings.InputName = vehicle.base->specName;
      loadVehicle(checked, files);
      scope.routes = study::readRoutes(cycles);
      evaluation.result =
          study::evaluateVariant(evaluation.vehicle, vehicle.base->specName, files, source, nullptr,
                                 &evaluation.evaluation, nullptr, true, &scope);
    } catch (const FatalStop& stop) {
      refused = stop;
    }
  }
  if (refused) {
    const CheckedFiles checked{vehicle.base->specName, vehicle.files()};
    raiseInputError(*refused, vehicle.folder(),
                    vehicle.changes.empty() ? std::string() : "the varied vehicle", &checked);
  }
  evaluation.folder = vehicle.folder();
  evaluation.certification = study::certificationLoads(vehicle.changes);
  return evaluation;
}

void bindEvaluation(py::module_& m) {
  py::class_<EvaluationResult>(m, "Evaluation")
      .def_property_readonly("complete",
                             [](const EvaluationResult& e) { return e.result.complete; })
      .def_property_readonly("message",
                             [](const EvaluationResult& e) { return readable(e.result.message); })
      .def_property_readonly("vehicle_name",
                             [](const EvaluationResult& e) {
                               return py::str(shiftJisToUtf8(e.vehicle.settings.VehicleName));
                             })
      .def_property_readonly("certification",
                             [](const EvaluationResult& e) { return e.certification; })
      .def("figures", [](const EvaluationResult& e) { return figuresOf(e.result); })
      .def("trace", &traceOf, py::arg("cycle"))
      .def("events", &eventsOf)
      .def("stop", &stopOf)
      .def("limits", &limitsOf);
}

}  // namespace hdfe::python
