#pragma once
// Own routes as the report shows them: console lines, the JSON entry and the
// page's table, each figure from the route figure table. None of them is a
// certification figure, and each says so.

#include <nlohmann/json.hpp>
#include <string>

#include "analysis/evaluated.h"
#include "eval/figure_table.h"

namespace hdfe {
inline namespace analysis {

// A route figure as printed: counts as whole numbers, the others in the
// field of the built-in cycles' figures of their quantity, without padding.
std::string routeFigureText(const RouteFigureColumn& column, double value);

// Why the route stopped, in one line ("route NAME second 812: ...").
std::string routeStopLine(const RouteEvaluation& route);

// One line per route ("  route NAME: ..."), empty without routes.
std::string routesConsoleLines(const EvaluatedVehicle& vehicle);

// An array with one object per route: name, file, certification (false),
// the route's description, its stop (null or one line) and its figures
// (value, text, unit, column) under the route figure table's keys.
nlohmann::ordered_json routesJson(const EvaluatedVehicle& vehicle);

// The page's section of the routes; empty without routes.
std::string routesSection(const EvaluatedVehicle& vehicle);

}  // namespace analysis
}  // namespace hdfe
