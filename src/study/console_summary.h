#pragma once
// What hdfe-study writes on the console around its table: the keys a study
// can vary, and after the study the requirements met, the best variants, the
// changes of a sensitivity, the spreads of a sample and the counts and speed
// of the evaluation. Texts are UTF-8, columns aligned by characters.

#include <ostream>
#include <vector>

#include "study/plan.h"
#include "study/sensitivity.h"
#include "study/study.h"

namespace hdfe::study {

// The keys, marked * where a key changes what the gear schedule rule chooses.
void printKeys(std::ostream& out);

// The requirements met, the ranking of a grid or a variants file (none for
// a sensitivity or a sample, `sampledOrMoved`), and the counts and speed.
void printSummary(std::ostream& out, const StudyPlan& plan, const StudyOptions& options,
                  const StudySummary& summary, bool sampledOrMoved);

// Each key's change of AVERAGE, URBAN and HIGHWAY in % of the base's, largest first.
void printSensitivity(std::ostream& out, std::vector<SensitivityEntry> entries,
                      const StudySummary& summary, double percent);

// The 5th, 50th and 95th percentiles of every column of a sample's complete variants.
void printSpreads(std::ostream& out, const StudySummary& summary);

}  // namespace hdfe::study
