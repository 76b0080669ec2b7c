#pragma once
// The C++ part of the Python package hdfe: the module hdfe._hdfe. It holds
// no state of its own; the Python part (python/hdfe/__init__.py) gives the
// public names, the pandas tables and the docstrings users read. Every
// evaluation runs without the interpreter lock, so Python threads evaluate
// in parallel.

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "study/evaluate.h"
#include "study/file_values.h"

namespace hdfe::python {

namespace py = pybind11;

// A vehicle as Python holds it: the files of its base, read once, and the
// values changed since. Immutable: a change makes a new vehicle.
struct Vehicle {
  std::shared_ptr<const study::BaseFiles> base;
  study::Assignment changes;
  // The changes as text, as parsed: what a pickled vehicle carries.
  std::vector<std::pair<std::string, std::string>> changeTexts;

  const std::string& folder() const { return base->held.folder; }
  // The files the vehicle reads: the base's, with the changed ones rendered.
  InputFiles files() const { return study::variantFiles(*base, changes); }
};

// Raises hdfe.InputError for a stop of the readers: the message in one line,
// the file (a path, resolved in `folder`), the line and the column.
[[noreturn]] void raiseInputError(const FatalStop& stop, const std::string& folder,
                                  const std::string& context = {});

// The stop's message lines as one UTF-8 line.
std::string stopText(const FatalStop& stop);

// A file name as the inputs give it, as a path a user can open.
std::string resolvedPath(const std::string& name, const std::string& folder);

// A Python value for a study key as the text the key's parser reads: numbers
// as the shortest text of their double, sequences of numbers blank-separated.
std::string valueText(const study::StudyKey& key, const py::handle& value);

// The key of that name; ValueError naming the known keys otherwise.
const study::StudyKey& keyNamed(const std::string& name);

void bindVehicle(py::module_& m);
void bindEvaluation(py::module_& m);
void bindStudy(py::module_& m);

}  // namespace hdfe::python
