#pragma once
// hdfe-report's line-up: many vehicles on one page.

#include <string>
#include <vector>

namespace hdfe::tools::report_command {

struct LineupArguments {
  std::vector<std::string> specs;  // from the command line
  std::string lineupFile;          // --lineup: specification[, shipments]
  std::string targetsFile;         // --targets: category, target_km_per_l
  std::string html;                // -o
  std::string json;                // --json
  double co2Factor = 0.0;
  std::vector<std::string> cycles;  // refused: routes belong to one vehicle's report
};

// Evaluates every vehicle and writes the page (and the JSON) whole or not at
// all; an input problem throws FatalStop before anything is written.
int runLineup(const LineupArguments& args);

}  // namespace hdfe::tools::report_command
