#include <pybind11/stl.h>

#include <filesystem>

#include "check/check.h"
#include "input/file_names.h"
#include "python/bindings.h"
#include "study/keys.h"

namespace hdfe::python {
namespace {

namespace fs = std::filesystem;

const char* severityName(check::Severity severity) {
  return severity == check::Severity::Error ? "error" : "warning";
}

const char* fileName(study::KeyFile file) {
  switch (file) {
    case study::KeyFile::Specification:
      return "specification";
    case study::KeyFile::Engine:
      return "engine";
    case study::KeyFile::Transmission:
      return "transmission";
    case study::KeyFile::Curves:
      return "curves";
  }
  return "";
}

const char* kindName(study::KeyKind kind) {
  switch (kind) {
    case study::KeyKind::Text:
      return "text";
    case study::KeyKind::Real:
      return "real";
    case study::KeyKind::Integer:
      return "integer";
    case study::KeyKind::RealList:
      return "real list";
  }
  return "";
}

// Every finding of hdfe-check for the vehicle, as tuples (file, line,
// column, severity, code, message).
py::list checkSpecification(const std::string& specPath) {
  const std::string specName = fs::absolute(specPath).lexically_normal().string();
  const InputFiles files = filesBeside(specName);
  check::Findings findings;
  {
    py::gil_scoped_release unlocked;
    findings = check::checkVehicle(specName, files);
    check::placeFindings(findings, specName, files);
  }
  py::list result;
  for (const check::Finding& finding : findings) {
    result.append(py::make_tuple(finding.file, finding.line, finding.column,
                                 severityName(finding.severity), finding.code, finding.message));
  }
  return result;
}

py::list keyList() {
  py::list keys;
  for (const study::StudyKey& key : study::studyKeys()) {
    keys.append(py::make_tuple(std::string(key.name), fileName(key.file), key.slot + 1,
                               kindName(key.kind), key.drivetrain, std::string(key.meaning)));
  }
  return keys;
}

}  // namespace

std::string stopText(const FatalStop& stop) {
  std::string text;
  for (const std::string& line : stop.lines) text += line + " ";
  return study::stopMessage(text);
}

std::string resolvedPath(const std::string& name, const std::string& folder) {
  if (name.empty() || folder.empty()) return name;
  const fs::path path(name);
  return path.is_relative() ? (fs::path(folder) / path).lexically_normal().string() : name;
}

void raiseInputError(const FatalStop& stop, const std::string& folder, const std::string& context) {
  std::string message = stopText(stop);
  if (!context.empty()) message = context + ": " + message;
  const py::object error = py::module_::import("hdfe").attr("InputError");
  py::object file = py::none();
  if (!stop.where.file.empty()) file = py::str(resolvedPath(stop.where.file, folder));
  const py::object instance = error(message, file, stop.where.line, stop.where.column);
  PyErr_SetObject(error.ptr(), instance.ptr());
  throw py::error_already_set();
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
        return valueText(keyNamed(key), value);
      },
      py::arg("key"), py::arg("value"));
  bindVehicle(m);
  bindEvaluation(m);
  bindStudy(m);
}
