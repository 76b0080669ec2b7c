#pragma once
// The C++ part of the Python package hdfe: the module hdfe._hdfe. It holds
// no state of its own; the Python part (python/hdfe) gives the public names,
// the pandas tables and the docstrings users read. Every evaluation runs
// without the interpreter lock, so Python threads evaluate in parallel.
//
// Paths cross as bytes (Python's os.fsencode of the path): a folder whose
// name is not UTF-8 is read and named as it is. Texts of the input files
// cross as the bytes the files hold (Shift_JIS) and come back decoded.

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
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
  // The changes as text, as parsed: what a pickled vehicle carries. Texts
  // are the bytes the files hold (Shift_JIS).
  std::vector<std::pair<std::string, std::string>> changeTexts;
  // The gear schedules it is evaluated and written with when none are asked
  // for: a design found by the optimiser was evaluated with schedules made
  // for it, whatever keys it changes. None: the study's rule.
  std::optional<study::ScheduleSource> schedules;

  const std::string& folder() const { return base->held.folder; }
  // The files the vehicle reads: the base's, with the changed ones rendered.
  InputFiles files() const { return study::variantFiles(*base, changes); }
};

// The files a refused vehicle was read from, for hdfe-check to say exactly
// what is wrong with them.
struct CheckedFiles {
  std::string specName;
  InputFiles files;
};

// Raises hdfe.InputError for a stop of the readers: the message in one line,
// the file (a path, resolved in `folder`), the line and the column. With
// `checked`, the error says what hdfe-check says at that place and carries
// every finding of the check; the run's own line stays its run_message.
[[noreturn]] void raiseInputError(const FatalStop& stop, const std::string& folder,
                                  const std::string& context = {},
                                  const CheckedFiles* checked = nullptr);

// The stop's message lines as one UTF-8 line.
std::string stopText(const FatalStop& stop);

// A text for Python: UTF-8 as it is, Shift_JIS decoded, invalid bytes and
// control characters escaped, so that no text raises UnicodeDecodeError.
py::str readable(const std::string& text);

// The findings of hdfe-check as tuples (file as bytes, line, column,
// severity, code, message).
py::list findingTuples(const std::string& specName, const InputFiles& files);

// A file name as the inputs give it, as a path a user can open.
std::string resolvedPath(const std::string& name, const std::string& folder);

// A Python value for a study key as the text the key's parser reads: numbers
// as the shortest text of their double, sequences of numbers blank-separated,
// texts in Shift_JIS as the files hold them.
std::string valueText(const study::StudyKey& key, const py::handle& value);

// The key of that name; ValueError naming the known keys otherwise.
const study::StudyKey& keyNamed(const std::string& name);

// The base of a study or a search: the vehicle's files, its own changes
// taken as the files the variants change.
std::shared_ptr<const study::BaseFiles> studyBase(const Vehicle& vehicle);

// Raises ValueError when the vehicle sets a load (a load key): no file holds
// a load, so a study's base or a written folder would drop it without a word.
enum class LoadsDropped { Study, Folder };
void refuseLoads(const Vehicle& vehicle, LoadsDropped where);

// The table text of a study (CSV, as hdfe-study writes it) as (header, rows)
// of texts, read by the study's own CSV reader.
py::tuple tableTexts(const std::string& csv, const std::string& name);

void bindVehicle(py::module_& m);
void bindEvaluation(py::module_& m);
void bindStudy(py::module_& m);
void bindOptimize(py::module_& m);

}  // namespace hdfe::python
