#pragma once
// The comparison: one self-contained page of two vehicles, A and B, side by
// side, opening with what differs and explaining why the fuel differs; and
// its pieces for other pages that set designs against each other (an
// optimisation's best against its base, a study's best variants against the
// base).

#include <string>
#include <vector>

#include "analysis/audit.h"
#include "analysis/report_vehicle.h"

namespace hdfe {
inline namespace analysis {

// An input value that is not the same for A and B, by its study key.
struct InputDifference {
  std::string key;  // e.g. "final_ratio"
  std::string a;    // as the file holds it; empty where A has no such value
  std::string b;
};

// Pieces of the comparison for pages that set two designs against each
// other (an optimisation's best against its base): the figures of A and B
// side by side with their differences, and why the fuel differs, split into
// road load, driveline, engine efficiency and idling for each cycle.
std::string figuresSideBySide(const ReportVehicle& a, const ReportVehicle& b);
std::string fuelDifferenceBreakdown(const ReportVehicle& a, const ReportVehicle& b);
// The same from the two vehicles' audits alone.
std::string fuelDifferenceBreakdown(const CycleAudits& a, const CycleAudits& b);

// Several variants against one base, for choosing among them: a table per
// cycle, a row per variant and a column per part of the breakdown above,
// each part in litres and in % of the base's fuel, the same texts as the
// breakdown of that variant against the base. A part that is exactly nothing
// for every variant on both cycles is left out, and named.
struct BreakdownVariant {
  std::string label;  // HTML
  CycleAudits audits;
};
std::string fuelDifferenceByVariant(const CycleAudits& base,
                                    const std::vector<BreakdownVariant>& variants);

// The page opens with what differs: every input value in `differences`, then
// every input file whose content is not the same (by SHA-256), then the
// figures.
std::string htmlComparison(const ReportVehicle& a, const ReportVehicle& b,
                           const std::vector<InputDifference>& differences,
                           const ReportOptions& options = {});

}  // namespace analysis
}  // namespace hdfe
