#pragma once
// A sensitivity study: each key alone moved by -PCT and +PCT % of its base
// value, every other value the base's, and the change of every figure,
// count and limit against the base vehicle.

#include <ostream>
#include <string>
#include <vector>

#include "study/file_values.h"
#include "study/notes.h"
#include "study/plan.h"
#include "study/study.h"

namespace hdfe::study {

// The keys a sensitivity study moves: those named (each must hold a real),
// or every key that holds a real. A refusal throws FatalStop.
std::vector<const StudyKey*> sensitivityKeys(const std::vector<std::string>& names);

// Two variants a key, -PCT first, named KEY-PCT% and KEY+PCT%. A key whose
// base value is 0 or unknown has no percentage and is left out, with a note
// in `notes`.
StudyPlan sensitivityPlan(const BaseFiles& base, const std::vector<const StudyKey*>& keys,
                          double percent, std::vector<StudyNote>& notes);

struct SensitivitySide {
  double value = 0.0;           // the key's value
  std::vector<double> numbers;  // the row's numbers (StudySummary::columns)
  std::string message;          // why it stopped, empty when complete
};

struct SensitivityEntry {
  const StudyKey* key = nullptr;
  double base = 0.0;  // the key's base value
  SensitivitySide low;
  SensitivitySide high;
};

// The entries of a finished sensitivity study (keepNumbers, evaluateBase),
// in plan order; a key whose rows were not both written is left out.
std::vector<SensitivityEntry> sensitivityEntries(const StudyPlan& plan,
                                                 const StudySummary& summary);

// The entries ordered by the largest change of the numeric column `column`
// (StudySummary::columns) either side of the base's `baseNumbers`, largest
// first, plan order among equals; a side without a result counts as no change.
std::vector<SensitivityEntry> byLargestChange(std::vector<SensitivityEntry> entries,
                                              const std::vector<double>& baseNumbers,
                                              std::size_t column);

// One row a key, side and numeric result column: key, step_pct, value,
// base_value, column, base, varied, change, change_pct (of the base),
// status, message.
void sensitivityTable(RowSink& rows, const std::vector<SensitivityEntry>& entries,
                      const StudySummary& summary, double percent);
// The same as the CSV table.
void writeSensitivityTable(std::ostream& out, const std::vector<SensitivityEntry>& entries,
                           const StudySummary& summary, double percent);

}  // namespace hdfe::study
