/*
 * Builds a Markdown table of the built-in vehicle categories, with one row for each entry of
 * kCategories in table order. Most columns come straight from the row and are formatted by
 * compact. The gross and test weights come from a vehicle that derivedBody builds by running
 * SETVEHICLE on the code, with fixed engine speeds, tire radius and zero factors. A code starting
 * with 'T' is listed as a truck with a crew count; any other code is listed as a bus with riders.
 */
#include "check/categories.h"

#include <sstream>

#include "base/fields.h"
#include "input/category_table.h"
#include "input/readers.h"
#include "input/records.h"

namespace hdfe::check {
namespace {

// Up to `decimals` decimals, without trailing zeros: 2.49, 3.266, 5647.5.
std::string compact(double value, int decimals) {
  std::string result = formatFixed(value, decimals);
  // Zeros are stripped only when a point is present, so a result with no point, such as "1000",
  // stays whole. "1000.0" loses its zero and then its point, giving "1000".
  if (result.find('.') != std::string::npos) {
    while (result.back() == '0') result.pop_back();
    if (result.back() == '.') result.pop_back();
  }
  return result;
}

// The vehicle as the evaluation derives it from the code alone, by the
// category routine itself (no gears, shift factors 0).
VehicleSpec derivedBody(std::string_view code) {
  RunSettings settings;
  settings.Category = std::string(code);
  VehicleSpec vehicle;
  vehicle.TireRadius = 0.5;
  EngineSpec engine;
  engine.Nidle = 600.0;
  engine.Nrate = 2000.0;
  engine.Nex = 2200.0;
  GearboxSpec gearbox;
  std::istringstream factors("0\n0\n0\n");
  SETVEHICLE(factors, "factors", settings, vehicle, engine, gearbox);
  return vehicle;
}

}  // namespace

std::string categoryTableMarkdown() {
  std::string table =
      "| code | type | curb weight (kg) | payload (kg) | crew / riding capacity | gross weight "
      "(kg) | test weight (kg) | height (m) | width (m) | HIGHWAY share of the AVERAGE | load "
      "factor | rotating inertia |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const CategoryRow& row : kCategories) {
    const bool truck = row.code.front() == 'T';
    const VehicleSpec body = derivedBody(row.code);
    table += "| " + std::string(row.code) + " | " + (truck ? "truck" : "bus") + " | " +
             compact(row.Wcurb, 1) + " | " + compact(row.Wpayload, 1) + " | " +
             std::to_string(row.Crew) + (truck ? " crew" : " riders") + " | " +
             compact(body.GVW, 1) + " | " + compact(body.Wtest, 1) + " | " +
             compact(row.Height, 3) + " | " + compact(row.Width, 3) + " | " +
             compact(row.HighwayRatio, 3) + " | " + compact(row.LoadFactor, 3) + " | " +
             compact(row.Inertia, 3) + " |\n";
  }
  return table;
}

}  // namespace hdfe::check
