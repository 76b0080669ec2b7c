#pragma once
// The options every tool that reports figures shares, worded once.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "base/fields.h"
#include "eval/figure_table.h"

namespace hdfe::tools {

// The grams of CO2 a litre of the fuel gives, for the *_co2_g_per_km
// figures: diesel's by default (eval/figure_table.h says where it is from).
inline CLI::Option* addCo2FactorOption(CLI::App& app, double& gramsPerLitre) {
  return app
      .add_option("--co2-factor", gramsPerLitre,
                  "grams of CO2 a litre of fuel gives, for the CO2 figures in g/km (default " +
                      hdfe::formatShortest(hdfe::kDieselCo2GramsPerLitre) + ", diesel)")
      ->type_name("G_PER_L")
      ->check(CLI::Range(1.0, 10000.0));
}

// Own routes beside the built-in cycles: each file's figures under its stem.
inline CLI::Option* addCycleOption(CLI::App& app, std::vector<std::string>& files) {
  return app
      .add_option("--cycle", files,
                  "also evaluate an own route (CSV: second, speed_km_per_h and grade_pct or "
                  "altitude_m, one row a second), its figures under the file's stem, with gear "
                  "schedules made by the rule; repeatable")
      ->type_name("ROUTE.csv")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

}  // namespace hdfe::tools
