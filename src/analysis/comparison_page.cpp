/*
 * Produces the HTML of the A-versus-B comparison page and the pieces that other pages reuse.
 * htmlComparison adds sections to a Page in a fixed order: the input differences, the figures, own
 * routes and plots, the fuel breakdown, each vehicle's own tables, then messages and inputs. The
 * breakdown applies attributeFuel per cycle, urban then highway, to both vehicles' audits.
 * kBreakdownParts names each row by a member pointer, so one loop renders every part.
 * fuelDifferenceByVariant reuses the same per-cycle breakdown for many variants against one base,
 * and the exported functions at the end only forward into comparison_page.
 */
#include "analysis/comparison_page.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "analysis/attribution.h"
#include "analysis/route_views.h"
#include "analysis/vehicle_page.h"
#include "base/shift_jis.h"
#include "eval/figure_table.h"
#include "page/frame.h"
#include "page/svg_plot.h"
#include "page/table.h"
#include "services/version.h"

namespace hdfe {
inline namespace analysis {

namespace comparison_page {

using namespace vehicle_page;

// Returns two cells: B − A with its sign, and that change relative to A in percent. A zero or
// non-finite A gives two empty cells, because no percentage exists. For a = 10 and b = 9.5, d is
// −0.5 and the percent is 5 with a minus sign. The minus is the typographic sign, not ASCII.
std::string difference(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b) || a == 0.0) return cell("") + cell("");
  const double d = b - a;
  return cell((d >= 0 ? "+" : "−") + fixed(std::abs(d), 4)) +
         cell((d >= 0 ? "+" : "−") + fixed(std::abs(d / a * 100.0), 2) + " %");
}

// What differs, before any figure: the input values, then the files by content.
std::string differencesSection(const ReportVehicle& a, const ReportVehicle& b,
                               const std::vector<InputDifference>& differences) {
  std::string html;
  if (differences.empty()) {
    html += "<p class=\"ok\">Every input value is the same for A and B.</p>";
  } else {
    html += "<table class=\"differences\"><tr>" + head("input value (study key)", true) +
            headOf(0, "A", true) + headOf(1, "B", true) + "</tr>";
    for (const InputDifference& d : differences) {
      html += "<tr>" + cell("<code>" + escapeXml(d.key) + "</code>", true) +
              cellOf(0, d.a.empty() ? "–" : escapeXml(shiftJisToUtf8(d.a)), true) +
              cellOf(1, d.b.empty() ? "–" : escapeXml(shiftJisToUtf8(d.b)), true) + "</tr>";
    }
    html += "</table>";
  }
  const std::vector<InputFile>& fa = a.analysis.vehicle.inputs;
  const std::vector<InputFile>& fb = b.analysis.vehicle.inputs;
  std::string rows;
  std::size_t same = 0;
  // Files are paired by position, so both lists must hold their roles in the same order. Pairs
  // beyond the shorter list are neither shown nor counted as the same, while the note's total is
  // A's count.
  for (std::size_t k = 0; k < fa.size() && k < fb.size(); ++k) {
    if (fa[k].sha256 == fb[k].sha256) {
      ++same;
      continue;
    }
    // Only the first 12 characters of each hash are shown.
    rows += "<tr>" + cell(escapeXml(fa[k].role) + " file", true) +
            cellOf(0, "<code>" + escapeXml(fa[k].shownName) + "</code>", true) +
            cellOf(1, "<code>" + escapeXml(fb[k].shownName) + "</code>", true) +
            cellOf(0, "<code>" + fa[k].sha256.substr(0, 12) + "…</code>", true) +
            cellOf(1, "<code>" + fb[k].sha256.substr(0, 12) + "…</code>", true) + "</tr>";
  }
  if (!rows.empty()) {
    html += "<table class=\"file-differences\"><tr>" +
            head("input file whose content differs", true) + headOf(0, "A", true) +
            headOf(1, "B", true) + headOf(0, "SHA-256 A", true) + headOf(1, "SHA-256 B", true) +
            "</tr>" + rows + "</table>";
  }
  html += "<p class=\"note\">" + std::to_string(same) + " of " + std::to_string(fa.size()) +
          " input files have the same content (SHA-256) in A and B. Values are compared as the "
          "files hold them, by the keys of <code>hdfe-study</code>; the files in full under "
          "Inputs.</p>";
  return html;
}

// Seconds of a count for one vehicle, marked where it fell behind or lacked
// torque: its figure is no like-for-like one.
std::string countCell(std::size_t vehicle, double seconds) {
  // The count is truncated to whole seconds for display. Any positive count is marked.
  return seconds > 0
             ? cellOf(vehicle, "<span class=\"finding\">" +
                                   std::to_string(static_cast<std::int64_t>(seconds)) + " ⚠</span>")
             : cellOf(vehicle, "0");
}

// Every figure of the figure table for A and B: the fuel economy figures
// with their difference, then the average speeds.
std::string comparisonFigures(const ReportVehicle& a, const ReportVehicle& b) {
  const FigureSet& fa = a.analysis.vehicle.figures;
  const FigureSet& fb = b.analysis.vehicle.figures;
  std::string t = "<table class=\"figures\"><tr>" + head("km/l", true) + headOf(0, "A") +
                  headOf(1, "B") + head("B − A") + head("B − A, %") + "</tr>";
  std::string speeds;
  // One pass over the columns. Fuel rows go straight into t, while behind-target counts and
  // average speeds collect in speeds and are appended last, so they close the table. A column that
  // matches no branch is not shown.
  for (const FigureColumn& column : figureColumns()) {
    const double x = figureValue(column, fa);
    const double y = figureValue(column, fb);
    const std::string values = cellOf(0, printed(x, column.width, column.decimals)) +
                               cellOf(1, printed(y, column.width, column.decimals));
    if (column.quantity == Quantity::BehindTarget) {
      speeds += "<tr>" + cell(std::string(column.meaning) + ", s", true) + countCell(0, x) +
                countCell(1, y) + cell("") + cell("") + "</tr>";
    } else if (column.quantity == Quantity::AverageSpeed) {
      speeds += "<tr>" + cell(std::string(column.meaning) + ", km/h", true) + values + cell("") +
                cell("") + "</tr>";
    } else if (column.unit == "km/l" || column.quantity == Quantity::LitresPer100km ||
               column.quantity == Quantity::Co2PerKm) {
      const std::string name = column.unit == "km/l"
                                   ? std::string(column.meaning)
                                   : std::string(column.meaning) + ", " + std::string(column.unit);
      t += "<tr>" + cell(column.span == Span::Average ? "<b>" + name + "</b>" : name, true) +
           values + difference(x, y) + "</tr>";
    }
  }
  return t + speeds + "</table>";
}

// Each own route's figures for A and B, as the built-in cycles' above: the
// fuel figures with their difference, the counts marked. Both vehicles
// drove the same routes in the same order; a route that stopped for either
// shows why instead of figures.
std::string routesSideBySide(const ReportVehicle& a, const ReportVehicle& b) {
  const EvaluatedVehicle& va = a.analysis.vehicle;
  const EvaluatedVehicle& vb = b.analysis.vehicle;
  // Routes are paired by index, so no section is produced when A has none or the counts differ.
  if (va.evaluation.routes.empty() || va.evaluation.routes.size() != vb.evaluation.routes.size())
    return {};
  std::string t = "<h3>Own routes side by side</h3>";
  for (std::size_t r = 0; r < va.evaluation.routes.size(); ++r) {
    const RouteEvaluation& ra = va.evaluation.routes[r];
    const RouteEvaluation& rb = vb.evaluation.routes[r];
    t += "<table class=\"figures routes\"><tr>" +
         head("route <b>" + escapeXml(ra.name) + "</b>", true) + headOf(0, "A") + headOf(1, "B") +
         head("B − A") + head("B − A, %") + "</tr>";
    // If either side stopped, both rows give their status instead of figures, and the loop moves
    // to the next route.
    if (!ra.complete() || !rb.complete()) {
      for (std::size_t k = 0; k < 2; ++k) {
        const RouteEvaluation& route = k == 0 ? ra : rb;
        t += "<tr>" + cell(k == 0 ? "A" : "B", true) + "<td class=\"l\" colspan=\"4\">" +
             (route.complete() ? std::string("runs through")
                               : "stops: " + escapeXml(routeStopLine(route))) +
             "</td></tr>";
      }
      t += "</table>";
      continue;
    }
    // Each side uses its own CO2 factor.
    const RouteFigureSet fa = routeFigureSetOf(ra, va.figures.co2Factor);
    const RouteFigureSet fb = routeFigureSetOf(rb, vb.figures.co2Factor);
    for (const RouteFigureColumn& column : routeFigureColumns()) {
      const double x = routeFigureValue(column, fa);
      const double y = routeFigureValue(column, fb);
      const std::string name = std::string(column.meaning) + ", " + std::string(column.unit);
      t += "<tr>" + cell(name, true);
      if (isCount(column.quantity)) {
        t += countCell(0, x) + countCell(1, y) + cell("") + cell("");
      } else {
        t += cellOf(0, routeFigureText(column, x)) + cellOf(1, routeFigureText(column, y)) +
             (column.quantity == Quantity::AverageSpeed ? cell("") + cell("") : difference(x, y));
      }
      t += "</tr>";
    }
    t += "</table>";
  }
  t += "<p class=\"note\"><b>Not certification figures.</b> ";
  // The note describes A's route tables, joined by semicolons.
  for (std::size_t k = 0; k < va.routeTables.size(); ++k) {
    t += (k > 0 ? "; " : "") + escapeXml(describeRoute(*va.routeTables[k]));
  }
  return t + ".</p>";
}

// The parts of the fuel difference in the order of the breakdown, the total
// last.
struct BreakdownPart {
  const char* name;
  // A pointer to a member lets one loop read any part of a FuelAttribution.
  double FuelAttribution::*member;
};

// This order is the row order of the breakdown table and the column order of the variant tables.
constexpr BreakdownPart kBreakdownParts[] = {
    {"air drag", &FuelAttribution::air},
    {"rolling resistance", &FuelAttribution::rolling},
    {"gradient", &FuelAttribution::gradient},
    {"acceleration and braking", &FuelAttribution::acceleration},
    {"driveline and clutch slip", &FuelAttribution::driveline},
    {"engine efficiency", &FuelAttribution::engineEfficiency},
    {"idling, engine braking and idle stop", &FuelAttribution::idling},
    {"balance residual", &FuelAttribution::residual},
    {"total difference of fuel used", &FuelAttribution::total},
};

// A part of the difference in litres with its sign, and in % of A's fuel
// over the cycle (empty when A used none). No sign on a value that shows as
// zero.
struct BreakdownText {
  std::string litres;
  std::string percent;
};

BreakdownText breakdownText(double litres, double fuelOfA) {
  const std::string digits = fixed(std::abs(litres), 3);
  // The sign is dropped when the rounded digits are all zero, so −0.0004 prints as 0.000 rather
  // than −0.000. The percent carries the same sign.
  const std::string sign = digits == "0.000" ? "" : (litres > 0 ? "+" : "−");
  return {sign + digits,
          fuelOfA > 0 ? sign + fixed(std::abs(litres / fuelOfA * 100.0), 2) + " %" : ""};
}

struct CycleBreakdown {
  std::string_view name;
  FuelAttribution parts;
  double fuelOfA = 0.0;
};

// Urban comes first and highway second; fuelDifferenceByVariant relies on this order when it reads
// rows[k][c]. fuelOfA is A's fuel on that cycle, the base for the percentages.
std::vector<CycleBreakdown> cycleBreakdowns(const CycleAudits& a, const CycleAudits& b) {
  return {{cycleName(CycleId::Urban), attributeFuel(a.urban, b.urban), a.urban.fuel},
          {cycleName(CycleId::Highway), attributeFuel(a.highway, b.highway), a.highway.fuel}};
}

std::string attributionTable(const CycleAudits& a, const CycleAudits& b) {
  const std::vector<CycleBreakdown> cycles = cycleBreakdowns(a, b);
  std::string t = "<table class=\"attribution\"><tr>" + head("fuel B − A, litres", true);
  for (const CycleBreakdown& c : cycles) {
    t += head(std::string(c.name)) + head(std::string(c.name) + ", % of A");
  }
  t += "</tr>";
  for (const BreakdownPart& part : kBreakdownParts) {
    // The total row is found by its member pointer and shown in bold.
    const bool total = part.member == &FuelAttribution::total;
    t += "<tr>" + cell(total ? "<b>" + std::string(part.name) + "</b>" : part.name, true);
    for (const CycleBreakdown& c : cycles) {
      const BreakdownText text = breakdownText(c.parts.*part.member, c.fuelOfA);
      t += cell(text.litres) + cell(text.percent);
    }
    t += "</tr>";
  }
  t +=
      "</table><p class=\"note\">Positive: B uses more fuel than A for that reason. The road-load, "
      "driveline and residual rows are B's extra work at the engine converted at the two "
      "vehicles' mean litres per kWh while driving; the engine-efficiency row is the change of "
      "litres per kWh applied to their mean work; the rows add up to the total.</p>";
  return t;
}

std::string attributionTable(const ReportVehicle& a, const ReportVehicle& b) {
  return attributionTable(a.analysis.audits(), b.analysis.audits());
}

}  // namespace comparison_page

std::string htmlComparison(const ReportVehicle& a, const ReportVehicle& b,
                           const std::vector<InputDifference>& differences,
                           const ReportOptions& options) {
  using namespace comparison_page;
  // routeSpeedPlots and cycleSections are given the page itself, so its vehicles and options are
  // set before anything is added.
  Page page;
  page.options = options;
  page.vehicles = {&a, &b};
  page.add(reportPageStart(title(a) + " vs " + title(b) + " — fuel economy comparison"));
  page.add("<h1>Comparison: " + tag(0) + " " + escapeXml(title(a)) + " · " + tag(1) + " " +
           escapeXml(title(b)) + "</h1>");
  page.add("<p class=\"note\">" + tag(0) + " <code>" + escapeXml(messageToUtf8(a.label)) +
           "</code> · " + tag(1) + " <code>" + escapeXml(messageToUtf8(b.label)) +
           "</code> · hdfe-report, " + kVersionText + "</p>");
  page.add("<h2>What differs</h2>");
  page.add(differencesSection(a, b, differences));
  page.add("<h2>1. Figures side by side</h2>");
  page.add(comparisonFigures(a, b));
  page.add(routesSideBySide(a, b));
  page.add(routeSpeedPlots(page));
  page.add("<h3>Why the fuel differs</h3>");
  page.add(attributionTable(a, b));
  page.add("<h3>" + tag(0) + " Vehicle A</h3>");
  page.add(figuresTable(a));
  page.add(summaryTables(a));
  page.add("<h3>" + tag(1) + " Vehicle B</h3>");
  page.add(figuresTable(b));
  page.add(summaryTables(b));
  cycleSections(page);
  page.add("<h2>7. Warnings and stops</h2><h3>A</h3>");
  page.add(messagesSection(a));
  page.add("<h3>B</h3>");
  page.add(messagesSection(b));
  page.add("<h2>Inputs</h2><h3>A</h3>");
  page.add(inputsTable(a));
  page.add("<h3>B</h3>");
  page.add(inputsTable(b));
  page.add(reportPageEnd());
  return page.html;
}

std::string figuresSideBySide(const ReportVehicle& a, const ReportVehicle& b) {
  using namespace comparison_page;
  return comparisonFigures(a, b);
}

std::string fuelDifferenceBreakdown(const ReportVehicle& a, const ReportVehicle& b) {
  using namespace comparison_page;
  return attributionTable(a, b);
}

std::string fuelDifferenceBreakdown(const CycleAudits& a, const CycleAudits& b) {
  using namespace comparison_page;
  return attributionTable(a, b);
}

std::string fuelDifferenceByVariant(const CycleAudits& base,
                                    const std::vector<BreakdownVariant>& variants) {
  using namespace comparison_page;
  std::vector<std::vector<CycleBreakdown>> rows;
  // There is one urban and highway pair per variant, in the order of variants.
  for (const BreakdownVariant& v : variants) rows.push_back(cycleBreakdowns(base, v.audits));
  // A part that is exactly nothing for every variant on both cycles (the
  // road load of variants that drive the very speeds of the base) is left
  // out and named below the tables; the total is always shown.
  std::vector<const BreakdownPart*> shownParts;
  std::vector<std::string> leftOut;
  for (const BreakdownPart& part : kBreakdownParts) {
    // The total starts as differing so it is always kept. Any other part is kept when a single
    // variant on either cycle has a value other than zero, compared exactly rather than after
    // rounding.
    bool differs = part.member == &FuelAttribution::total;
    for (const auto& cycles : rows) {
      for (const CycleBreakdown& b : cycles) differs = differs || b.parts.*part.member != 0.0;
    }
    if (differs) {
      shownParts.push_back(&part);
    } else {
      leftOut.emplace_back(part.name);
    }
  }
  std::string html;
  // c = 0 is urban and c = 1 is highway, matching the order of cycleBreakdowns.
  for (std::size_t c = 0; c < 2; ++c) {
    const std::string cycle(c == 0 ? cycleName(CycleId::Urban) : cycleName(CycleId::Highway));
    html += "<table class=\"attribution-variants\" data-cycle=\"" + cycle + "\"><tr>" +
            head(cycle + ": fuel against the base, litres and % of the base's", true);
    for (const BreakdownPart* part : shownParts) {
      html += head(part->member == &FuelAttribution::total ? "<b>total</b>" : part->name);
    }
    html += "</tr>";
    for (std::size_t k = 0; k < variants.size(); ++k) {
      const CycleBreakdown& b = rows[k][c];
      html += "<tr>" + cell(variants[k].label, true);
      for (const BreakdownPart* part : shownParts) {
        const BreakdownText text = breakdownText(b.parts.*part->member, b.fuelOfA);
        const bool total = part->member == &FuelAttribution::total;
        html += cell((total ? "<b>" + text.litres + "</b>" : text.litres) +
                     "<br><span class=\"share\">" + text.percent + "</span>");
      }
      html += "</tr>";
    }
    html += "</table>";
  }
  if (!leftOut.empty()) {
    std::string parts;
    for (std::size_t k = 0; k < leftOut.size(); ++k) {
      // One name stands alone, two are joined by " and ", and three read "a, b and c".
      parts += (k == 0 ? "" : k + 1 == leftOut.size() ? " and " : ", ") + leftOut[k];
    }
    html += "<p class=\"note\">No variant differs from the base in " + parts +
            " on either cycle: left out.</p>";
  }
  return html;
}

}  // namespace analysis
}  // namespace hdfe
