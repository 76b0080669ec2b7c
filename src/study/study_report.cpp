/*
 * Builds the HTML page of a finished study from a StudyReport. studyReportPage wraps the summary
 * in a Page, which works out once which written rows are complete and feasible, the base's numbers
 * and how many rows to skip between dots; then each section function appends its markup to
 * Page::html in turn. Every section reads the rows' numbers from summary.numbers by column index,
 * so the page has rows only when the study kept them. A sensitivity study gets tornado charts and
 * a table. Any other study gets requirements, the best variants (or, for samples, the spreads),
 * figures against each key, URBAN against HIGHWAY with its Pareto front, and the schedule-noise
 * band. The noise band must be set on the Page before the sections that mark variants lying within
 * it.
 */
#include "study/study_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "analysis/comparison_page.h"
#include "analysis/variant_charts.h"
#include "base/fields.h"
#include "base/shift_jis.h"
#include "eval/figure_table.h"
#include "page/frame.h"
#include "page/palette.h"
#include "page/svg_plot.h"
#include "page/table.h"
#include "services/version.h"
#include "study/columns.h"
#include "study/requirements.h"
#include "study/sampling.h"
#include "study/sensitivity.h"

namespace hdfe::study {
namespace {

// Marks a number that is absent (no base, an infeasible row, no AVERAGE of the base);
// std::isfinite rejects it wherever a value is drawn or printed.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// The figures an engineer decides by, AVERAGE first, by their columns of the
// study table.
struct Headline {
  // Each name is looked up once, when a Headline is built; the Page builds one as a const member,
  // so every section uses the same four column names.
  std::string average = columnOf(Span::Average, Quantity::WithKf);
  std::string urban = columnOf(Span::Urban, Quantity::FuelEconomy);
  std::string midTown = columnOf(Span::MidTown, Quantity::FuelEconomy);
  std::string highway = columnOf(Span::Highway, Quantity::FuelEconomy);
  // all() feeds the plots against the keys, the spreads and the noise; cycles() leaves out
  // MID-TOWN, which the sensitivity charts do not draw.
  std::vector<std::string> all() const { return {average, urban, midTown, highway}; }
  std::vector<std::string> cycles() const { return {average, urban, highway}; }

  // Takes the name of the figure column registered for this span and quantity; it dereferences the
  // lookup's result without checking it.
  static std::string columnOf(Span span, Quantity quantity) {
    return std::string(findFigure(span, quantity)->name);
  }
};

// A scatter plot draws at most this many dots a series: beyond it every
// k-th row is drawn (the fronts, envelopes and rankings still use them all).
constexpr std::size_t kMaxDots = 4000;

// Colours that each section repeats: blue for feasible (or, without requirements, complete) rows,
// grey for the rest, and single markers for the base, the best and the Pareto front.
constexpr const char* kFeasibleColor = palette::kBlue;
constexpr const char* kInfeasibleColor = palette::kGrey60;
constexpr const char* kBaseColor = palette::kGrey7;
constexpr const char* kBestColor = palette::kOrange;
constexpr const char* kFrontColor = palette::kRed;
constexpr const char* kNoiseBand = palette::kPeach;

// Key names and requirement texts are escaped and then set in monospace.
std::string code(const std::string& text) { return "<code>" + escapeXml(text) + "</code>"; }
// Names and messages from the run go through messageToUtf8 before escaping, so any text a variant
// carries reaches the page as UTF-8.
std::string shown(const std::string& text) { return escapeXml(messageToUtf8(text)); }

// Four decimals, as the km/l columns are shown. NaN or infinity gives an empty cell rather than
// "nan".
std::string figureText(double value) { return std::isfinite(value) ? fixed(value, 4) : ""; }

// A change in % with its sign, "" where there is none.
std::string percentText(double change, int decimals = 2) {
  // A NaN change (for example against a base without AVERAGE, 0/0 or x/NaN) leaves the cell empty.
  if (!std::isfinite(change)) return "";
  const std::string digits = fixed(std::abs(change), decimals);
  // A change that rounds to nothing gets no sign: −0.001 at 2 decimals gives "0.00 %", not "−0.00
  // %".
  if (digits.find_first_not_of("0.") == std::string::npos) return digits + " %";
  // Uses the typographic minus, not '-'; 1.234 gives "+1.23 %".
  return (change > 0 ? "+" : "−") + digits + " %";
}

// Own-route columns are read as the route's name followed by the quantity's meaning. Other known
// result columns give their registered meaning; an unknown name is returned as it is.
std::string meaningOf(const std::string& column) {
  // The route part is whatever precedes the registered suffix, so the route's own name comes
  // through unchanged.
  if (const RouteFigureColumn* route = routeFigureOf(column)) {
    return column.substr(0, column.size() - route->suffix.size()) + " " +
           std::string(route->meaning);
  }
  const ResultColumn* found = findResultColumn(column);
  return found != nullptr ? std::string(found->meaning) : column;
}

// A km/l column as a table's heading names it: its span ("AVERAGE") or its
// own route's name.
std::string shortName(const std::string& column) {
  if (const RouteFigureColumn* route = routeFigureOf(column)) {
    return column.substr(0, column.size() - route->suffix.size());
  }
  // A linear search over the figure columns; the first whose name matches gives its span's name.
  for (const FigureColumn& figure : figureColumns()) {
    if (figure.name == column) return std::string(spanName(figure.span));
  }
  return column;
}

// The column's meaning and unit, as an axis is labelled.
std::string axisLabel(const std::string& column) {
  // Own-route columns take columnLabel's label. Other columns take their meaning, plus the unit in
  // brackets where one is registered.
  if (routeFigureOf(column) != nullptr) return columnLabel(column);
  const ResultColumn* found = findResultColumn(column);
  if (found == nullptr || found->unit.empty()) return meaningOf(column);
  return meaningOf(column) + " [" + std::string(found->unit) + "]";
}

// What the page knows of every written row: its numbers, whether it is
// complete and whether it meets every requirement.
struct Page {
  // References into the report, so a Page must not outlive the StudyReport it was built from.
  const StudyReport& report;
  const StudySummary& summary;
  const Headline figures;
  // One entry per row of summary.numbers, as char rather than bool so that each entry is a plain
  // addressable value.
  std::vector<char> complete;
  std::vector<char> feasible;
  // Filled with NaN when there is no base, so column lookups on it never need a check for a
  // missing base.
  std::vector<double> baseNumbers;  // NaN where the base has none
  // True only when some requirement is left after binding. It decides the "feasible" wording and
  // the grey series everywhere on the page.
  bool requirements = false;
  std::size_t stride = 1;       // of the rows drawn as dots
  // Stays NaN until studyReportPage sets it from neighbourNoise. While it is NaN, every use of the
  // band is skipped.
  double noiseBand = kNoValue;  // % of AVERAGE, the largest 95th percentile of any key
  std::string html;

  explicit Page(const StudyReport& r) : report(r), summary(r.summary) {
    // The options' requirements are copied before binding, so the report's own list is left as it
    // was.
    std::vector<Requirement> bound = r.options.requirements;
    bindRequirements(bound, summary.columns);
    requirements = !bound.empty();
    baseNumbers = summary.base ? summary.base->numbers
                               : std::vector<double>(summary.columns.names.size(), kNoValue);
    for (std::size_t row = 0; row < summary.numbers.size(); ++row) {
      // A row counts as complete when its stop message is empty. It is feasible only if it is also
      // complete and firstFailed finds no requirement it breaks, judged against the base's
      // numbers.
      const bool done = summary.messages[row].empty();
      complete.push_back(done);
      feasible.push_back(done && !firstFailed(bound, summary.numbers[row], baseNumbers));
    }
    // Ceiling of rows over kMaxDots: 4000 rows give 1 (every row a dot), 4001 give 2, and 10000
    // give 3. Zero rows still give 1, so the modulo in the scatter never divides by zero.
    stride = std::max<std::size_t>(1, (summary.numbers.size() + kMaxDots - 1) / kMaxDots);
  }
  std::size_t rows() const { return summary.numbers.size(); }
  // The figures the page draws against the keys and as spreads: the
  // headline ones, then each own route's km/l.
  std::vector<std::string> drawnFigures() const {
    std::vector<std::string> drawn = figures.all();
    for (const std::string& route : routeFigures()) drawn.push_back(route);
    return drawn;
  }
  // Only own-route columns from routeStart on whose quantity is km/l; other route quantities stay
  // in the table but are not drawn.
  std::vector<std::string> routeFigures() const {
    std::vector<std::string> names;
    const NumericColumns& c = summary.columns;
    for (std::size_t k = c.routeStart; k < c.names.size(); ++k) {
      const RouteFigureColumn* route = c.routeColumn(k);
      if (route != nullptr && route->quantity == Quantity::FuelEconomy) {
        names.push_back(c.names[k]);
      }
    }
    return names;
  }
  // Dereferences find's result unchecked, so it is only called with names known to be columns of
  // the summary.
  std::size_t column(const std::string& name) const { return *summary.columns.find(name); }
  // Row and column are indices into summary.numbers. Rows are in study order, and the ranked
  // variants' index is used directly as the row.
  double value(std::size_t row, std::size_t column) const { return summary.numbers[row][column]; }
  void add(const std::string& text) { html += text; }
};

// The range of a plot's axis: every value with a little room either side.
std::pair<double, double> axisRange(double low, double high) {
  // A missing value on one end (for example, no row drew a dot) gives a unit range rather than
  // infinite bounds.
  if (!std::isfinite(low) || !std::isfinite(high)) return {0.0, 1.0};
  // A single value gets room of 1 % of its size either side: 10 and 10 give 9.9 to 10.1. Zero gets
  // ±1, because 1 % of zero would leave no width.
  if (!(high > low)) {
    const double room = low != 0.0 ? std::abs(low) * 0.01 : 1.0;
    return {low - room, high + room};
  }
  // Otherwise 5 % of the span either side: 10 to 20 gives 9.5 to 20.5.
  const double room = (high - low) * 0.05;
  return {low - room, high + room};
}

// Series from dots() carry their dot size in width; series from line() carry the stroke width
// there.
PlotSeries dots(std::string name, std::string color, double size, double opacity = 1.0) {
  PlotSeries s;
  s.name = std::move(name);
  s.color = std::move(color);
  s.dots = true;
  s.width = size;
  s.opacity = opacity;
  return s;
}

PlotSeries line(std::string name, std::string color, double width, std::string dash = "") {
  PlotSeries s;
  s.name = std::move(name);
  s.color = std::move(color);
  s.width = width;
  s.dash = std::move(dash);
  return s;
}

// Every complete variant as a dot at (x, y), feasible ones apart from the
// rest, with the base vehicle and the best feasible variant marked.
Plot variantScatter(const Page& page, std::size_t x, std::size_t y) {
  Plot p;
  p.hover = false;
  PlotSeries good = dots(page.requirements ? "feasible" : "complete", kFeasibleColor, 7.0, 0.7);
  PlotSeries bad = dots("infeasible", kInfeasibleColor, 6.0, 0.8);
  // The ranges start empty, and widenRange grows them by each value.
  double xLow = INFINITY, xHigh = -INFINITY, yLow = INFINITY, yHigh = -INFINITY;
  for (std::size_t row = 0; row < page.rows(); ++row) {
    if (!page.complete[row]) continue;
    const double vx = page.value(row, x);
    const double vy = page.value(row, y);
    if (!std::isfinite(vx) || !std::isfinite(vy)) continue;
    // The axes are widened before the stride test, so rows drawn only every k-th still set the
    // range. The plot then covers every complete row, not just the dots shown.
    widenRange(vx, xLow, xHigh);
    widenRange(vy, yLow, yHigh);
    if (row % page.stride != 0) continue;
    PlotSeries& into = page.feasible[row] ? good : bad;
    into.x.push_back(vx);
    into.y.push_back(vy);
  }
  // Grey goes in before blue, so the feasible dots are added after the infeasible ones.
  p.series.push_back(std::move(bad));
  p.series.push_back(std::move(good));
  // Without requirements every complete row counts as feasible, so the infeasible series is empty
  // and is dropped from the legend.
  if (!page.requirements) p.series.erase(p.series.begin());
  // The base is marked only when both of its coordinates are finite, and it widens the range so it
  // always lies inside the plot.
  const double bx = page.baseNumbers[x];
  const double by = page.baseNumbers[y];
  if (std::isfinite(bx) && std::isfinite(by)) {
    widenRange(bx, xLow, xHigh);
    widenRange(by, yLow, yHigh);
    PlotSeries base = dots("base", kBaseColor, 11.0);
    base.x = {bx};
    base.y = {by};
    p.series.push_back(std::move(base));
  }
  // A random sample has no variant to build: its best is no choice.
  if (!page.summary.best.empty() && !page.report.plan.sampled()) {
    // The best's row index comes from the ranking. Being a complete row, it already lies within
    // the range set above.
    const std::size_t row = page.summary.best.front().index;
    PlotSeries best = dots("best", kBestColor, 11.0);
    best.x = {page.value(row, x)};
    best.y = {page.value(row, y)};
    p.series.push_back(std::move(best));
  }
  std::tie(p.xMin, p.xMax) = axisRange(xLow, xHigh);
  std::tie(p.yMin, p.yMax) = axisRange(yLow, yHigh);
  // Drawn half the page wide: the legend of six entries needs this much.
  p.width = 620.0;
  p.height = 340.0;
  return p;
}

// --- overview -----------------------------------------------------------------

std::string studyKind(const Page& page) {
  // A sensitivity percentage decides the kind ahead of sampling or axes.
  if (page.report.sensitivityPercent) {
    return "sensitivity: each key alone at ±" + formatShortest(*page.report.sensitivityPercent) +
           " % of its base value";
  }
  if (page.report.plan.sampled()) return "random samples";
  return page.report.plan.axes().empty() ? "variants" : "grid of variants";
}

void overview(Page& page) {
  const StudyReport& r = page.report;
  const StudySummary& s = page.summary;
  page.add("<h1>Study: " + escapeXml(r.vehicle.name) + "</h1>");
  std::string keys;
  for (const StudyKey* key : r.plan.columns()) {
    keys += (keys.empty() ? "" : ", ") + code(std::string(key->name));
  }
  page.add("<p class=\"note\">Base specification " + code(messageToUtf8(r.specName)) +
           " · category " + escapeXml(r.vehicle.category) + " · " + studyKind(page) +
           " · varied: " + (keys.empty() ? "nothing" : keys) + " · gear schedules " +
           (r.options.schedules == ScheduleSource::Made ? "made for each variant"
                                                        : "from the specification's files") +
           " · hdfe-study, " + kVersionText + "</p>");
  // Complete is written minus stopped; stopped rows are among the written ones, as the summary
  // counts them.
  std::string counts = std::to_string(s.written) + " of " + std::to_string(s.total) +
                       " variants evaluated: " + std::to_string(s.written - s.stopped) +
                       " complete, " + std::to_string(s.stopped) + " stopped";
  if (page.requirements) counts += "; " + std::to_string(s.feasible) + " meet every requirement";
  page.add("<p>" + counts + ".</p>");
  if (s.interrupted) {
    page.add("<p class=\"alert\">The study was interrupted: this page shows the " +
             std::to_string(s.written) + " variants evaluated before it stopped.</p>");
  }
  for (const StudyNote& note : r.notes) {
    page.add("<p class=\"note\">" + shown(noteLine(note)) + "</p>");
  }
  // The base line is only a warning here. The best table and the sensitivity section check
  // result.complete again before using the base.
  if (s.base && !s.base->result.complete) {
    page.add("<p class=\"alert\">The base vehicle stopped (" + shown(s.base->result.message) +
             "): nothing is compared with it.</p>");
  }
  // Only when rows were thinned out, so readers know that the missing dots still count.
  if (page.stride > 1) {
    page.add("<p class=\"note\">The plots draw every " + std::to_string(page.stride) +
             "th variant as a dot (at most " + std::to_string(kMaxDots) +
             " a series); rankings, fronts and envelopes use every variant.</p>");
  }
}

void requirementsSection(Page& page) {
  if (!page.requirements) return;
  const std::vector<Requirement>& requirements = page.report.options.requirements;
  page.add("<h2>Requirements</h2><table class=\"requirements\"><tr>" + head("requirement", true) +
           head("variants that fail it first") + "</tr>");
  // Set once any requirement was added by default, so the explanation of default requirements is
  // only shown when it applies.
  bool byDefault = false;
  for (std::size_t k = 0; k < requirements.size(); ++k) {
    byDefault = byDefault || requirements[k].byDefault;
    page.add("<tr>" +
             cell(code(requirements[k].text) + (requirements[k].byDefault ? " (by default)" : ""),
                  true) +
             cell(std::to_string(page.summary.failedFirst[k])) + "</tr>");
  }
  page.add(
      "</table><p class=\"note\">A variant is feasible when it completes both cycles and "
      "meets every requirement; a variant is counted under the first requirement it fails. "
      "Only feasible variants are ranked; on the plots the others are grey." +
      std::string(byDefault ? " The requirements marked by default hold every variant to the "
                              "base's seconds behind the target speed on each cycle: a fuel "
                              "economy bought by not following the cycle is no gain "
                              "(<code>--allow-behind-target</code> lifts them)."
                            : "") +
      "</p>");
}

// --- the best feasible variants --------------------------------------------------

std::string edgeNote(const Page& page) {
  // The edge is judged for the first-ranked variant only.
  if (page.summary.best.empty()) return "";
  const std::vector<GridEdge> edges =
      gridEdges(page.report.plan, page.summary, page.summary.best.front().index);
  if (edges.empty()) return "";
  std::string where;
  for (const GridEdge& e : edges) {
    if (!where.empty()) where += "; ";
    where += code(e.key) + " = " + escapeXml(formatShortest(e.value)) + " is the " +
             (e.value == e.high ? "highest" : "lowest") + " value studied (" +
             escapeXml(formatShortest(e.low)) + " to " + escapeXml(formatShortest(e.high)) + ")";
  }
  return "<p class=\"alert edge\">The best feasible variant lies on the edge of the grid: " +
         where + ". A better one may lie beyond it: extend the range of " +
         (edges.size() == 1 ? "that key" : "those keys") + ".</p>";
}

std::string noiseNote(const Page& page) {
  const std::vector<RankedVariant>& best = page.summary.best;
  // This needs at least two ranked variants to compare, and a band that neighbourNoise could
  // measure.
  if (best.size() < 2 || !std::isfinite(page.noiseBand)) return "";
  // Spread from the first to the last ranked: 10.0 and 9.9 km/l give 1.00 %.
  const double spread = (best.front().average - best.back().average) / best.front().average * 100.0;
  std::size_t close = 0;
  for (const RankedVariant& v : best) {
    // The threshold lies noiseBand % below the best: with a band of 0.5 % and a best of 10.0 it is
    // 9.95. The best itself always counts, so close > 1 means that at least one other variant
    // falls inside.
    close += v.average >= best.front().average * (1.0 - page.noiseBand / 100.0);
  }
  return "<p class=\"note\">The best " + std::to_string(best.size()) + " lie within " +
         fixed(spread, 2) +
         " % of the best's AVERAGE. Between neighbouring values of one key "
         "AVERAGE moves by up to " +
         fixed(page.noiseBand, 2) +
         " % beyond the key's trend (the schedule-noise band, below), mostly as the gear "
         "schedules change: " +
         (close > 1
              ? std::to_string(close) + " of them (marked ≈) are not told apart by this study."
              : "the best stands clear of the others.") +
         "</p>";
}

// Why each of the best uses more or less fuel than the base, cycle by
// cycle, from the audits the study kept of them.
std::string breakdownSection(const Page& page) {
  const StudySummary& s = page.summary;
  // Needs the base's audits; the study keeps those only when keepAudits was set.
  if (!s.base || !s.base->audits) return "";
  std::vector<BreakdownVariant> variants;
  for (std::size_t k = 0; k < s.best.size(); ++k) {
    // A ranked variant without audits is skipped, but the labels keep its rank, so the numbers
    // match the best table.
    if (!s.best[k].audits) continue;
    variants.push_back({std::to_string(k + 1) + " · " + shown(s.best[k].name), *s.best[k].audits});
  }
  if (variants.empty()) return "";
  // hdfe-report reads the schedules of the specification's files: with
  // schedules made, its breakdown is this one for files of the made gears.
  const std::string schedules =
      page.report.options.schedules == ScheduleSource::Made
          ? " Both vehicles run the gear schedules made for them, as the study evaluated them "
            "(<code>hdfe-report</code> gives the same for their specifications with schedule "
            "files of those gears, as <code>hdfe-schedule</code> writes them)."
          : "";
  // fuelDifferenceByVariant builds the tables; this adds the heading and the note on how to read
  // them.
  return "<h3>Why the fuel differs from the base</h3>" +
         fuelDifferenceByVariant(*s.base->audits, variants) +
         "<p class=\"note\">Each variant against the base vehicle over each cycle, by rank: "
         "negative, the variant uses less fuel than the base for that reason, in litres over "
         "the cycle and in % of the base's fuel. The parts are those of <code>hdfe-report "
         "BASE --vs VARIANT</code> and add up to the total: the road-load, driveline and "
         "residual parts are the variant's change of work at the engine at the two vehicles' "
         "mean litres per kWh while driving, the engine-efficiency part the change of litres "
         "per kWh at their mean work. MID-TOWN, a slice of the URBAN cycle, lies within its URBAN "
         "part." +
         schedules + "</p>";
}

void bestSection(Page& page) {
  const StudySummary& s = page.summary;
  page.add(std::string("<h2>") + (page.requirements ? "Best feasible variants" : "Best variants") +
           " by AVERAGE</h2>");
  // The heading is written even when nothing was ranked, followed by an alert saying why.
  if (s.best.empty()) {
    page.add("<p class=\"alert\">" +
             std::string(page.requirements ? "No variant meets every requirement."
                                           : "No variant completed both cycles.") +
             "</p>");
    return;
  }
  // RankedVariant carries no MID-TOWN figure, so it is read from the row's numbers by this column.
  const std::size_t midTown = page.column(page.figures.midTown);
  std::string t = "<table class=\"best\"><tr>" + head("rank", true) + head("name", true);
  for (const StudyKey* key : page.report.plan.columns()) t += head(code(std::string(key->name)));
  t += head("AVERAGE") + head("URBAN") + head("MID-TOWN") + head("HIGHWAY");
  // Each own route's km/l beside the cycles' (not certification figures).
  const std::vector<std::string> routes = page.routeFigures();
  for (const std::string& route : routes) {
    // The route's heading is the column name with the km/l suffix's length cut off its end.
    t += head(escapeXml(route.substr(0, route.size() - std::string_view("_km_per_l").size())) +
              " (own route)");
  }
  // Takes any row's numbers, so the base row (its own numbers) and the ranked rows (their rows in
  // summary.numbers) share it.
  const auto routeCells = [&](const std::vector<double>& numbers) {
    std::string cells;
    for (const std::string& route : routes) cells += cell(figureText(numbers[page.column(route)]));
    return cells;
  };
  t += head("AVERAGE against the base") + head("behind the target, s URBAN / HIGHWAY") +
       head("lack of torque, s URBAN / HIGHWAY") + "</tr>";
  // The last argument chooses between the two kinds of seconds, so one lambda fills both columns.
  const auto seconds = [](const CycleCounts& urban, const CycleCounts& highway, bool behind) {
    return cell(
        behind ? std::to_string(urban.behindTarget) + " / " + std::to_string(highway.behindTarget)
               : std::to_string(urban.lackOfTorque) + " / " + std::to_string(highway.lackOfTorque));
  };
  // NaN when there is no complete base. The change column then prints empty through percentText.
  const double baseAverage =
      s.base && s.base->result.complete ? s.base->result.derived.AverageFC : kNoValue;
  if (s.base && s.base->result.complete) {
    const VariantResult& b = s.base->result;
    // The base row goes above rank 1 and leaves the change against itself blank.
    t += "<tr class=\"base\">" + cell("base", true) + cell("(base vehicle)", true);
    for (const std::string& v : s.base->values) t += cell(escapeXml(v));
    t += cell(figureText(b.derived.AverageFC)) + cell(figureText(b.urban.FuelEconomy)) +
         cell(figureText(b.midTown.FuelEconomy)) + cell(figureText(b.highway.FuelEconomy)) +
         routeCells(s.base->numbers) + cell("") + seconds(b.urbanCounts, b.highwayCounts, true) +
         seconds(b.urbanCounts, b.highwayCounts, false) + "</tr>";
  }
  for (std::size_t k = 0; k < s.best.size(); ++k) {
    const RankedVariant& v = s.best[k];
    // Rank 1 never gets the mark; the others do when they lie within the noise band below the
    // best, using the same test as noiseNote.
    const bool close = k > 0 && std::isfinite(page.noiseBand) &&
                       v.average >= s.best.front().average * (1.0 - page.noiseBand / 100.0);
    t += "<tr>" + cell(std::to_string(k + 1) + (close ? " ≈" : ""), true) +
         cell(shown(v.name), true);
    for (const std::string& value : v.values) t += cell(escapeXml(value));
    t += cell("<b>" + figureText(v.average) + "</b>") + cell(figureText(v.urban)) +
         cell(figureText(page.value(v.index, midTown))) + cell(figureText(v.highway)) +
         routeCells(page.summary.numbers[v.index]) +
         cell(percentText((v.average - baseAverage) / baseAverage * 100.0)) +
         seconds(v.urbanCounts, v.highwayCounts, true) +
         seconds(v.urbanCounts, v.highwayCounts, false) + "</tr>";
  }
  page.add(t + "</table>");
  // Three notes follow the table, each empty when it does not apply: the grid edge, the noise, and
  // the fuel breakdown.
  page.add(edgeNote(page));
  page.add(noiseNote(page));
  page.add(breakdownSection(page));
}

// --- figures against the keys ------------------------------------------------------

// The best feasible value of the figure at each value of the key, when the
// key takes few values (a grid), as a line.
PlotSeries envelope(const Page& page, std::size_t x, std::size_t y) {
  // Keyed by the key's value, holding the highest figure among feasible rows at that value. The
  // map keeps the line ordered along x.
  std::map<double, double> best;
  std::size_t counted = 0;
  for (std::size_t row = 0; row < page.rows(); ++row) {
    const double vx = page.value(row, x);
    const double vy = page.value(row, y);
    if (!page.feasible[row] || !std::isfinite(vx) || !std::isfinite(vy)) continue;
    ++counted;
    const auto [at, added] = best.emplace(vx, vy);
    // A value already seen keeps the larger of the two figures.
    if (!added) at->second = std::max(at->second, vy);
  }
  PlotSeries s = line("best per value", kFeasibleColor, 1.4);
  // Every value once (samples): no line to draw.
  if (best.size() < 2 || best.size() == counted) return s;
  for (const auto& [vx, vy] : best) {
    s.x.push_back(vx);
    s.y.push_back(vy);
  }
  return s;
}

bool varies(const Page& page, std::size_t column) {
  std::set<double> values;
  // Stops scanning once two distinct finite values are found, so a varied key costs only a few
  // rows.
  for (std::size_t row = 0; row < page.rows() && values.size() < 2; ++row) {
    const double v = page.value(row, column);
    if (std::isfinite(v)) values.insert(v);
  }
  return values.size() > 1;
}

void keySection(Page& page) {
  const NumericColumns& columns = page.summary.columns;
  std::string plots;
  // What the plots draw, for the sentence that explains them.
  bool joined = false;
  bool banded = false;
  std::size_t keysDrawn = 0;
  // The first keyCount columns are the keys. A key that takes one value in every row (or none)
  // gets no plots.
  for (std::size_t k = 0; k < columns.keyCount; ++k) {
    if (!varies(page, k)) continue;
    ++keysDrawn;
    plots += "<h3>" + code(columns.names[k]) + "</h3><div class=\"grid2\">";
    for (const std::string& figure : page.drawnFigures()) {
      const std::size_t y = page.column(figure);
      // Every plot of a key starts as the shared scatter and then gets its id, labels and extra
      // series.
      Plot p = variantScatter(page, k, y);
      p.id = "key-" + columns.names[k] + "-" + figure;
      p.xLabel = columns.names[k];
      p.yLabel = axisLabel(figure);
      PlotSeries top = envelope(page, k, y);
      joined = joined || !top.x.empty();
      // The envelope is put first among the series, ahead of the dots and markers.
      if (!top.x.empty()) p.series.insert(p.series.begin(), std::move(top));
      if (figure == page.figures.average && std::isfinite(page.noiseBand) &&
          !page.summary.best.empty()) {
        // The band of AVERAGE within the schedule noise of the best.
        const double high = page.summary.best.front().average;
        // The band runs from the best's AVERAGE down by noiseBand %: a best of 10.0 and a band of
        // 0.5 % give 9.95 to 10.0. yMin is lowered so the whole band shows.
        const double low = high * (1.0 - page.noiseBand / 100.0);
        p.yMin = std::min(p.yMin, low);
        // Drawn across the full frame width. Its height is at least half a unit, so a very narrow
        // band still shows.
        p.underlay = [low, high](const PlotFrame& f) {
          return "<rect x=\"" + fixed(f.left, 1) + "\" y=\"" + fixed(f.py(high), 1) +
                 "\" width=\"" + fixed(f.width, 1) + "\" height=\"" +
                 fixed(std::max(0.5, f.py(low) - f.py(high)), 1) + "\" fill=\"" + kNoiseBand +
                 "\"/>";
        };
        p.bandLegend = {{"noise band", kNoiseBand}};
        banded = true;
      }
      plots += renderPlot(p);
    }
    plots += "</div>";
  }
  // No key varied, so the section and its heading are left out entirely.
  if (plots.empty()) return;
  page.add("<h2>Figures against each varied key</h2>");
  const bool sampled = page.report.plan.sampled();
  // The note is assembled from what was actually drawn: the envelope line, the base, the best
  // marker and the band.
  std::string note = sampled ? "Each dot is a variant, every sampled key drawn at random for it"
                             : "Each dot is a variant";
  if (!sampled && keysDrawn > 1) note += "; variants that share a key's value differ in the others";
  note += page.requirements ? ", feasible ones blue, the others grey." : ".";
  if (joined) {
    note += std::string(" The line joins the best ") + (page.requirements ? "feasible " : "") +
            "figure at each value of the key.";
  }
  std::vector<std::string> marks;
  if (page.summary.base && page.summary.base->result.complete) {
    marks.emplace_back("<b>base</b> is the base vehicle");
  }
  if (!page.summary.best.empty() && !sampled) {
    marks.emplace_back(std::string("<b>best</b> the best ") +
                       (page.requirements ? "feasible " : "") + "variant by AVERAGE");
  }
  if (banded) marks.emplace_back("the shaded band on AVERAGE the schedule noise below the best");
  for (std::size_t m = 0; m < marks.size(); ++m) {
    // Joins the marks as " A", " A and B" or " A, B and C".
    note += (m == 0 ? " " : m + 1 == marks.size() ? " and " : ", ") + marks[m];
  }
  if (!marks.empty()) note += banded ? " (see the schedule-noise band below)." : ".";
  page.add("<p class=\"note\">" + note + "</p>");
  page.add(plots);
}

// --- URBAN against HIGHWAY -----------------------------------------------------------

// The plot `all` scaled to the front: its variants joined, the other
// complete variants within the window faint behind.
Plot frontWindow(const Page& page, const Plot& all, const std::vector<std::size_t>& front,
                 const std::vector<double>& xs, const std::vector<double>& ys) {
  // Copies the full plot's labels and size but none of its series or shading, then sets the ranges
  // from the front alone.
  Plot p = all;
  p.id = all.id + "-front";
  p.series.clear();
  // The underlay is cleared here; paretoSection adds no noise band to these plots, so there is
  // none to carry over.
  p.underlay = nullptr;
  double xLow = INFINITY, xHigh = -INFINITY, yLow = INFINITY, yHigh = -INFINITY;
  PlotSeries frontLine = line("Pareto front", kFrontColor, 1.6);
  for (const std::size_t row : front) {
    widenRange(xs[row], xLow, xHigh);
    widenRange(ys[row], yLow, yHigh);
    frontLine.x.push_back(xs[row]);
    frontLine.y.push_back(ys[row]);
  }
  std::tie(p.xMin, p.xMax) = axisRange(xLow, xHigh);
  std::tie(p.yMin, p.yMax) = axisRange(yLow, yHigh);
  PlotSeries good =
      dots(page.requirements ? "feasible, beaten" : "beaten", kFeasibleColor, 5.0, 0.35);
  PlotSeries bad = dots("infeasible", kInfeasibleColor, 5.0, 0.35);
  const std::size_t urban = page.column(page.figures.urban);
  const std::size_t highway = page.column(page.figures.highway);
  for (std::size_t row = 0; row < page.rows(); ++row) {
    // Front rows are left out of the faint series, since they are drawn in red below. std::count
    // scans the front once for every row.
    if (!page.complete[row] || std::count(front.begin(), front.end(), row) > 0) continue;
    const double vx = page.value(row, urban);
    const double vy = page.value(row, highway);
    // Only rows inside the window are added. A NaN coordinate fails every comparison and drops out
    // too.
    if (!(vx >= p.xMin && vx <= p.xMax && vy >= p.yMin && vy <= p.yMax)) continue;
    PlotSeries& into = page.feasible[row] ? good : bad;
    into.x.push_back(vx);
    into.y.push_back(vy);
  }
  // The faint series go in before the front's line and dots, and empty ones are left out, so the
  // legend names only what was drawn.
  for (PlotSeries* faint : {&bad, &good}) {
    if (!faint->x.empty()) p.series.push_back(std::move(*faint));
  }
  PlotSeries frontDots = dots("on the Pareto front", kFrontColor, 6.5);
  frontDots.x = frontLine.x;
  frontDots.y = frontLine.y;
  p.series.push_back(std::move(frontLine));
  p.series.push_back(std::move(frontDots));
  return p;
}

void paretoSection(Page& page) {
  const std::size_t urban = page.column(page.figures.urban);
  const std::size_t highway = page.column(page.figures.highway);
  // Only feasible rows get coordinates; the others stay NaN. paretoFront therefore chooses among
  // feasible rows alone.
  std::vector<double> xs(page.rows(), kNoValue);
  std::vector<double> ys(page.rows(), kNoValue);
  for (std::size_t row = 0; row < page.rows(); ++row) {
    if (!page.feasible[row]) continue;
    xs[row] = page.value(row, urban);
    ys[row] = page.value(row, highway);
  }
  // Random samples are no choices to trade: they show how the two spread.
  const std::vector<std::size_t> front =
      page.report.plan.sampled() ? std::vector<std::size_t>{} : paretoFront(xs, ys);
  // Starts from the same scatter as the key plots, drawn wider, with the front added on top of it.
  Plot p = variantScatter(page, urban, highway);
  p.id = "urban-highway";
  p.xLabel = axisLabel(page.figures.urban);
  p.yLabel = axisLabel(page.figures.highway);
  p.width = 1000.0;
  p.height = 420.0;
  PlotSeries frontLine = line("Pareto front", kFrontColor, 1.6);
  PlotSeries frontDots = dots("on the Pareto front", kFrontColor, 6.5);
  for (std::size_t row : front) {
    frontLine.x.push_back(xs[row]);
    frontLine.y.push_back(ys[row]);
  }
  frontDots.x = frontLine.x;
  frontDots.y = frontLine.y;
  if (!front.empty()) {
    p.series.push_back(std::move(frontLine));
    p.series.push_back(std::move(frontDots));
  }
  page.add("<h2>URBAN against HIGHWAY</h2>");
  // Spans of the full plot, taken before the zoomed copy, for the test of whether the front fills
  // less than half of either axis.
  const double xSpan = p.xMax - p.xMin;
  const double ySpan = p.yMax - p.yMin;
  const Plot zoomed = frontWindow(page, p, front, xs, ys);
  page.add(renderPlot(p));
  if (front.empty()) return;
  // A front in a corner of the cloud gets a plot of its own, scaled to it.
  if (front.size() >= 2 &&
      (zoomed.xMax - zoomed.xMin < xSpan * 0.5 || zoomed.yMax - zoomed.yMin < ySpan * 0.5)) {
    const auto drawn = [&](const std::string& name) {
      return std::any_of(zoomed.series.begin(), zoomed.series.end(),
                         [&](const PlotSeries& s) { return s.name == name; });
    };
    // Reads back which faint series frontWindow kept, so that the note names only the colours
    // actually in the window.
    const bool blue = drawn("feasible, beaten") || drawn("beaten");
    const bool grey = drawn("infeasible");
    std::string faint = "; no other variant falls in this window";
    if (blue || grey) {
      faint = std::string("; the other variants that fall in this window are faint behind") +
              (blue && grey        ? ", feasible ones blue, infeasible ones grey"
               : grey              ? " (infeasible, grey)"
               : page.requirements ? " (feasible, blue)"
                                   : "");
    }
    page.add("<p class=\"note\">The front scaled to its " + std::to_string(front.size()) +
             " variants" + faint + ".</p>");
    page.add(renderPlot(zoomed));
  }
  page.add("<p class=\"note\">On the Pareto front no other " +
           std::string(page.requirements ? "feasible " : "") +
           "variant is better in both URBAN and HIGHWAY: choosing among them trades one for the "
           "other. " +
           std::to_string(front.size()) + (front.size() == 1 ? " variant" : " variants") +
           " on the front, by URBAN:</p>");
  constexpr std::size_t kShown = 12;
  const NumericColumns& columns = page.summary.columns;
  std::string t = "<table class=\"front\"><tr>" + head("name", true);
  for (std::size_t k = 0; k < columns.keyCount; ++k) t += head(code(columns.names[k]));
  t += head("URBAN") + head("HIGHWAY") + head("AVERAGE") +
       head("behind the target, s URBAN / HIGHWAY") + head("lack of torque, s URBAN / HIGHWAY") +
       "</tr>";
  const std::size_t average = page.column(page.figures.average);
  // Both cycles' seconds are formatted by the URBAN column's rule; the highway column is read only
  // for its value.
  const auto seconds = [&](std::size_t row, const char* urbanColumn, const char* highwayColumn) {
    const ResultColumn& column = *findResultColumn(urbanColumn);
    return cell(shownText(column, page.value(row, page.column(urbanColumn))) + " / " +
                shownText(column, page.value(row, page.column(highwayColumn))));
  };
  for (std::size_t i = 0; i < front.size() && i < kShown; ++i) {
    // A front of up to 12 variants is shown whole. A larger one shows rows i·size/12 of it: for
    // 30, front positions 0, 2, 5, 7, 10, 12, 15, 17, 20, 22, 25 and 27.
    const std::size_t row = front[front.size() <= kShown ? i : i * front.size() / kShown];
    // The row index is used as the plan's variant index, since rows are in study order.
    t += "<tr>" + cell(shown(page.report.plan.variant(row).name), true);
    for (std::size_t k = 0; k < columns.keyCount; ++k) {
      t += cell(escapeXml(shownKeyText(page.value(row, k))));
    }
    t += cell(figureText(page.value(row, urban))) + cell(figureText(page.value(row, highway))) +
         cell(figureText(page.value(row, average))) +
         seconds(row, "urban_behind_target_s", "highway_behind_target_s") +
         seconds(row, "urban_lack_of_torque_s", "highway_lack_of_torque_s") + "</tr>";
  }
  page.add(t + "</table>");
  if (front.size() > kShown) {
    page.add("<p class=\"note\">" + std::to_string(kShown) + " of the " +
             std::to_string(front.size()) + " evenly along the front.</p>");
  }
}

// --- schedule noise ----------------------------------------------------------------------

void noiseSection(Page& page, const std::vector<NeighbourNoise>& noise) {
  // neighbourNoise found nothing to measure (no key with a value between two others), so the
  // section is left out.
  if (noise.empty()) return;
  page.add("<h2>Schedule-noise band</h2>");
  std::string t = "<table class=\"noise\"><tr>" + head("key", true) + head("values between two") +
                  head("figure", true) + head("median, %") + head("95th percentile, %") + "</tr>";
  for (const NeighbourNoise& n : noise) {
    t += "<tr>" + cell(code(n.key), true) + cell(std::to_string(n.points)) +
         cell(escapeXml(meaningOf(n.column)), true) + cell(fixed(n.median, 3)) +
         cell(fixed(n.p95, 3)) + "</tr>";
  }
  page.add(t + "</table>");
  page.add(
      "<p class=\"note\">For every value of a key that lies between two others (every other "
      "key held), the distance of the figure from the straight line through its two "
      "neighbours, in % of the figure. A smooth trend leaves nearly nothing; what remains is "
      "mostly the gear schedules, which change in whole gears from one variant to the next. "
      "Variants whose figures differ by less than the band are not told apart by the "
      "study.</p>");
}

// --- sensitivity -----------------------------------------------------------------------

void sensitivitySection(Page& page) {
  const StudySummary& s = page.summary;
  // Every change is a percentage of the base's figures, so without a complete base nothing can be
  // shown.
  if (!s.base || !s.base->result.complete) return;
  const std::vector<SensitivityEntry> entries = sensitivityEntries(page.report.plan, s);
  if (entries.empty()) return;
  const std::string step = formatShortest(*page.report.sensitivityPercent);
  page.add("<h2>Sensitivity</h2>");
  page.add("<p class=\"note\">Each key alone at −" + step + " % and +" + step +
           " % of its base value, every other value the base's; the change of each figure in % "
           "of the base's, largest first.</p>");
  // AVERAGE, URBAN and HIGHWAY, then each own route's km/l.
  std::vector<std::string> figures = page.figures.cycles();
  for (const std::string& route : page.routeFigures()) figures.push_back(route);
  for (const std::string& figure : figures) {
    // Each chart sorts the keys by their change of this figure, so the order of keys can differ
    // from chart to chart.
    const std::size_t c = page.column(figure);
    const double base = s.base->numbers[c];
    TornadoChart chart;
    chart.id = "tornado-" + figure;
    chart.xLabel =
        "change of " + meaningOf(figure) + " [% of the base's " + fixed(base, 4) + " km/l]";
    chart.lowName = "key −" + step + " %";
    chart.highName = "key +" + step + " %";
    for (const SensitivityEntry& e : byLargestChange(entries, s.base->numbers, c)) {
      chart.labels.emplace_back(e.key->name);
      // Change in % of the base: a base of 10.0 km/l and a low side of 9.8 give −2 %.
      chart.low.push_back((e.low.numbers[c] - base) / base * 100.0);
      chart.high.push_back((e.high.numbers[c] - base) / base * 100.0);
    }
    const std::string own = routeFigureOf(figure) != nullptr ? " (own route)" : "";
    page.add("<h3>" + escapeXml(meaningOf(figure)) + own + "</h3>" + renderTornado(chart));
  }
  std::string t = "<table class=\"sensitivity\"><tr>" + head("key", true) + head("base value") +
                  head("−" + step + " %") + head("+" + step + " %");
  for (const std::string& figure : figures) {
    t += head(escapeXml(shortName(figure)) + " −") + head(escapeXml(shortName(figure)) + " +");
  }
  t += "</tr>";
  const std::size_t average = page.column(page.figures.average);
  // The table's rows follow the order by change of AVERAGE, whatever each chart's order.
  for (const SensitivityEntry& e : byLargestChange(entries, s.base->numbers, average)) {
    t += "<tr>" + cell(code(std::string(e.key->name)), true) +
         cell(escapeXml(formatShortest(e.base))) + cell(escapeXml(formatShortest(e.low.value))) +
         cell(escapeXml(formatShortest(e.high.value)));
    for (const std::string& figure : figures) {
      const std::size_t c = page.column(figure);
      const double base = s.base->numbers[c];
      for (const SensitivitySide* side : {&e.low, &e.high}) {
        // A side that stopped has a message, and its numbers are not used; the cell reads
        // "stopped". Otherwise the change is printed to three decimals.
        t += cell(side->message.empty() ? percentText((side->numbers[c] - base) / base * 100.0, 3)
                                        : "stopped");
      }
    }
    t += "</tr>";
  }
  page.add(t + "</table>");
}

// --- samples ---------------------------------------------------------------------------

void samplesSection(Page& page) {
  const StudySummary& s = page.summary;
  page.add("<h2>Spread of the figures</h2>");
  // Stopped rows are counted among the written ones, so this is the number of complete variants.
  const std::size_t complete = s.written - s.stopped;
  std::string text = "Over the " + std::to_string(complete) + " complete variants";
  if (page.requirements) {
    text += "; " + std::to_string(s.feasible) + " of " + std::to_string(s.written) + " (" +
            fixed(s.written > 0
                      ? 100.0 * static_cast<double>(s.feasible) / static_cast<double>(s.written)
                      : 0.0,
                  1) +
            " %) meet every requirement";
  }
  page.add("<p>" + text + ".</p><div class=\"grid2\">");
  const std::vector<ColumnSpread> spreads = columnSpreads(s);
  for (const std::string& figure : page.drawnFigures()) {
    const std::size_t c = page.column(figure);
    std::vector<double> values;
    for (std::size_t row = 0; row < page.rows(); ++row) {
      // Only complete rows feed the histogram. Non-finite values are passed on to histogramOf as
      // they are.
      if (page.complete[row]) values.push_back(page.value(row, c));
    }
    // Bins = floor(√n) held to 5..40: 200 rows give 14, 10 rows give 5 (√10 ≈ 3.2 raised to 5),
    // 3000 rows give 40 (54 capped).
    const std::size_t bins = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::sqrt(static_cast<double>(values.size()))), 5, 40);
    const Histogram h = histogramOf(values, bins);
    if (h.counts.empty()) continue;
    Plot p;
    p.id = "histogram-" + figure;
    p.hover = false;
    p.xLabel = axisLabel(figure);
    p.yLabel = "variants";
    p.width = 620.0;
    p.height = 320.0;
    PlotSeries bars;
    bars.name = "variants";
    bars.color = kFeasibleColor;
    bars.bars = true;
    bars.barWidth = h.width;
    bars.opacity = 0.8;
    // Starts at 1, so the y-axis is at least 1.15 tall even when every bin is empty.
    std::size_t most = 1;
    for (std::size_t b = 0; b < h.counts.size(); ++b) {
      bars.x.push_back(h.centre(b));
      bars.y.push_back(static_cast<double>(h.counts[b]));
      most = std::max(most, h.counts[b]);
    }
    // Half a bin of room either side: the bars are centred on their bins, the first at start +
    // width/2.
    p.xMin = h.start - h.width * 0.5;
    p.xMax = h.start + h.width * (static_cast<double>(h.counts.size()) + 0.5);
    p.yMin = 0.0;
    p.yMax = static_cast<double>(most) * 1.15;
    p.series.push_back(std::move(bars));
    // The spread is looked up by the same column index c as the row values.
    const ColumnSpread& spread = spreads[c];
    const std::pair<const char*, double> marks[] = {
        {"5th percentile", spread.p5}, {"median", spread.p50}, {"95th percentile", spread.p95}};
    for (const auto& [name, at] : marks) {
      // A percentile that could not be taken is not drawn; the median is solid and dark, the 5th
      // and 95th are dashed.
      if (!std::isfinite(at)) continue;
      PlotSeries mark = line(name, std::string(name) == "median" ? kBaseColor : kBestColor,
                             std::string(name) == "median" ? 1.8 : 1.4,
                             std::string(name) == "median" ? "" : "5 3");
      mark.x = {at, at};
      mark.y = {0.0, p.yMax};
      p.series.push_back(std::move(mark));
    }
    page.add(renderPlot(p));
  }
  page.add("</div>");
  std::string t = "<table class=\"spread\"><tr>" + head("column", true) + head("variants") +
                  head("5 %") + head("50 %") + head("95 %") + "</tr>";
  // Each with its column's own decimals: a figure as the results file
  // prints it, a key's value to six significant digits.
  const auto valueText = [](const ColumnSpread& spread, double value) {
    // Columns of the results file are printed with their own decimals, and anything else with
    // shownKeyText.
    const ResultColumn* column = findResultColumn(spread.name);
    return escapeXml(column != nullptr ? shownText(*column, value) : shownKeyText(value));
  };
  for (const ColumnSpread& spread : spreads) {
    t += "<tr>" + cell(code(spread.name), true) + cell(std::to_string(spread.count)) +
         cell(valueText(spread, spread.p5)) + cell(valueText(spread, spread.p50)) +
         cell(valueText(spread, spread.p95)) + "</tr>";
  }
  page.add(t +
           "</table><p class=\"note\">Percentiles linear between the two nearest ranks, "
           "over the complete variants; figures with the decimals the results file prints, "
           "seconds rounded to whole seconds, varied keys to six significant digits (the study "
           "table has every value exactly).</p>");
}

// --- stopped variants ------------------------------------------------------------------

void stoppedSection(Page& page) {
  // Nothing stopped, so no section.
  if (page.summary.stopped == 0) return;
  const std::vector<StopGroup> groups = stopGroups(page.summary);
  page.add("<h2>Stopped variants</h2><table class=\"stopped\"><tr>" + head("variants") +
           head("why", true) + head("the first of them", true) + "</tr>");
  constexpr std::size_t kShown = 10;
  // Only the first ten groups are listed; the note below counts the rest.
  for (std::size_t k = 0; k < groups.size() && k < kShown; ++k) {
    const StopGroup& g = groups[k];
    // A stop of the run: where and how the first of them stopped.
    const std::string detail =
        g.byKind ? " <span class=\"note\">" + shown(page.summary.messages[g.first]) + "</span>"
                 : "";
    page.add("<tr>" + cell(std::to_string(g.count)) +
             cell(g.byKind ? g.what : escapeXml(g.what), true) +
             cell(shown(page.report.plan.variant(g.first).name) + detail, true) + "</tr>");
  }
  page.add("</table>");
  // The table's gradeability is a steady climb: engineers read 20 % and more
  // beside "cannot move off" as a contradiction unless told what each asks.
  page.add(
      "<p class=\"note gradeability\">A stopped variant's gradeability is no promise that it "
      "moves off: gradeability is a steady climb at gross vehicle weight, the best of every gear "
      "and engine speed, while moving off asks a start gear for the acceleration of the cycle's "
      "first seconds from the floor speed Nes, where the full load gives less than its peak; a "
      "start gear whose minimum speed lies above Nes stops the run where it lacks that torque. "
      "Each stop's message gives the torque needed against the torque given and the likely "
      "cause.</p>");
  if (groups.size() > kShown) {
    page.add("<p class=\"note\">" + std::to_string(groups.size() - kShown) +
             " other reasons: the table's message column has every one.</p>");
  }
}

}  // namespace

std::string studyReportPage(const StudyReport& report) {
  Page page(report);
  const bool sensitivity = report.sensitivityPercent.has_value();
  const bool sampled = report.plan.sampled();
  // The noise is measured before any section runs, because the best table, its note and the key
  // plots all read page.noiseBand.
  const std::vector<NeighbourNoise> noise =
      neighbourNoise(report.plan, report.summary, page.figures.all());
  page.noiseBand = noiseBand(noise, page.figures.average);
  page.add(reportPageStart("Study: " + report.vehicle.name + " — hdfe-study"));
  overview(page);
  // A sensitivity study shows its own section in place of every comparison section; only the
  // stopped variants follow it.
  if (sensitivity) {
    sensitivitySection(page);
  } else {
    requirementsSection(page);
    // A sampled study shows spreads instead of a ranking, since its variants are no choices to
    // build.
    if (!sampled) bestSection(page);
    if (sampled) samplesSection(page);
    keySection(page);
    paretoSection(page);
    noiseSection(page, noise);
  }
  // The stopped variants close every kind of page.
  stoppedSection(page);
  page.add(reportPageEnd());
  return page.html;
}

}  // namespace hdfe::study
