#pragma once
// hdfe.Evaluation: one vehicle evaluated, its figures, traces, events and
// stop as Python data.

#include <memory>
#include <string>

#include "eval/evaluate.h"
#include "python/bindings.h"
#include "study/evaluate.h"

namespace hdfe::python {

struct EvaluationResult {
  LoadedVehicle vehicle;  // as loaded for the evaluation
  study::VariantResult result;
  // The evaluation itself: each cycle's trace (up to the stop of a run that
  // stopped), events and trace check, and the stop.
  Evaluation evaluation;
  std::string folder;  // the specification file's, where file names are read
  // Whether the built-in cycles' figures are the certification's: false when
  // a load key sets a load instead of the category's. An own route's figures
  // never are.
  bool certification = true;
};

// The schedules a vehicle is evaluated with: "files" (the specification's
// schedule files), "auto" (both made by the gear-schedule rule) or None,
// which makes them when a changed key changes what the gear schedule rule
// chooses (the drivetrain, masses, resistances) and no schedule file is
// changed, as hdfe-study does.
// `changed` are the keys changed from the files as read.
study::ScheduleSource scheduleSource(const std::vector<const study::StudyKey*>& changed,
                                     const py::object& schedules);
study::ScheduleSource scheduleSource(const Vehicle& vehicle, const py::object& schedules);

// The figures of a complete result under the names of the study table's
// columns, each the exact double; the counts of seconds as whole numbers;
// then each own route's figures under its name. Empty for a result that
// stopped.
py::dict figuresOf(const study::VariantResult& result);

// `cycles`: own route files (paths), evaluated beside the built-in cycles.
// `co2Factor`: g/l, for the CO2 figures.
EvaluationResult evaluateVehicle(const Vehicle& vehicle, const py::object& schedules,
                                 const std::vector<std::string>& cycles = {},
                                 double co2Factor = kDieselCo2GramsPerLitre);

}  // namespace hdfe::python
