#pragma once
// A variant's official results and info files, as hdfe writes them for the
// same vehicle.

#include <filesystem>
#include <string>

#include "eval/evaluate.h"
#include "eval/vehicle.h"
#include "services/safe_output.h"
#include "study/plan.h"

namespace hdfe::study {

// Writes folder/name (the results file of the loaded vehicle `v` and its
// completed evaluation `e`, made with all its traces) and
// folder/name_info.txt, each whole or not at all. Throws FatalStop when a
// file cannot be written.
void writeVariantResults(const LoadedVehicle& v, const Evaluation& e,
                         const std::filesystem::path& folder, const std::string& name);

// Before a study with --results runs: refuses (FatalStop) a results folder
// the study cannot write into, and names whose files would land on each
// other's ("a_info.txt" beside "a"), on the study table `tableName` or on
// one of `inputs`. Names are compared as Windows compares them, without
// regard to letter case (of ASCII letters) and to trailing dots and
// blanks, so a study means the same files on every system.
void checkResultsFolder(const StudyPlan& plan, const std::filesystem::path& folder,
                        const std::string& tableName, const std::vector<NamedInput>& inputs);

}  // namespace hdfe::study
