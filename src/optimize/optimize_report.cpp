/*
 * Renders the optimisation report as one HTML string. optimizeReportPage analyses the base and
 * best folders, then appends sections in order: the header note; the best design against the base
 * (free-value and column tables, figures side by side, fuel breakdown); one progress plot per
 * objective; and either the Pareto front or one plot per free value. The Pareto sections (zoomed
 * plot, front table, full-scale plot) are used when there are two objective columns. Every helper
 * in the anonymous namespace returns an HTML fragment, and text from the inputs passes through
 * escapeXml. Plots are PlotSeries gathered into a Plot and handed to renderPlot.
 */
#include "optimize/optimize_report.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "analysis/comparison_page.h"
#include "analysis/vehicle_analysis.h"
#include "base/shift_jis.h"
#include "input/file_names.h"
#include "page/frame.h"
#include "page/palette.h"
#include "page/svg_plot.h"
#include "page/table.h"
#include "services/version.h"
#include "study/columns.h"

namespace hdfe::optimize {
namespace {

// One colour for each role across all plots: feasible evaluations, infeasible ones, the best or
// front, and the base.
constexpr const char* kFeasible = palette::kBlue;
constexpr const char* kInfeasibleColor = palette::kGrey73;
constexpr const char* kBest = palette::kOrange;
constexpr const char* kBase = palette::kGrey13;

// Callers set dots, width, dash or opacity on the returned series afterwards.
PlotSeries series(std::string name, const char* color, std::vector<double> x = {},
                  std::vector<double> y = {}) {
  PlotSeries s;
  s.name = std::move(name);
  s.color = color;
  s.x = std::move(x);
  s.y = std::move(y);
  return s;
}

std::string shortest(double value) {
  // value == value is false only for NaN, which shows as a dash.
  return value == value ? escapeXml(formatShortest(value)) : std::string("–");
}

std::string percentChange(double base, double value) {
  // Empty when either number is NaN, or when the base is zero, which would divide by zero.
  if (!(base == base) || !(value == value) || base == 0.0) return "";
  // The change is taken relative to the base's magnitude, so the sign follows the direction of
  // change. For example, base −20 and value −22 give (−22 + 20) / 20 · 100 = −10, shown with a
  // minus sign; base 20 and value 22 give +10.
  const double change = (value - base) / std::fabs(base) * 100.0;
  return (change >= 0.0 ? "+" : "−") + fixed(std::fabs(change), 2) + " %";
}

// The page's vehicle as the analysis reads it: the folder's texts.
VehicleAnalysis analysed(const BestFolder& folder) {
  InputFiles files;
  // The analysis reads the texts from a map keyed by file name; a repeated name keeps the later
  // text.
  for (const FolderFile& file : folder.files) files.texts[file.name] = file.text;
  return analyseVehicle(folder.specName, files);
}

// The range of a plot's axis around the values, with a margin; a single
// value gets a range around it.
std::pair<double, double> rangeOf(const std::vector<double>& values) {
  // Starts from an empty range (low +inf, high −inf) and skips NaN and infinities. If nothing
  // finite remains, low <= high fails and the range falls back to 0…1.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const double v : values) {
    if (!std::isfinite(v)) continue;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  if (!(low <= high)) return {0.0, 1.0};
  // The margin is 6 % of the span. For example, 10 and 20 give 9.4…20.6. A lone 50 gives max(0.5,
  // 0.001) = 0.5, so 49.5…50.5; a lone 0 gives ±0.001.
  const double margin = high > low ? (high - low) * 0.06 : std::max(std::fabs(low) * 0.01, 1e-3);
  return {low - margin, high + margin};
}

std::string figureName(const SearchResult& result, std::size_t objective) {
  // objectiveColumns maps an objective's index to its column in result.columns.
  return result.columns.names[result.objectiveColumns[objective]];
}

// An objective's axis: its meaning and unit from the figure table.
std::string figureLabel(const SearchResult& result, std::size_t objective) {
  return study::columnLabel(figureName(result, objective));
}

// A number of a column of the design's table as a reader is shown it (a
// figure with its own decimals, a key to six significant digits), the exact
// double on hover.
std::string valueText(const study::NumericColumns& columns, std::size_t column, double value) {
  if (!(value == value)) return "–";
  // Columns below keyCount are the design's keys and use key formatting. Later columns look up
  // their result column by name to get their own decimals, and fall back to key formatting when
  // none is found.
  const study::ResultColumn* result =
      column < columns.keyCount ? nullptr : study::findResultColumn(columns.names[column]);
  const std::string text =
      result != nullptr ? study::shownText(*result, value) : study::shownKeyText(value);
  return "<span title=\"" + escapeXml(formatShortest(value)) + "\">" + escapeXml(text) + "</span>";
}

// A key's value as the tables show it: numbers to six significant digits
// (the exact value on hover), names as they are.
std::string keyValueText(const study::Value& value) {
  if (const double* real = std::get_if<double>(&value)) {
    return "<span title=\"" + escapeXml(formatShortest(*real)) + "\">" +
           escapeXml(study::shownKeyText(*real)) + "</span>";
  }
  // Non-numeric values carry no hover title and are converted with messageToUtf8 before escaping.
  return escapeXml(messageToUtf8(study::displayValue(value)));
}

std::string objectiveText(const SearchResult& result, std::size_t objective, double value) {
  return valueText(result.columns, result.objectiveColumns[objective], value);
}

std::string freeValuesTable(const OptimizeReport& r, const Trial& best) {
  // One row per free dimension: its name, the searched range, and the values the base and the best
  // design use.
  std::string t = "<table class=\"figures\"><tr>" + head("free value", true) + head("searched") +
                  head("base") + head("best") + "</tr>";
  // Passing no changes gives the values the base files use as they stand. Both lists are indexed
  // by position in space.columns.
  const auto baseValues = study::valuesUsed(r.baseFiles, r.space.columns, {});
  const auto bestValues = study::valuesUsed(r.baseFiles, r.space.columns, best.changes);
  for (std::size_t d = 0; d < r.space.dimensions.size(); ++d) {
    const Dimension& dimension = r.space.dimensions[d];
    std::string searched;
    // A listed dimension shows its count and its first and last entries; a continuous one shows
    // its bounds.
    if (!dimension.values.empty()) {
      searched = std::to_string(dimension.values.size()) + " values, " +
                 keyValueText(dimension.values.front()) + " … " +
                 keyValueText(dimension.values.back());
    } else {
      searched = shortest(dimension.low) + " … " + shortest(dimension.high);
    }
    // The position of the dimension's key in space.columns picks its entry in both value lists.
    const std::size_t column = static_cast<std::size_t>(
        std::find(r.space.columns.begin(), r.space.columns.end(), dimension.key) -
        r.space.columns.begin());
    const auto shown = [&](const std::optional<study::Value>& value) -> std::string {
      if (!value) return "–";
      // A gear dimension's value is a list of ratios, and only entry gear − 1 is shown, so gear 2
      // shows list[1]. A list shorter than the gear shows a dash, as does a missing value.
      if (dimension.gear > 0) {
        const auto& list = std::get<std::vector<double>>(*value);
        const auto gear = static_cast<std::size_t>(dimension.gear);
        return gear <= list.size() ? keyValueText(list[gear - 1]) : "–";
      }
      return keyValueText(*value);
    };
    t += "<tr>" + cell("<code>" + escapeXml(dimension.name) + "</code>", true) + cell(searched) +
         cell(shown(baseValues[column])) + cell("<b>" + shown(bestValues[column]) + "</b>") +
         "</tr>";
  }
  return t + "</table>";
}

// The requirements and the searched figures, base against best.
std::string columnsTable(const OptimizeReport& r, const Trial& best) {
  // Each column appears once: the objectives, then each requirement's column, then any of the four
  // following figures not already shown.
  std::string t = "<table class=\"figures\"><tr>" + head("column", true) + head("required") +
                  head("base") + head("best") + head("best − base") + "</tr>";
  // Each row reads the same column from the base's numbers and the best trial's numbers; the last
  // cell is the change relative to the base.
  const auto row = [&](std::size_t column, const std::string& required) {
    const double base = r.result.base.numbers[column];
    const double value = best.numbers[column];
    const study::NumericColumns& columns = r.result.columns;
    t += "<tr>" + cell("<code>" + escapeXml(columns.names[column]) + "</code>", true) +
         cell(required) + cell(valueText(columns, column, base)) +
         cell("<b>" + valueText(columns, column, value) + "</b>") +
         cell(percentChange(base, value)) + "</tr>";
  };
  std::vector<std::size_t> shown;
  for (std::size_t o = 0; o < r.result.objectiveColumns.size(); ++o) {
    row(r.result.objectiveColumns[o], "maximised");
    shown.push_back(r.result.objectiveColumns[o]);
  }
  for (const study::Requirement& requirement : r.options.requirements) {
    // requirement.index is the column the requirement is bound to; defaulted requirements are
    // marked as such.
    row(requirement.index, "<code>" + escapeXml(requirement.text) + "</code>" +
                               (requirement.byDefault ? " (by default)" : ""));
    shown.push_back(requirement.index);
  }
  // How both follow the cycles, whether required or not.
  for (const char* name : {"urban_behind_target_s", "highway_behind_target_s",
                           "urban_lack_of_torque_s", "highway_lack_of_torque_s"}) {
    // The lookup is dereferenced directly, so these four columns must be among result.columns.
    const std::size_t column = *r.result.columns.find(name);
    if (std::find(shown.begin(), shown.end(), column) == shown.end()) row(column, "");
  }
  return t + "</table>";
}

// An objective of every evaluation in order: feasible and infeasible
// candidates as dots, the best feasible value so far as a line, the base's.
std::string progressPlot(const SearchResult& result, std::size_t objective) {
  PlotSeries feasible = series("feasible", kFeasible);
  PlotSeries infeasible = series("infeasible", kInfeasibleColor);
  PlotSeries best = series("best so far", kBest);
  feasible.dots = infeasible.dots = true;
  feasible.width = infeasible.width = 3.5;
  best.width = 2.0;
  // top starts as NaN so that the first feasible value sets it.
  double top = std::numeric_limits<double>::quiet_NaN();
  for (const Trial& trial : result.trials) {
    const double value = objectiveOf(result, trial, objective);
    if (!std::isfinite(value)) continue;
    PlotSeries& dots = trial.feasible ? feasible : infeasible;
    dots.x.push_back(static_cast<double>(trial.number));
    dots.y.push_back(value);
    // !(value <= top) holds when top is still NaN or the value beats it. The line starts at the
    // first feasible evaluation and repeats the running maximum at each later finite one, feasible
    // or not. For example, feasible 18, infeasible 25, feasible 17, feasible 19 give 18, 18, 18,
    // 19.
    if (trial.feasible && !(value <= top)) top = value;
    if (top == top) {
      best.x.push_back(static_cast<double>(trial.number));
      best.y.push_back(top);
    }
  }
  // The base is a dashed level line from evaluation 1 to the trial count. That count is at least
  // 2, so the line has length even with one trial.
  const double baseValue = result.baseObjectives[objective];
  PlotSeries base = series(
      "base", kBase, {1.0, static_cast<double>(std::max<std::size_t>(result.trials.size(), 2))},
      {baseValue, baseValue});
  base.dash = "6 4";
  Plot plot;
  // The first objective keeps the plain id; later ones append their column name so ids stay
  // distinct on the page.
  plot.id = objective == 0 ? "progress" : "progress-" + figureName(result, objective);
  plot.xLabel = "evaluation";
  plot.yLabel = figureLabel(result, objective);
  plot.xMin = 0.0;
  // The x axis runs from 0 to one past the last evaluation number, with at least 3 as the upper
  // end.
  plot.xMax = static_cast<double>(std::max<std::size_t>(result.trials.size(), 2)) + 1.0;
  // The y range covers every dot and the base. The best line only repeats feasible values, so it
  // needs no entry of its own.
  std::vector<double> all = feasible.y;
  all.insert(all.end(), infeasible.y.begin(), infeasible.y.end());
  all.push_back(baseValue);
  std::tie(plot.yMin, plot.yMax) = rangeOf(all);
  plot.hover = false;
  for (PlotSeries* s : {&infeasible, &feasible, &best, &base}) {
    // Series without points are dropped, such as the best line when no evaluation was feasible.
    if (!s->x.empty()) plot.series.push_back(*s);
  }
  return renderPlot(plot);
}

// The objective against one free value that holds numbers.
std::string dimensionPlot(const OptimizeReport& r, std::size_t d) {
  const Dimension& dimension = r.space.dimensions[d];
  const SearchResult& result = r.result;
  PlotSeries feasible = series("feasible", kFeasible);
  PlotSeries infeasible = series("infeasible", kInfeasibleColor);
  feasible.dots = infeasible.dots = true;
  feasible.width = infeasible.width = 3.5;
  const auto numberOf = [&](double x) {
    // A continuous dimension shows its decision value clamped to its bounds. A listed one shows
    // the entry at its wholeValue index when that entry is a real or a 32-bit integer. Any other
    // entry gives NaN, which the loop below skips.
    if (dimension.values.empty()) return std::clamp(x, dimension.low, dimension.high);
    const study::Value& value =
        dimension.values[static_cast<std::size_t>(wholeValue(dimension, x))];
    if (const double* real = std::get_if<double>(&value)) return *real;
    if (const auto* whole = std::get_if<std::int32_t>(&value)) return static_cast<double>(*whole);
    return std::numeric_limits<double>::quiet_NaN();
  };
  std::vector<double> xs, ys;
  for (const Trial& trial : result.trials) {
    const double x = numberOf(trial.x[d]);
    const double y = objectiveOf(result, trial);
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    PlotSeries& dots = trial.feasible ? feasible : infeasible;
    dots.x.push_back(x);
    dots.y.push_back(y);
    xs.push_back(x);
    ys.push_back(y);
  }
  // A free value with no finite point, such as one listing names, gives no plot at all.
  if (xs.empty()) return "";
  // result.best must be set here. The best design is drawn as one large dot over the others.
  const Trial& bestTrial = result.trials[*result.best];
  PlotSeries best =
      series("best", kBest, {numberOf(bestTrial.x[d])}, {objectiveOf(result, bestTrial)});
  best.dots = true;
  best.width = 9.0;
  Plot plot;
  plot.id = "free-" + dimension.name;
  plot.xLabel = dimension.name;
  plot.yLabel = figureLabel(result, 0);
  std::tie(plot.xMin, plot.xMax) = rangeOf(xs);
  std::tie(plot.yMin, plot.yMax) = rangeOf(ys);
  plot.hover = false;
  for (PlotSeries* s : {&infeasible, &feasible, &best}) {
    if (!s->x.empty()) plot.series.push_back(*s);
  }
  return renderPlot(plot);
}

// The front's points in the order they are joined: by the first objective.
PlotSeries frontSeries(const SearchResult& result, const std::string& name, bool dots) {
  PlotSeries front = series(name, kBest);
  front.dots = dots;
  front.width = dots ? 6.5 : 2.0;
  // pickFront sorts the front by the first objective, highest first. Walking it backwards joins
  // the points in increasing first objective.
  for (auto k = result.front.rbegin(); k != result.front.rend(); ++k) {
    front.x.push_back(objectiveOf(result, result.trials[*k], 0));
    front.y.push_back(objectiveOf(result, result.trials[*k], 1));
  }
  return front;
}

PlotSeries baseSeries(const SearchResult& result) {
  // The base as one large dot at its two objective values.
  PlotSeries base = series("base", kBase, {result.baseObjectives[0]}, {result.baseObjectives[1]});
  base.dots = true;
  base.width = 8.0;
  return base;
}

bool inside(double value, const std::pair<double, double>& range) {
  // A closed range; NaN is never inside.
  return value >= range.first && value <= range.second;
}

// Two figures, scaled to the front: its designs joined, every other
// evaluation that falls in the window faint behind, the base when it does.
std::string frontPlot(const SearchResult& result, bool& baseShown) {
  const PlotSeries front = frontSeries(result, "Pareto front", false);
  // The window comes from the front's points alone. Other evaluations outside it are left out
  // rather than drawn off the plot.
  const std::pair<double, double> xRange = rangeOf(front.x);
  const std::pair<double, double> yRange = rangeOf(front.y);
  PlotSeries feasible = series("feasible, beaten", kFeasible);
  PlotSeries infeasible = series("infeasible", kInfeasibleColor);
  for (PlotSeries* faint : {&feasible, &infeasible}) {
    faint->dots = true;
    faint->width = 4.0;
    faint->opacity = 0.35;
  }
  for (std::size_t k = 0; k < result.trials.size(); ++k) {
    const Trial& trial = result.trials[k];
    const double x = objectiveOf(result, trial, 0);
    const double y = objectiveOf(result, trial, 1);
    // Front members are skipped here because the two front series already draw them.
    if (std::count(result.front.begin(), result.front.end(), k) > 0) continue;
    if (!inside(x, xRange) || !inside(y, yRange)) continue;
    PlotSeries& into = trial.feasible ? feasible : infeasible;
    into.x.push_back(x);
    into.y.push_back(y);
  }
  const PlotSeries base = baseSeries(result);
  // baseShown tells the caller whether the base fits the window; the page's note depends on it.
  baseShown = inside(base.x[0], xRange) && inside(base.y[0], yRange);
  Plot plot;
  plot.id = "front";
  plot.xLabel = figureLabel(result, 0);
  plot.yLabel = figureLabel(result, 1);
  std::tie(plot.xMin, plot.xMax) = xRange;
  std::tie(plot.yMin, plot.yMax) = yRange;
  plot.height = 420.0;
  plot.hover = false;
  for (const PlotSeries* faint : {&infeasible, &feasible}) {
    if (!faint->x.empty()) plot.series.push_back(*faint);
  }
  plot.series.push_back(front);
  plot.series.push_back(frontSeries(result, "front designs", true));
  if (baseShown) plot.series.push_back(base);
  return renderPlot(plot);
}

// Two figures at full scale: every evaluation, feasible and infeasible
// apart, the front and the base.
std::string evaluationsPlot(const SearchResult& result) {
  PlotSeries feasible = series("feasible", kFeasible);
  PlotSeries infeasible = series("infeasible", kInfeasibleColor);
  feasible.dots = infeasible.dots = true;
  feasible.width = infeasible.width = 3.5;
  std::vector<double> xs, ys;
  for (const Trial& trial : result.trials) {
    const double x = objectiveOf(result, trial, 0);
    const double y = objectiveOf(result, trial, 1);
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    PlotSeries& dots = trial.feasible ? feasible : infeasible;
    dots.x.push_back(x);
    dots.y.push_back(y);
    xs.push_back(x);
    ys.push_back(y);
  }
  const PlotSeries base = baseSeries(result);
  // Unlike frontPlot, the base is added to the range, so the full-scale plot always includes it.
  xs.push_back(base.x[0]);
  ys.push_back(base.y[0]);
  Plot plot;
  plot.id = "evaluations";
  plot.xLabel = figureLabel(result, 0);
  plot.yLabel = figureLabel(result, 1);
  std::tie(plot.xMin, plot.xMax) = rangeOf(xs);
  std::tie(plot.yMin, plot.yMax) = rangeOf(ys);
  plot.hover = false;
  for (const PlotSeries* s : {&infeasible, &feasible}) {
    if (!s->x.empty()) plot.series.push_back(*s);
  }
  plot.series.push_back(frontSeries(result, "Pareto front", false));
  plot.series.push_back(base);
  return renderPlot(plot);
}

// A dimension's decision value as the tables show it.
std::string dimensionText(const Dimension& dimension, double x) {
  // There are three cases. A continuous dimension shows its clamped number. A whole one without a
  // list shows shownValue's text. A listed one shows the entry at its wholeValue index.
  if (dimension.values.empty() && !dimension.whole) {
    return keyValueText(std::clamp(x, dimension.low, dimension.high));
  }
  if (dimension.values.empty()) return escapeXml(messageToUtf8(shownValue(dimension, x)));
  return keyValueText(dimension.values[static_cast<std::size_t>(wholeValue(dimension, x))]);
}

// Seconds behind the target and lacking torque, URBAN / HIGHWAY.
std::string followingCells(const study::VariantResult& r) {
  return cell(std::to_string(r.urbanCounts.behindTarget) + " / " +
              std::to_string(r.highwayCounts.behindTarget)) +
         cell(std::to_string(r.urbanCounts.lackOfTorque) + " / " +
              std::to_string(r.highwayCounts.lackOfTorque));
}

std::string frontTable(const OptimizeReport& r) {
  const SearchResult& result = r.result;
  // The first three columns are the evaluation and the two objectives. Then come one column per
  // dimension in space order, matching the indices of trial.x, then the following counts.
  std::string t = "<table class=\"front\"><tr>" + head("evaluation", true) +
                  head(escapeXml(figureLabel(result, 0))) + head(escapeXml(figureLabel(result, 1)));
  for (const Dimension& dimension : r.space.dimensions) t += head(escapeXml(dimension.name));
  t += head("behind the target, s URBAN / HIGHWAY") + head("lack of torque, s URBAN / HIGHWAY") +
       "</tr>";
  // Rows follow result.front's order, which puts the highest first objective first.
  for (const std::size_t k : result.front) {
    const Trial& trial = result.trials[k];
    t += "<tr>" + cell("e" + std::to_string(trial.number), true) +
         cell(objectiveText(result, 0, objectiveOf(result, trial, 0))) +
         cell(objectiveText(result, 1, objectiveOf(result, trial, 1)));
    for (std::size_t d = 0; d < r.space.dimensions.size(); ++d) {
      t += cell(dimensionText(r.space.dimensions[d], trial.x[d]));
    }
    t += followingCells(trial.result) + "</tr>";
  }
  return t + "</table>";
}

std::string countsNote(const OptimizeReport& r) {
  const SearchResult& result = r.result;
  std::string text = std::to_string(result.trials.size()) + " evaluations (" +
                     std::to_string(result.stopped) + " stopped) in " +
                     std::to_string(result.generations + 1) + " generations, " +
                     fixed(result.seconds, 1) + " s on " + std::to_string(result.threads) +
                     (result.threads == 1 ? " thread" : " threads");
  if (result.repeats > 0) {
    text += "; " + std::to_string(result.repeats) + " proposals repeated an earlier candidate";
  }
  if (result.refused > 0) {
    text += "; " + std::to_string(result.refused) + " with gear ratios out of order not evaluated";
  }
  for (std::size_t k = 0; k < r.options.requirements.size(); ++k) {
    // failedFirst[k] counts trials whose first failed requirement was k, so a trial that fails
    // several requirements is counted once.
    text += "; <code>" + escapeXml(r.options.requirements[k].text) + "</code> failed first by " +
            std::to_string(result.failedFirst[k]);
  }
  if (result.interrupted) text += ". Interrupted: the best found so far";
  return "<p class=\"note\">" + text + ".</p>";
}

// The requirements the base fails: the search started from it.
std::string baseFailures(const OptimizeReport& r) {
  const SearchResult& result = r.result;
  // Nothing is shown when the base meets every requirement.
  if (result.baseFailed.empty()) return "";
  std::string items;
  for (const std::size_t k : result.baseFailed) {
    const study::Requirement& requirement = r.options.requirements[k];
    items += "<li><code>" + escapeXml(requirement.text) + "</code>: <code>" +
             escapeXml(requirement.column) + "</code> " +
             escapeXml(study::missText(requirement, result.base.numbers, result.base.numbers,
                                       result.columns)) +
             "</li>";
  }
  return "<p class=\"alert\">The base fails " + std::to_string(result.baseFailed.size()) +
         (result.baseFailed.size() == 1 ? " requirement" : " requirements") +
         "; the search started from it and the best design meets every one:</p><ul>" + items +
         "</ul>";
}

// The own routes the designs were also evaluated on, with their best and
// base figures in the history's columns.
std::string routesNote(const study::FigureScope& scope) {
  // Returns empty without routes. Otherwise the text starts with a space, because it is appended
  // inside the header note's sentence.
  if (scope.routes.empty()) return {};
  std::string names;
  for (const auto& route : scope.routes) {
    names += (names.empty() ? "" : ", ") + ("<code>" + escapeXml(route->name) + "</code>");
  }
  return " Own routes: " + names +
         " (their figures are not certification figures; gear schedules made by the rule).";
}

std::string headerNote(const OptimizeReport& r) {
  std::string searched;
  for (const Dimension& dimension : r.space.dimensions) {
    searched += (searched.empty() ? "" : ", ") + ("<code>" + escapeXml(dimension.name) + "</code>");
  }
  return "<p class=\"note\">Base <code>" + escapeXml(messageToUtf8(r.specName)) +
         "</code> · free: " + searched + " · at most " + std::to_string(r.options.evaluations) +
         " evaluations, seed " + std::to_string(r.options.seed) + " · hdfe-optimize, " +
         kVersionText +
         ". Every candidate is evaluated as hdfe evaluates it, with both gear schedules made by "
         "the hdfe-schedule rule; the base too." +
         routesNote(r.options.scope) + "</p>";
}

}  // namespace

std::string optimizeReportPage(const OptimizeReport& r) {
  const SearchResult& result = r.result;
  // Both folders are analysed afresh from their texts to feed the side-by-side figures and the
  // fuel breakdown.
  const VehicleAnalysis baseAnalysis = analysed(r.base);
  const VehicleAnalysis bestAnalysis = analysed(r.best);
  const ReportVehicle base{baseAnalysis, "base, schedules made", {}};
  const ReportVehicle best{bestAnalysis, "best", {}};
  const std::string vehicle = escapeXml(baseAnalysis.vehicle.texts.name);
  // Two objective columns select the Pareto sections; one selects a plot per free value.
  const bool pareto = result.objectiveColumns.size() == 2;
  std::string page = reportPageStart(messageToUtf8(r.specName) + " — drivetrain optimisation");
  page += "<h1>" + vehicle + " — drivetrain optimisation</h1>" + headerNote(r);
  page += "<h2>1. Best design against the base</h2>";
  if (pareto) {
    page +=
        "<p class=\"note\">With two figures the best design is the front's point with the "
        "highest <code>" +
        escapeXml(figureName(result, 0)) + "</code>; the front is in section 3.</p>";
  }
  page += baseFailures(r);
  // result.best must be set, since it indexes result.trials directly.
  const Trial& bestTrial = result.trials[*result.best];
  page += "<p>Evaluation " + std::to_string(bestTrial.number) + ", generation " +
          std::to_string(bestTrial.generation) + ". A is the base, B the best design.</p>";
  page += "<div class=\"cols\">" + freeValuesTable(r, bestTrial) + columnsTable(r, bestTrial) +
          "</div>";
  page += figuresSideBySide(base, best);
  page += "<h3>Why the fuel differs</h3>" + fuelDifferenceBreakdown(base, best);
  page += "<h2>2. Progress of the search</h2>" + countsNote(r);
  for (std::size_t o = 0; o < result.objectiveColumns.size(); ++o) {
    page += progressPlot(result, o);
  }
  page += "<h2>" +
          std::string(pareto ? "3. Pareto front" : "3. The objective against each free value") +
          "</h2>";
  if (pareto) {
    bool baseShown = false;
    // The zoomed plot is rendered before the note is written, so that baseShown is known when the
    // note says where the base lies.
    const std::string zoomed = frontPlot(result, baseShown);
    page += "<p class=\"note\">The " + std::to_string(result.front.size()) +
            " feasible designs no other feasible design beats in both figures, the plot scaled "
            "to them; the other evaluations that fall in this window are faint behind, feasible "
            "ones blue "
            "(each beaten by a design of the front), infeasible ones grey (they may lie "
            "beyond the front: they miss a requirement). " +
            (baseShown ? std::string("The base is the black dot.")
                       : "The base (" + objectiveText(result, 0, result.baseObjectives[0]) + ", " +
                             objectiveText(result, 1, result.baseObjectives[1]) +
                             ") lies outside this window.") +
            " The second plot shows every evaluation at full scale.</p>";
    page += zoomed + frontTable(r) + evaluationsPlot(result);
  } else {
    for (std::size_t d = 0; d < r.space.dimensions.size(); ++d) page += dimensionPlot(r, d);
  }
  page += reportPageEnd();
  return page;
}

}  // namespace hdfe::optimize
