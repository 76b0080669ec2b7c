/*
 * Builds the search history as CSV text in memory. The constructor writes the header: the study's
 * columns for the design plus evaluation and generation. Each call to add then appends one row in
 * that same layout.
 */
#include "optimize/history.h"

#include <vector>

#include "study/csv.h"
#include "study/plan.h"

namespace hdfe::optimize {

History::History(const DesignSpace& space, const study::BaseFiles& base,
                 const SearchOptions& options)
    : space_(space), base_(base) {
  studyOptions_.requirements = options.requirements;
  studyOptions_.scope = options.scope;  // the own routes' columns
  // Requirements are written as the study writes them: feasible and the
  // first failed requirement, when there are any.
  const study::StudyPlan plan(space.columns, std::vector<study::Variant>{});
  std::vector<std::string> header = study::csvHeader(plan, studyOptions_);
  header.emplace_back("evaluation");
  header.emplace_back("generation");
  study::writeCsvRecord(text_, header);
}

void History::add(const Trial& trial) {
  study::Variant variant;
  // A row is named by its evaluation number, so trial 7 is named e7, as the report's front table
  // names it.
  variant.name = "e" + std::to_string(trial.number);
  variant.values = study::valuesUsed(base_, space_.columns, trial.changes);
  variant.changes = trial.changes;
  std::string failed;
  // Without requirements, failed stays empty. Otherwise an incomplete trial is marked "stopped"
  // before any failed requirement is looked at, and trial.failed indexes
  // studyOptions_.requirements.
  if (!studyOptions_.requirements.empty()) {
    if (!trial.result.complete) {
      failed = "stopped";
    } else if (trial.failed) {
      failed = studyOptions_.requirements[*trial.failed].text;
    }
  }
  std::vector<std::string> row = study::csvRow(variant, trial.result, studyOptions_, failed);
  row.push_back(std::to_string(trial.number));
  row.push_back(std::to_string(trial.generation));
  study::writeCsvRecord(text_, row);
}

}  // namespace hdfe::optimize
