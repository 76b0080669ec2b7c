#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <sstream>

#include "base/shift_jis.h"
#include "check/check.h"
#include "input/file_names.h"
#include "python/bindings.h"
#include "study/columns.h"
#include "study/csv.h"
#include "study/keys.h"

namespace hdfe::python {
namespace {

namespace fs = std::filesystem;

// Every finding of hdfe-check for the vehicle of a specification file on
// disk.
py::list checkSpecification(const std::string& specPath) {
  const std::string specName = fs::absolute(specPath).lexically_normal().string();
  return findingTuples(specName, filesBeside(specName));
}

// The kind of a table column as the Python tables type it: "text", "real",
// "integer" or "flag" (yes or no). One answer for every table the tools
// write: the study's, the sensitivity table and the optimiser's history.
std::string columnKind(const std::string& name) {
  if (const study::StudyKey* key = study::findKey(name)) {
    if (key->kind == ValueKind::Real) return "real";
    if (key->kind == ValueKind::Integer) return "integer";
    return "text";
  }
  if (const study::ResultColumn* column = study::findResultColumn(name)) {
    return column->seconds ? "integer" : "real";
  }
  // An own route's figures, under the route's name.
  if (const RouteFigureColumn* route = study::routeFigureOf(name)) {
    return route->width == 0 ? "integer" : "real";
  }
  if (name == "feasible" || name == "certification") return "flag";
  if (name == "evaluation" || name == "generation") return "integer";
  // The numbers of the sensitivity table.
  for (const char* real :
       {"step_pct", "value", "base_value", "base", "varied", "change", "change_pct"}) {
    if (name == real) return "real";
  }
  return "text";
}

py::list keyList() {
  py::list keys;
  for (const study::StudyKey& key : study::studyKeys()) {
    keys.append(py::make_tuple(std::string(key.name), std::string(study::keyFileName(key.file)),
                               key.slot + 1, std::string(valueKindName(key.kind)), key.drivetrain,
                               std::string(key.meaning)));
  }
  return keys;
}

}  // namespace

std::string stopText(const FatalStop& stop) { return describeFailure(stop); }

std::string resolvedPath(const std::string& name, const std::string& folder) {
  if (name.empty() || folder.empty()) return name;
  const fs::path path(name);
  return path.is_relative() ? (fs::path(folder) / path).lexically_normal().string() : name;
}

py::str readable(const std::string& text) { return py::str(messageToUtf8(text)); }

py::list findingTuples(const std::string& specName, const InputFiles& files) {
  check::Findings findings;
  {
    py::gil_scoped_release unlocked;
    findings = check::checkVehicle(specName, files);
    check::placeFindings(findings, specName, files);
  }
  py::list result;
  for (const check::Finding& finding : findings) {
    result.append(py::make_tuple(py::bytes(finding.file), finding.line, finding.column,
                                 check::severityName(finding.severity), finding.code,
                                 readable(finding.message)));
  }
  return result;
}

void raiseInputError(const FatalStop& stop, const std::string& folder, const std::string& context,
                     const CheckedFiles* checked) {
  std::string message = stopText(stop);
  if (!context.empty()) message = context + ": " + message;
  const py::object error = py::module_::import("hdfe").attr("InputError");
  py::object file = py::none();
  if (!stop.where.file.empty()) file = py::bytes(resolvedPath(stop.where.file, folder));
  py::list findings;
  if (checked != nullptr) findings = findingTuples(checked->specName, checked->files);
  const py::object instance =
      error.attr("_of_run")(readable(message), file, stop.where.line, stop.where.column, findings);
  PyErr_SetObject(error.ptr(), instance.ptr());
  throw py::error_already_set();
}

py::tuple tableTexts(const std::string& csv, const std::string& name) {
  std::istringstream text(csv);
  std::vector<study::CsvRecord> records;
  try {
    records = study::readCsv(text, name);
    // Every row a cell for every column, as the tools write their tables.
    for (const study::CsvRecord& record : records) {
      if (record.size() != records.front().size()) {
        throw FatalStop(Channel::Err,
                        {std::to_string(record.size()) + " fields where the header has " +
                         std::to_string(records.front().size())},
                        InputLocation{name, record.empty() ? 0 : record.front().line, 0, {}});
      }
    }
  } catch (const FatalStop& stop) {
    raiseInputError(stop, {});
  }
  py::list header;
  py::list rows;
  for (std::size_t r = 0; r < records.size(); ++r) {
    py::list row;
    for (const study::CsvField& field : records[r]) row.append(readable(field.text));
    if (r == 0) {
      header = row;
    } else {
      rows.append(row);
    }
  }
  return py::make_tuple(header, rows);
}

}  // namespace hdfe::python

PYBIND11_MODULE(_hdfe, m) {
  using namespace hdfe::python;
  m.doc() = "The C++ part of hdfe; use the package hdfe.";
  m.attr("version") = HDFE_VERSION;
  m.def("check", &checkSpecification, py::arg("spec_file"));
  m.def("keys", &keyList);
  m.def(
      "value_text",
      [](const std::string& key, const py::handle& value) {
        return py::bytes(valueText(keyNamed(key), value));
      },
      py::arg("key"), py::arg("value"));
  m.def("column_kind", &columnKind, py::arg("name"));
  m.def("read_table", &tableTexts, py::arg("text"), py::arg("name"));
  // numpy's C interface is looked up once, here, while the import holds the
  // interpreter: looked up on first use instead, two threads making their
  // first trace at once wait on each other for ever (one holds the lookup,
  // the other the interpreter lock the lookup's import needs).
  try {
    py::module_::import("numpy");
    (void)py::dtype::of<double>();
  } catch (const py::error_already_set&) {
    // No numpy: a trace then raises ImportError when asked for.
  }
  bindVehicle(m);
  bindEvaluation(m);
  bindStudy(m);
#ifdef HDFE_PYTHON_OPTIMIZE
  bindOptimize(m);
#else
  m.attr("optimizer") = false;
#endif
}
