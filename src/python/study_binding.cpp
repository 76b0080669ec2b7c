// hdfe.study from Python: the study of hdfe-study itself (its plan, its
// threads, its table), the rows handed to Python as the table's texts, which
// hold every figure as the shortest text of its exact double.

#include <pybind11/stl.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <sstream>

#include "python/bindings.h"
#include "python/evaluation.h"
#include "study/csv.h"
#include "study/plan.h"
#include "study/study.h"

namespace hdfe::python {
namespace {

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
  if (!sequence || (key.kind == study::KeyKind::RealList && !items.empty() &&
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

// The base of a study: the vehicle's files, with its own changes as the
// files the study varies.
std::shared_ptr<const study::BaseFiles> studyBase(const Vehicle& vehicle) {
  if (vehicle.changes.empty()) return vehicle.base;
  InputFiles merged = vehicle.base->held;
  for (const auto& [name, text] : vehicle.files().texts) merged.texts.insert_or_assign(name, text);
  return std::make_shared<const study::BaseFiles>(
      study::readBaseFiles(vehicle.base->specName, &merged));
}

// Runs the study on its own threads; the calling thread, holding no lock,
// answers Ctrl-C between variants: the running ones finish, then
// KeyboardInterrupt.
py::tuple runStudy(const Vehicle& vehicle, const py::dict& vary, const py::object& variantsText,
                   const std::string& variantsName, const py::object& schedules, unsigned jobs,
                   bool allowBehindTarget) {
  const study::StudyPlan plan =
      planOf(planInput(vary, variantsText, variantsName), vehicle.folder());
  std::vector<const study::StudyKey*> changed = plan.columns();
  for (const auto& change : vehicle.changes) changed.push_back(change.first);
  study::StudyOptions options;
  options.schedules = scheduleSource(changed, schedules);
  options.jobs = std::max(1u, jobs);
  // As hdfe-study: a variant counts only when it follows the cycles as the
  // base does.
  if (!allowBehindTarget) study::addFollowingTheCycles(options.requirements);
  std::ostringstream table;
  std::atomic<bool> stop{false};
  bool interrupted = false;
  std::optional<FatalStop> refused;
  {
    py::gil_scoped_release unlocked;
    try {
      const std::shared_ptr<const study::BaseFiles> base = studyBase(vehicle);
      study::runStudy(*base, plan, options, table, stop, [&](std::size_t, std::size_t, double) {
        const py::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0) {
          interrupted = true;
          stop = true;
        }
      });
    } catch (const FatalStop& failure) {
      refused = failure;
    }
  }
  if (interrupted) throw py::error_already_set();
  if (refused) raiseInputError(*refused, vehicle.folder());
  std::istringstream text(table.str());
  const std::vector<study::CsvRecord> records = study::readCsv(text, "study table");
  py::list header;
  py::list rows;
  for (std::size_t r = 0; r < records.size(); ++r) {
    py::list row;
    for (const study::CsvField& field : records[r]) row.append(field.text);
    if (r == 0) {
      header = row;
    } else {
      rows.append(row);
    }
  }
  return py::make_tuple(header, rows);
}

}  // namespace

void bindStudy(py::module_& m) {
  m.def("variants", &variantsOf, py::arg("vary"), py::arg("variants_text"),
        py::arg("variants_name"));
  m.def("study", &runStudy, py::arg("vehicle"), py::arg("vary"), py::arg("variants_text"),
        py::arg("variants_name"), py::arg("schedules"), py::arg("jobs"),
        py::arg("allow_behind_target"));
}

}  // namespace hdfe::python
