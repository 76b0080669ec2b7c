/*
 * Renders each own route of an evaluated vehicle three ways: as console lines, as a JSON array and
 * as an HTML table with its note. All three walk evaluation.routes and take the route's file and
 * description from routeTables at the same index, so routeTables must hold a table for every
 * route. A complete route gets its figure set from the vehicle's CO2 factor and then one value per
 * column of routeFigureColumns, in that order. A route that is not complete gets its stop line
 * instead of figures.
 */
#include "analysis/route_views.h"

#include "base/fields.h"
#include "base/shift_jis.h"
#include "eval/figure_table.h"
#include "page/svg_plot.h"

namespace hdfe {
inline namespace analysis {
namespace {

// Drops leading blanks only, which is the padding of a fixed-width field; a field of nothing but
// blanks, or an empty one, comes back unchanged.
std::string trimmed(const std::string& field) {
  const std::size_t first = field.find_first_not_of(' ');
  return first == std::string::npos ? field : field.substr(first);
}

}  // namespace

std::string routeFigureText(const RouteFigureColumn& column, double value) {
  // Width 0 marks a count, and the cast truncates toward zero, so 12.7 prints as 12. A value too
  // wide for its field stays as asterisks, which trimming leaves alone.
  if (column.width == 0) return std::to_string(static_cast<long long>(value));
  return trimmed(formatF(value, column.width, column.decimals));
}

std::string routeStopLine(const RouteEvaluation& route) {
  // Dereferences stop, so callers pass only routes that are not complete.
  return describeStop(*route.stop, "route " + route.name);
}

std::string routesConsoleLines(const EvaluatedVehicle& v) {
  std::string text;
  for (std::size_t k = 0; k < v.evaluation.routes.size(); ++k) {
    const RouteEvaluation& route = v.evaluation.routes[k];
    text += "  route " + route.name + " (" + messageToUtf8(v.routeTables[k]->file) + "): ";
    if (!route.complete()) {
      text += "stops: " + routeStopLine(route) + "\n";
      continue;
    }
    const RouteFigureSet set = routeFigureSetOf(route, v.figures.co2Factor);
    std::string parts;
    for (const RouteFigureColumn& column : routeFigureColumns()) {
      // A count reads "12 s behind the target": its meaning after "seconds".
      const std::string meaning(column.meaning);
      // substr(7) keeps the blank after "seconds", so meaning "seconds behind the target" with
      // unit "s" yields the unit text "s behind the target".
      const std::string unit = column.unit == "s" && meaning.starts_with("seconds ")
                                   ? "s" + meaning.substr(7)
                                   : std::string(column.unit);
      parts += (parts.empty() ? "" : ", ") +
               routeFigureText(column, routeFigureValue(column, set)) + " " + unit;
    }
    text += parts + "\n";
  }
  // The disclaimer follows the last route once, and only when there is at least one route.
  if (!v.evaluation.routes.empty()) {
    text += "  (own routes: not certification figures; gear schedules made by the rule)\n";
  }
  return text;
}

nlohmann::ordered_json routesJson(const EvaluatedVehicle& v) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (std::size_t k = 0; k < v.evaluation.routes.size(); ++k) {
    const RouteEvaluation& route = v.evaluation.routes[k];
    // stop starts as null and figures as an empty object; a route that is not complete replaces
    // stop with its line and keeps the empty figures.
    nlohmann::ordered_json entry = {{"name", route.name},
                                    {"file", messageToUtf8(v.routeTables[k]->file)},
                                    {"certification", false},
                                    {"description", describeRoute(*v.routeTables[k])},
                                    {"stop", nullptr}};
    nlohmann::ordered_json figures = nlohmann::ordered_json::object();
    if (route.complete()) {
      const RouteFigureSet set = routeFigureSetOf(route, v.figures.co2Factor);
      for (const RouteFigureColumn& column : routeFigureColumns()) {
        const double value = routeFigureValue(column, set);
        // Each figure keeps the raw value beside its printed text; column names the route's column
        // as the route name followed by the column's suffix.
        figures[std::string(column.jsonKey)] = {
            {"value", value},
            {"text", routeFigureText(column, value)},
            {"unit", column.unit},
            {"column", route.name + std::string(column.suffix)}};
      }
    } else {
      entry["stop"] = routeStopLine(route);
    }
    entry["figures"] = std::move(figures);
    list.push_back(std::move(entry));
  }
  return list;
}

std::string routesSection(const EvaluatedVehicle& v) {
  // Without routes the page gets no heading, table or note at all.
  if (v.evaluation.routes.empty()) return {};
  std::string t =
      "<h3>Own routes</h3><table class=\"figures routes\"><tr><th class=\"l\">route</th>";
  for (const RouteFigureColumn& column : routeFigureColumns()) {
    t +=
        "<th>" + escapeXml(std::string(column.meaning)) + ", " + std::string(column.unit) + "</th>";
  }
  t += "</tr>";
  for (std::size_t k = 0; k < v.evaluation.routes.size(); ++k) {
    const RouteEvaluation& route = v.evaluation.routes[k];
    t += "<tr><td class=\"l\"><b>" + escapeXml(route.name) + "</b><br><code>" +
         escapeXml(messageToUtf8(v.routeTables[k]->file)) + "</code></td>";
    if (!route.complete()) {
      // A route that is not complete gets one cell spanning every figure column, so each row has
      // the same width as the header.
      t += "<td class=\"l\" colspan=\"" + std::to_string(routeFigureColumns().size()) +
           "\">stops: " + escapeXml(routeStopLine(route)) + "</td></tr>";
      continue;
    }
    const RouteFigureSet set = routeFigureSetOf(route, v.figures.co2Factor);
    for (const RouteFigureColumn& column : routeFigureColumns()) {
      t += "<td>" + routeFigureText(column, routeFigureValue(column, set)) + "</td>";
    }
    t += "</tr>";
  }
  t += "</table><p class=\"note\"><b>Not certification figures.</b> Each route is simulated "
       "with the evaluation's own solver, fuel rates and trace check, its gear schedule made by "
       "the gear-schedule rule, idle stop as on URBAN; ";
  // The note lists the description of each route table, joined by semicolons and closed with a
  // period.
  for (std::size_t k = 0; k < v.routeTables.size(); ++k) {
    t += (k > 0 ? "; " : "") + escapeXml(describeRoute(*v.routeTables[k]));
  }
  return t + ".</p>";
}

}  // namespace analysis
}  // namespace hdfe
