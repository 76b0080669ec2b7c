/*
 * Builds the line-up's HTML page and JSON document and computes the category figures both of them
 * use. lineupCategories groups vehicle indices by category in order of first appearance and sums
 * their shipments. With shipments, it also takes each category's harmonic mean of AVERAGE through
 * meanOf and weightedHarmonicMean; a margin subtracts the target matched by category name.
 * lineupPull rebuilds the categories and recomputes one mean with the vehicle left out. Nothing is
 * cached: the page and the JSON recompute these for every row. Figures come from a copy of each
 * analysis's figure set, with the line-up's CO2 factor put in.
 */
#include "analysis/lineup.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "analysis/html_report.h"
#include "base/fields.h"
#include "eval/figure_table.h"
#include "page/frame.h"
#include "page/palette.h"
#include "page/svg_plot.h"
#include "page/table.h"
#include "services/version.h"

namespace hdfe {
inline namespace analysis {
// The page's pieces, apart from those of the other pages (the folder
// compiles as one unit).
namespace lineup_page {

using nlohmann::ordered_json;

// The figures the line-up shows, from the figure table.
struct ShownFigure {
  Span span;
  Quantity quantity;
  const char* head;  // the table's short column head
};
// Column order for the table and chart order for the plots. findFigure's result is dereferenced
// unchecked, so every span and quantity pair here must be one it finds.
constexpr ShownFigure kShown[] = {
    {Span::Average, Quantity::WithKf, "AVERAGE km/l"},
    {Span::Urban, Quantity::FuelEconomy, "URBAN km/l"},
    {Span::MidTown, Quantity::FuelEconomy, "MID-TOWN km/l"},
    {Span::Highway, Quantity::FuelEconomy, "HIGHWAY km/l"},
    {Span::Average, Quantity::LitresPer100km, "AVERAGE l/100 km"},
    {Span::Average, Quantity::Co2PerKm, "AVERAGE CO2 g/km"},
    {Span::Urban, Quantity::BehindTarget, "URBAN s behind"},
    {Span::Highway, Quantity::BehindTarget, "HIGHWAY s behind"},
};

// name is the JSON key, head the table column; value points at the DrivetrainLimits member to
// read; decimals applies only to the table, as the JSON gets the full double.
struct ShownLimit {
  const char* name;
  const char* head;
  double DrivetrainLimits::*value;
  int decimals;
};
constexpr ShownLimit kLimits[] = {
    {"gradeability_pct", "gradeability %", &DrivetrainLimits::gradeability, 1},
    {"grade_at_80_pct", "grade at 80 km/h %", &DrivetrainLimits::gradeAt80, 2},
    {"top_speed_km_per_h", "top speed km/h", &DrivetrainLimits::topSpeed, 1},
};

// Drops leading spaces only, e.g. "  12.30" becomes "12.30"; a string of nothing but spaces comes
// back unchanged.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? text : text.substr(first);
}

// Count quantities print as integers, the cast truncating toward zero; other figures are formatted
// at the column's width and decimals, then stripped of padding.
std::string printed(const FigureColumn& column, double value) {
  if (isCount(column.quantity)) return std::to_string(static_cast<long long>(value));
  return trimmed(formatF(value, column.width, column.decimals));
}

// A plus sign only for strictly positive values, so zero gets none.
std::string signedFixed(double value, int decimals) {
  return (value > 0.0 ? "+" : "") + formatFixed(value, decimals);
}

// Works on a copy, so the analysis keeps its own CO2 factor; empty for a vehicle without an
// analysis.
std::optional<double> figureOf(const LineupVehicle& v, const FigureColumn& column,
                               double co2Factor) {
  if (!v.analysis) return std::nullopt;
  FigureSet figures = v.analysis->vehicle.figures;
  figures.co2Factor = co2Factor;
  return figureValue(column, figures);
}

// Exact string match; with duplicate categories only the first target counts.
std::optional<double> targetOf(const Lineup& lineup, const std::string& category) {
  for (const LineupTarget& t : lineup.targets) {
    if (t.category == category) return t.kmPerL;
  }
  return std::nullopt;
}

// The mean of a category's vehicles, one of them left out (or none).
std::optional<double> meanOf(const Lineup& lineup, const LineupCategory& c,
                             std::optional<std::size_t> without) {
  std::vector<double> x;
  std::vector<double> n;
  for (const std::size_t k : c.vehicles) {
    if (without && k == *without) continue;
    const LineupVehicle& v = lineup.vehicles[k];
    const std::optional<double> average = lineupAverage(v);
    if (!average || !v.shipments) return std::nullopt;
    x.push_back(*average);
    n.push_back(*v.shipments);
  }
  return weightedHarmonicMean(x, n);
}

// Missing values show as an en dash; sign is set for margins and pulls.
std::string optionalCell(const std::optional<double>& value, int decimals, bool sign = false) {
  if (!value) return cell("–");
  return cell(sign ? signedFixed(*value, decimals) : formatFixed(*value, decimals));
}

std::string vehicleLabel(const LineupVehicle& v) {
  return "<b>" + escapeXml(v.name) + "</b><br><code>" + escapeXml(v.spec) + "</code>";
}

// The header's conditional columns and each row's must test the same flags, or cells shift under
// the wrong heads. data-vehicle holds the zero-based index; the shown # is one-based.
std::string figuresTable(const Lineup& lineup) {
  std::string t = "<div style=\"overflow-x:auto\"><table class=\"figures lineup\"><tr>" +
                  head("#") + head("vehicle", true) + head("category");
  if (lineup.withShipments) t += head("shipments");
  for (const ShownFigure& f : kShown) {
    t += head(f.head);
  }
  for (const ShownLimit& limit : kLimits) t += head(limit.head);
  if (!lineup.targets.empty()) t += head("target km/l") + head("margin km/l");
  if (lineup.withShipments && !lineup.targets.empty()) t += head("pulls its category down by km/l");
  t += "</tr>";
  for (std::size_t k = 0; k < lineup.vehicles.size(); ++k) {
    const LineupVehicle& v = lineup.vehicles[k];
    t += "<tr data-vehicle=\"" + std::to_string(k) + "\">" + cell(std::to_string(k + 1)) +
         cell(vehicleLabel(v), true) + cell(escapeXml(v.category));
    if (lineup.withShipments) t += optionalCell(v.shipments, 0);
    // A stopped vehicle gets one cell spanning all shown figures with its stop text. Its limits
    // are still printed, since they exist once it loaded.
    if (!v.analysis) {
      t += "<td class=\"l stop\" colspan=\"" + std::to_string(std::size(kShown)) +
           "\">stops: " + escapeXml(v.stop) + "</td>";
    } else {
      for (const ShownFigure& f : kShown) {
        const FigureColumn& column = *findFigure(f.span, f.quantity);
        // figureOf cannot be empty here, because this branch has an analysis.
        t += cell(printed(column, *figureOf(v, column, lineup.co2Factor)));
      }
    }
    for (const ShownLimit& limit : kLimits) {
      t += v.limits ? cell(formatFixed((*v.limits).*limit.value, limit.decimals)) : cell("–");
    }
    if (!lineup.targets.empty()) {
      t += optionalCell(targetOf(lineup, v.category), 4) +
           optionalCell(lineupMargin(lineup, v), 4, true);
    }
    if (lineup.withShipments && !lineup.targets.empty()) {
      // lineupPull rebuilds every category for each row, so this column costs work quadratic in
      // the vehicle count.
      t += optionalCell(lineupPull(lineup, k), 4, true);
    }
    t += "</tr>";
  }
  return t + "</table></div>";
}

// All six columns are always present. Without shipments the mean and margin cells show en dashes;
// without targets, the target and margin cells do.
std::string categoriesTable(const Lineup& lineup) {
  std::string t = "<table class=\"figures categories\"><tr>" + head("category", true) +
                  head("vehicles") + head("shipments") +
                  head("shipment-weighted harmonic mean of AVERAGE, km/l") + head("target, km/l") +
                  head("margin, km/l") + "</tr>";
  for (const LineupCategory& c : lineupCategories(lineup)) {
    t += "<tr>" + cell("<b>" + escapeXml(c.category) + "</b>", true) +
         cell(std::to_string(c.vehicles.size())) + cell(formatShortest(c.shipments)) +
         optionalCell(c.weightedHarmonicMean, 4) + optionalCell(c.target, 4) +
         optionalCell(c.margin, 4, true) + "</tr>";
  }
  return t + "</table>";
}

// Labels repeat the table's one-based # plus the category, tying each bar to its table row.
std::string figureCharts(const Lineup& lineup) {
  std::string html;
  for (const ShownFigure& f : kShown) {
    const FigureColumn& column = *findFigure(f.span, f.quantity);
    BarChart chart;
    chart.id = "lineup-" + std::string(column.name);
    chart.xLabel = std::string(column.meaning) + ", " + std::string(column.unit);
    chart.series = "vehicles";
    chart.decimals = isCount(column.quantity) ? 0 : column.decimals;
    chart.colors = {palette::kBlue};
    for (std::size_t k = 0; k < lineup.vehicles.size(); ++k) {
      const LineupVehicle& v = lineup.vehicles[k];
      const std::optional<double> value = figureOf(v, column, lineup.co2Factor);
      // A skipped vehicle leaves no gap, so a chart can have fewer bars than the line-up has
      // vehicles.
      if (!value) continue;  // a vehicle that stopped has no bar
      // The table's number and the category: the names are in the table.
      chart.labels.push_back("#" + std::to_string(k + 1) + " " + v.category);
      chart.values.push_back(*value);
    }
    html += "<div class=\"chart\">" + renderBars(chart) + "</div>";
  }
  return html;
}

// One column per vehicle in line-up order; each row writes as many cells as its values vector
// holds.
std::string differencesTable(const Lineup& lineup) {
  if (lineup.differences.empty()) {
    return "<p class=\"note\">Every vehicle's specification, engine and transmission files hold "
           "the same values.</p>";
  }
  std::string t = "<div style=\"overflow-x:auto\"><table class=\"file-differences\"><tr>" +
                  head("input value", true);
  for (std::size_t k = 0; k < lineup.vehicles.size(); ++k) {
    t += head("#" + std::to_string(k + 1) + " " + escapeXml(lineup.vehicles[k].category), true);
  }
  t += "</tr>";
  for (const LineupDifference& d : lineup.differences) {
    t += "<tr>" + cell("<code>" + escapeXml(d.key) + "</code>", true);
    for (const std::string& value : d.values) t += cell(escapeXml(value), true);
    t += "</tr>";
  }
  return t +
         "</table><p class=\"note\">Values as the files hold them, by the keys of "
         "<code>hdfe-study</code>; keys with the same value for every vehicle are left "
         "out.</p>";
}

// Empty becomes JSON null rather than dropping the key.
ordered_json number(const std::optional<double>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

}  // namespace lineup_page

using lineup_page::ShownLimit;

// Pairs run to the shorter vector. E.g. x {10, 5}, n {100, 300}: Σn 400, Σn/x = 10 + 60 = 70, mean
// 400 / 70 ≈ 5.714 km/l, below the weighted arithmetic 6.25.
std::optional<double> weightedHarmonicMean(const std::vector<double>& x,
                                           const std::vector<double>& n) {
  double shipments = 0.0;
  double litres = 0.0;  // Σ n / x: fuel per unit distance, summed over the shipped vehicles
  for (std::size_t k = 0; k < x.size() && k < n.size(); ++k) {
    shipments = shipments + n[k];
    litres = litres + n[k] / x[k];
  }
  // Written negated so a zero or NaN total also gives empty.
  if (!(shipments > 0.0)) return std::nullopt;
  return shipments / litres;
}

std::optional<double> lineupAverage(const LineupVehicle& v) {
  if (!v.analysis) return std::nullopt;
  // Reads the stored figure set, not figureOf's copy; the CO2 factor does not enter AVERAGE.
  return figureValue(*findFigure(Span::Average, Quantity::WithKf), v.analysis->vehicle.figures);
}

// Positive when the vehicle beats its category's target.
std::optional<double> lineupMargin(const Lineup& lineup, const LineupVehicle& v) {
  const std::optional<double> average = lineupAverage(v);
  const std::optional<double> target = lineup_page::targetOf(lineup, v.category);
  if (!average || !target) return std::nullopt;
  return *average - *target;
}

// Shipments sum only vehicles that have them, so a total can be partial while the mean stays
// empty. Margin needs both mean and target, so without shipments there is no category margin even
// with targets.
std::vector<LineupCategory> lineupCategories(const Lineup& lineup) {
  std::vector<LineupCategory> categories;
  for (std::size_t k = 0; k < lineup.vehicles.size(); ++k) {
    const LineupVehicle& v = lineup.vehicles[k];
    auto found = std::find_if(categories.begin(), categories.end(),
                              [&](const LineupCategory& c) { return c.category == v.category; });
    if (found == categories.end()) {
      categories.push_back({.category = v.category});
      found = categories.end() - 1;
    }
    found->vehicles.push_back(k);
    if (v.shipments) found->shipments = found->shipments + *v.shipments;
  }
  for (LineupCategory& c : categories) {
    if (lineup.withShipments) c.weightedHarmonicMean = lineup_page::meanOf(lineup, c, std::nullopt);
    c.target = lineup_page::targetOf(lineup, c.category);
    if (c.weightedHarmonicMean && c.target) c.margin = *c.weightedHarmonicMean - *c.target;
  }
  return categories;
}

// Positive means the vehicle lowers its category's mean. With the example above, leaving out the 5
// km/l vehicle gives 10, so its pull is 10 − 5.714 ≈ +4.286. An index in no category gives empty.
std::optional<double> lineupPull(const Lineup& lineup, std::size_t vehicle) {
  for (const LineupCategory& c : lineupCategories(lineup)) {
    if (std::find(c.vehicles.begin(), c.vehicles.end(), vehicle) == c.vehicles.end()) continue;
    if (c.vehicles.size() < 2 || !c.weightedHarmonicMean) return std::nullopt;
    const std::optional<double> without = lineup_page::meanOf(lineup, c, vehicle);
    if (!without) return std::nullopt;
    return *without - *c.weightedHarmonicMean;
  }
  return std::nullopt;
}

std::string lineupPage(const Lineup& lineup) {
  std::string html = reportPageStart("Line-up of " + std::to_string(lineup.vehicles.size()) +
                                     " vehicles — fuel economy");
  html += "<h1>Line-up: " + std::to_string(lineup.vehicles.size()) +
          " vehicles</h1><p class=\"note\">hdfe-report, " + std::string(kVersionText) +
          ". Every figure is the evaluation's own double as <code>hdfe</code> prints it; CO2 at " +
          formatShortest(lineup.co2Factor) + " g/l.</p>";
  html += "<h2>1. Figures and limits</h2>" + lineup_page::figuresTable(lineup);
  // The categories section appears only with targets or shipments to fill it.
  if (!lineup.targets.empty() || lineup.withShipments) {
    html += "<h2>2. Categories</h2>" + lineup_page::categoriesTable(lineup);
    html +=
        "<p class=\"note\">The targets are the user's (<code>--targets</code>), compared with "
        "AVERAGE. A category's mean is its vehicles' AVERAGE weighted harmonically by their "
        "shipments, Σn / Σ(n / km/l): the km/l of the category's whole fleet driving the same "
        "distance each. A vehicle pulls its category down by the mean without it minus the "
        "mean with it (negative: it lifts the mean).</p>";
  }
  html += "<h2>3. One plot per figure</h2>" + lineup_page::figureCharts(lineup);
  html += "<h2>4. Inputs that differ</h2>" + lineup_page::differencesTable(lineup);
  return html + reportPageEnd();
}

// A vehicle's figures object lists every figure column, not only the eight shown, and is empty for
// a stopped vehicle. Limits are null when absent, and stop is null for complete vehicles.
std::string lineupJson(const Lineup& lineup) {
  ordered_json vehicles = ordered_json::array();
  for (std::size_t k = 0; k < lineup.vehicles.size(); ++k) {
    const LineupVehicle& v = lineup.vehicles[k];
    ordered_json figures = ordered_json::object();
    if (v.analysis) {
      for (const FigureColumn& column : figureColumns()) {
        figures[std::string(column.name)] = *lineup_page::figureOf(v, column, lineup.co2Factor);
      }
    }
    ordered_json limits = ordered_json::object();
    for (const ShownLimit& limit : lineup_page::kLimits) {
      limits[limit.name] = v.limits ? ordered_json((*v.limits).*limit.value) : nullptr;
    }
    const std::optional<double> target = lineup_page::targetOf(lineup, v.category);
    vehicles.push_back({{"specification", v.spec},
                        {"name", v.name},
                        {"category", v.category},
                        {"shipments", lineup_page::number(v.shipments)},
                        {"complete", v.analysis.has_value()},
                        {"stop", v.analysis ? ordered_json(nullptr) : ordered_json(v.stop)},
                        {"figures", figures},
                        {"limits", limits},
                        {"target_km_per_l", lineup_page::number(target)},
                        {"margin_km_per_l", lineup_page::number(lineupMargin(lineup, v))},
                        {"pull_km_per_l", lineup_page::number(lineupPull(lineup, k))}});
  }
  ordered_json categories = ordered_json::array();
  for (const LineupCategory& c : lineupCategories(lineup)) {
    ordered_json members = ordered_json::array();
    for (const std::size_t k : c.vehicles) members.push_back(lineup.vehicles[k].spec);
    categories.push_back(
        {{"category", c.category},
         {"vehicles", members},
         {"shipments", c.shipments},
         {"weighted_harmonic_mean_km_per_l", lineup_page::number(c.weightedHarmonicMean)},
         {"target_km_per_l", lineup_page::number(c.target)},
         {"margin_km_per_l", lineup_page::number(c.margin)}});
  }
  const ordered_json doc = {{"tool", "hdfe-report"},
                            {"version", kVersionText},
                            {"co2_factor_g_per_l", lineup.co2Factor},
                            {"vehicles", vehicles},
                            {"categories", categories}};
  // Two-space indent with non-ASCII kept as is; invalid UTF-8, e.g. in a name, is replaced instead
  // of making dump throw. A final newline ends the file.
  return doc.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace analysis
}  // namespace hdfe
