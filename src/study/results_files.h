#pragma once
// A variant's official results and info files, as hdfe writes them for the
// same vehicle.

#include <filesystem>
#include <string>

#include "run/driver.h"

namespace hdfe::study {

// Writes folder/name and folder/name_info.txt, each whole or not at all.
// Throws FatalStop when a file cannot be written.
void writeVariantResults(const VehicleRun& run, const std::filesystem::path& folder,
                         const std::string& name);

}  // namespace hdfe::study
