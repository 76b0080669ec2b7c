// hdfe.study from Python: the study of hdfe-study itself (its plan, its
// threads, its table), its rows handed to Python as data, column by column
// with the kinds of the study's own column table (study/table.h).

#include <pybind11/stl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/shift_jis.h"
#include "input/file_names.h"
#include "python/bindings.h"
#include "python/evaluation.h"
#include "run/driver.h"
#include "services/safe_output.h"
#include "study/csv.h"
#include "study/notes.h"
#include "study/plan.h"
#include "study/policy.h"
#include "study/results_files.h"
#include "study/sampling.h"
#include "study/sensitivity.h"
#include "study/study.h"
#include "study/study_report.h"
#include "study/table.h"

namespace hdfe::python {
namespace {

namespace fs = std::filesystem;

// One --vary axis: a text in the command line's form ("4.1:4.9:0.2",
// "3.9,4.1") or a sequence of values, each read as the key reads a value.
study::VaryAxis axisOf(const std::string& name, const py::handle& values) {
  const study::StudyKey& key = keyNamed(name);
  if (py::isinstance<py::str>(values)) {
    try {
      return study::parseVary(name + "=" + values.cast<std::string>());
    } catch (const FatalStop& stop) {
      raiseInputError(stop, {}, name);
    }
  }
  study::VaryAxis axis{&key, {}, {}};
  const bool sequence = !py::isinstance<py::bytes>(values) && py::hasattr(values, "__iter__");
  const py::list items =
      sequence ? py::list(py::reinterpret_borrow<py::object>(values)) : py::list();
  if (!sequence || (key.kind == ValueKind::RealList && !items.empty() &&
                    !py::isinstance<py::str>(items[0]) && !py::hasattr(items[0], "__iter__"))) {
    throw py::type_error(name + ": a list of values or a text such as \"4.1:4.9:0.2\"");
  }
  for (const py::handle item : items) {
    study::Value value;
    const std::string text = valueText(key, item);
    if (const std::string problem = study::parseValue(key, text, value); !problem.empty()) {
      throw py::value_error(name + ": " + problem);
    }
    axis.values.push_back(std::move(value));
  }
  return axis;
}

std::string_view kindName(study::CellKind kind) {
  switch (kind) {
    case study::CellKind::Real:
      return "real";
    case study::CellKind::Integer:
      return "integer";
    case study::CellKind::Flag:
      return "flag";
    case study::CellKind::Text:
      break;
  }
  return "text";
}

py::object cellValue(const study::TableCell& cell, study::CellKind kind) {
  switch (kind) {
    case study::CellKind::Real:
      return py::float_(cell.number);
    case study::CellKind::Integer:
      if (cell.number != cell.number) return py::none();
      return py::int_(static_cast<long long>(cell.number));
    case study::CellKind::Flag:
      return py::bool_(cell.number != 0.0);
    case study::CellKind::Text:
      break;
  }
  return readable(cell.text);
}

// The rows as the columns' names, their kinds ("real", "integer", "flag",
// "text") and a list of values for each column.
py::tuple tableData(const study::KeptRows& table) {
  py::list names;
  py::list kinds;
  py::list columns;
  for (std::size_t k = 0; k < table.columns().size(); ++k) {
    const study::TableColumn& column = table.columns()[k];
    names.append(column.name);
    kinds.append(std::string(kindName(column.kind)));
    py::list values;
    for (const study::TableRow& row : table.rows())
      values.append(cellValue(row.cells[k], column.kind));
    columns.append(values);
  }
  return py::make_tuple(names, kinds, columns);
}

struct PlanInput {
  py::dict vary;
  py::object variantsText;  // the variants as CSV text, or None
  std::string variantsName;
};

study::StudyPlan planOf(const PlanInput& input, const std::string& folder) {
  std::vector<study::VaryAxis> axes;
  std::optional<study::VariantTable> table;
  try {
    for (const auto& [name, values] : input.vary) axes.push_back(axisOf(py::str(name), values));
    if (!input.variantsText.is_none()) {
      std::istringstream text(input.variantsText.cast<std::string>());
      table = study::readVariantTable(text, input.variantsName);
    }
    return study::StudyPlan(std::move(axes), std::move(table));
  } catch (const FatalStop& stop) {
    raiseInputError(stop, folder);
  }
}

PlanInput planInput(const py::dict& vary, const py::object& variantsText,
                    const std::string& variantsName) {
  return {vary, variantsText, variantsName};
}

// The variants of a plan: the header (name, then the keys) and each row's
// texts, None where a row keeps the base value.
py::tuple variantsOf(const py::dict& vary, const py::object& variantsText,
                     const std::string& variantsName) {
  const study::StudyPlan plan = planOf(planInput(vary, variantsText, variantsName), {});
  py::list header;
  header.append("name");
  for (const study::StudyKey* key : plan.columns()) header.append(std::string(key->name));
  py::list rows;
  for (std::size_t k = 0; k < plan.size(); ++k) {
    const study::Variant variant = plan.variant(k);
    py::list row;
    row.append(variant.name);
    for (const auto& value : variant.values) {
      row.append(value ? py::object(py::str(study::displayValue(*value))) : py::object(py::none()));
    }
    rows.append(row);
  }
  return py::make_tuple(header, rows);
}

// How a study varies its vehicle and what it writes: every option of
// hdfe-study. The kinds of study exclude each other by the study's option
// policy, as the tool's options do (the Python part asks the same policy
// first, through study_refusal, after the Python types' own checks).
struct StudyRequest {
  PlanInput plan;
  py::object schedules;
  unsigned jobs = 1;
  std::vector<std::string> require;
  std::optional<double> sensitivity;
  std::vector<std::string> sensitivityKeys;
  std::vector<std::string> sample;
  std::size_t samples = 100;
  std::uint64_t seed = 1;
  std::optional<std::string> report;   // a path, as bytes
  std::optional<std::string> results;  // a folder, as bytes
  bool allowBehindTarget = false;
  std::vector<std::string> cycles;  // own route files
  double co2Factor = kDieselCo2GramsPerLitre;
};

// What the request asks of the study, for the study's option policy, the
// one hdfe-study follows.
study::StudyAsk askOf(const StudyRequest& request) {
  study::StudyAsk ask;
  ask.grid = !request.plan.vary.empty() || !request.plan.variantsText.is_none();
  ask.sensitivity = request.sensitivity;
  ask.sensitivityKeys = !request.sensitivityKeys.empty();
  ask.sample = !request.sample.empty();
  ask.require = !request.require.empty();
  ask.allowBehindTarget = request.allowBehindTarget;
  ask.report = request.report.has_value();
  return ask;
}

study::StudyPlan requestedPlan(const StudyRequest& request, const study::BaseFiles& base,
                               const std::string& folder, std::vector<study::StudyNote>& notes) {
  try {
    if (request.sensitivity) {
      const std::vector<const study::StudyKey*> keys =
          study::sensitivityKeys(request.sensitivityKeys);
      return study::sensitivityPlan(base, keys, *request.sensitivity, notes);
    }
    if (!request.sample.empty()) {
      study::SamplePlan samples;
      for (const std::string& option : request.sample) {
        samples.axes.push_back(study::parseSample(option));
      }
      samples.count = request.samples;
      samples.seed = request.seed;
      return study::StudyPlan(std::move(samples));
    }
  } catch (const FatalStop& stop) {
    raiseInputError(stop, folder);
  }
  study::StudyPlan plan = planOf(request.plan, folder);
  for (const study::VaryAxis& axis : plan.axes()) {
    if (!axis.warning.empty()) notes.push_back({study::NoteSeverity::Warning, axis.warning});
  }
  return plan;
}

std::vector<study::Requirement> requirementsOf(const StudyRequest& request,
                                               const study::StudyPlan& plan,
                                               const study::FigureScope& scope,
                                               const std::string& folder) {
  std::vector<study::Requirement> requirements;
  try {
    for (const std::string& expression : request.require) {
      requirements.push_back(study::parseRequirement(expression));
    }
    study::addDefaultRequirements(askOf(request), requirements, scope);
    study::bindRequirements(requirements, study::numericColumns(plan.columns(), scope));
  } catch (const FatalStop& stop) {
    raiseInputError(stop, folder);
  }
  return requirements;
}

// The report is never written over a file the study reads; the page is
// written whole or not at all.
// The files the study reads for its vehicle, as paths: no output may be
// one of them.
std::vector<NamedInput> studyInputs(const Vehicle& vehicle, const RunSettings& settings,
                                    const std::vector<std::string>& cycles) {
  const InputFiles files = filesBeside(vehicle.base->specName);
  std::vector<NamedInput> inputs = vehicleInputs(settings, files);
  inputs.push_back({"URBAN gear schedule file", inputPath(settings.UrbanScheduleFile, files)});
  inputs.push_back({"HIGHWAY gear schedule file", inputPath(settings.HighwayScheduleFile, files)});
  for (const std::string& cycle : cycles) inputs.push_back({"route file", cycle});
  return inputs;
}

// The outputs are checked before the first variant, so that a name that
// cannot be written stops the study before it runs: the report never over a
// file the study reads, the results folder made, its files clear of each
// other, of the inputs and of the report.
void checkStudyOutputs(const StudyRequest& request, const study::StudyPlan& plan,
                       const std::vector<NamedInput>& inputs, study::StudyOptions& options) {
  if (request.report) checkOutputs({{*request.report, nullptr}}, inputs, "study report");
  if (!request.results) return;
  std::error_code error;
  fs::create_directories(*request.results, error);
  if (!fs::is_directory(*request.results)) {
    throw FatalStop(Channel::Err, {"cannot make the results folder " + *request.results +
                                   (error ? ": " + error.message() : std::string())});
  }
  std::vector<NamedInput> taken = inputs;
  if (request.report) taken.push_back({"study report", *request.report});
  study::checkResultsFolder(plan, *request.results, std::string(), taken);
  options.resultsFolder = *request.results;
}

// The report is written whole or not at all.
void writeReport(const std::string& name, const std::string& page) {
  writeAllOrNothing({{name, [&page](std::ostream& out) { out << page; }}}, "study report");
}

// Runs the study on its own threads; the calling thread, holding no lock,
// answers Ctrl-C between variants: the running ones finish, then
// KeyboardInterrupt. Returns the table (its columns' names, kinds and values)
// and the study's notes, each as its severity and its text.
py::tuple runStudy(const Vehicle& vehicle, const StudyRequest& request) {
  if (const auto refused = study::refusedCombination(askOf(request), study::kPythonKeywords)) {
    throw py::value_error(*refused);
  }
  std::shared_ptr<const study::BaseFiles> base;
  RunSettings settings;
  {
    std::optional<FatalStop> refused;
    {
      py::gil_scoped_release unlocked;
      try {
        base = studyBase(vehicle);
        LoadedVehicle loaded;
        loaded.settings.InputName = vehicle.base->specName;
        loadVehicle(loaded, vehicle.files());
        settings = loaded.settings;
      } catch (const FatalStop& failure) {
        refused = failure;
      }
    }
    if (refused) raiseInputError(*refused, vehicle.folder());
  }
  std::vector<study::StudyNote> notes;
  const study::StudyPlan plan = requestedPlan(request, *base, vehicle.folder(), notes);
  study::FigureScope scope;
  scope.co2Factor = request.co2Factor;
  {
    std::optional<FatalStop> refused;
    {
      py::gil_scoped_release unlocked;
      try {
        scope.routes = study::readRoutes(request.cycles);
        for (const auto& route : scope.routes) notes.push_back(study::routeNote(*route));
      } catch (const FatalStop& failure) {
        refused = failure;
      }
    }
    if (refused) raiseInputError(*refused, vehicle.folder());
  }
  std::vector<const study::StudyKey*> changed = plan.columns();
  for (const auto& change : vehicle.changes) changed.push_back(change.first);
  study::StudyOptions options;
  options.schedules = scheduleSource(changed, request.schedules);
  options.jobs = std::max(1u, request.jobs);
  options.requirements = requirementsOf(request, plan, scope, vehicle.folder());
  options.scope = scope;
  if (const std::string loads = study::loadKeysNote(plan.columns()); !loads.empty()) {
    options.certificationColumn = true;
    notes.push_back(study::noteOf(loads));
    // The results files are hdfe's, which holds the certification figures.
    if (request.results) {
      throw py::value_error(
          "results= writes hdfe's results files, which hold certification figures; a load "
          "key's figures are none: study the loads without results=");
    }
  }
  if (request.report) {
    if (const auto refused = study::refusedReport(plan.size(), study::kPythonKeywords)) {
      throw py::value_error(*refused);
    }
  }
  study::keepForOutputs(askOf(request), options);
  study::KeptRows table;
  std::atomic<bool> stop{false};
  bool interrupted = false;
  std::size_t notWritten = 0;
  std::optional<FatalStop> refused;
  {
    py::gil_scoped_release unlocked;
    try {
      checkStudyOutputs(request, plan, studyInputs(vehicle, settings, request.cycles), options);
      study::KeptRows rows;
      const study::StudySummary summary =
          study::runStudy(*base, plan, options, request.sensitivity ? rows : table, stop,
                          [&](std::size_t, std::size_t, double) {
                            const py::gil_scoped_acquire locked;
                            if (PyErr_CheckSignals() != 0) {
                              interrupted = true;
                              stop = true;
                            }
                          });
      if (request.sensitivity && summary.base && !interrupted) {
        study::sensitivityTable(table, study::sensitivityEntries(plan, summary), summary,
                                *request.sensitivity);
      }
      if (request.report && !interrupted) {
        const std::string page = study::studyReportPage(
            {plan, options, summary, resolvedPath(vehicle.base->specName, vehicle.folder()),
             shiftJisToUtf8(settings.VehicleName), shiftJisToUtf8(settings.Category), notes,
             request.sensitivity});
        writeReport(*request.report, page);
      }
      notWritten = summary.resultsNotWritten;
    } catch (const FatalStop& failure) {
      refused = failure;
    }
  }
  if (interrupted) {
    // The rows of the variants done travel with the KeyboardInterrupt, as
    // hdfe-study writes them when interrupted.
    py::error_already_set error;
    if (error.matches(PyExc_KeyboardInterrupt)) {
      error.value().attr("_rows") = tableData(table);
    }
    throw error;
  }
  if (refused) raiseInputError(*refused, vehicle.folder());
  // As hdfe-study, whose exit status then tells: the rows marked stopped
  // say why, and the Python part warns.
  if (notWritten > 0) notes.push_back(study::resultsNotWritten(notWritten));
  // Each note as its severity ("note", "warning") and its text.
  py::list noteTexts;
  for (const study::StudyNote& note : notes) {
    noteTexts.append(
        py::make_tuple(std::string(study::severityWord(note.severity)), readable(note.text)));
  }
  const py::tuple data = tableData(table);
  return py::make_tuple(data[0], data[1], data[2], noteTexts);
}

}  // namespace

std::shared_ptr<const study::BaseFiles> studyBase(const Vehicle& vehicle) {
  if (vehicle.changes.empty()) return vehicle.base;
  refuseLoads(vehicle, LoadsDropped::Study);
  InputFiles merged = vehicle.base->held;
  for (const auto& [name, text] : vehicle.files().texts) merged.texts.insert_or_assign(name, text);
  return std::make_shared<const study::BaseFiles>(
      study::readBaseFiles(vehicle.base->specName, &merged));
}

void bindStudy(py::module_& m) {
  // The study's option policy, hdfe-study's own, in the keywords' names:
  // why the options asked for cannot go together, or None.
  m.def(
      "study_refusal",
      [](bool grid, std::optional<double> sensitivity, bool sensitivityKeys, bool sample,
         bool require, bool allowBehindTarget, bool report, bool samplesOrSeed) {
        study::StudyAsk ask;
        ask.grid = grid;
        ask.sensitivity = sensitivity;
        ask.sensitivityKeys = sensitivityKeys;
        ask.sample = sample;
        ask.require = require;
        ask.allowBehindTarget = allowBehindTarget;
        ask.report = report;
        ask.samplesOrSeed = samplesOrSeed;
        return study::refusedCombination(ask, study::kPythonKeywords);
      },
      py::kw_only(), py::arg("grid"), py::arg("sensitivity"), py::arg("sensitivity_keys"),
      py::arg("sample"), py::arg("require"), py::arg("allow_behind_target"), py::arg("report"),
      py::arg("samples_or_seed"));
  m.def("variants", &variantsOf, py::arg("vary"), py::arg("variants_text"),
        py::arg("variants_name"));
  m.def(
      "study",
      [](const Vehicle& vehicle, const py::dict& vary, const py::object& variantsText,
         const std::string& variantsName, const py::object& schedules, unsigned jobs,
         std::vector<std::string> require, std::optional<double> sensitivity,
         std::vector<std::string> sensitivityKeys, std::vector<std::string> sample,
         std::size_t samples, std::uint64_t seed, std::optional<std::string> report,
         std::optional<std::string> results, bool allowBehindTarget,
         std::vector<std::string> cycles, double co2Factor) {
        StudyRequest request{.plan = {vary, variantsText, variantsName},
                             .schedules = schedules,
                             .jobs = jobs,
                             .require = std::move(require),
                             .sensitivity = sensitivity,
                             .sensitivityKeys = std::move(sensitivityKeys),
                             .sample = std::move(sample),
                             .samples = samples,
                             .seed = seed,
                             .report = std::move(report),
                             .results = std::move(results),
                             .allowBehindTarget = allowBehindTarget,
                             .cycles = std::move(cycles),
                             .co2Factor = co2Factor};
        return runStudy(vehicle, request);
      },
      py::arg("vehicle"), py::arg("vary"), py::arg("variants_text"), py::arg("variants_name"),
      py::arg("schedules"), py::arg("jobs"), py::arg("require"), py::arg("sensitivity"),
      py::arg("sensitivity_keys"), py::arg("sample"), py::arg("samples"), py::arg("seed"),
      py::arg("report"), py::arg("results"), py::arg("allow_behind_target"),
      py::arg("cycles") = std::vector<std::string>{},
      py::arg("co2_factor") = kDieselCo2GramsPerLitre);
}

}  // namespace hdfe::python
