#include "optimize/optimize_report.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "analysis/html_report.h"
#include "analysis/svg_plot.h"
#include "analysis/vehicle_analysis.h"
#include "base/shift_jis.h"
#include "input/file_names.h"
#include "run/version.h"
#include "study/columns.h"

namespace hdfe::optimize {
namespace {

constexpr const char* kFeasible = "#1f5fa8";
constexpr const char* kInfeasibleColor = "#b9b9b9";
constexpr const char* kBest = "#d9730d";
constexpr const char* kBase = "#222222";

std::string cell(const std::string& text, bool left = false) {
  return std::string(left ? "<td class=\"l\">" : "<td>") + text + "</td>";
}
std::string head(const std::string& text, bool left = false) {
  return std::string(left ? "<th class=\"l\">" : "<th>") + text + "</th>";
}

PlotSeries series(std::string name, const char* color, std::vector<double> x = {},
                  std::vector<double> y = {}) {
  PlotSeries s;
  s.Name = std::move(name);
  s.Color = color;
  s.X = std::move(x);
  s.Y = std::move(y);
  return s;
}

std::string shortest(double value) {
  return value == value ? escapeXml(formatShortest(value)) : std::string("–");
}

std::string percentChange(double base, double value) {
  if (!(base == base) || !(value == value) || base == 0.0) return "";
  const double change = (value - base) / std::fabs(base) * 100.0;
  return (change >= 0.0 ? "+" : "−") + fixed(std::fabs(change), 2) + " %";
}

// The page's vehicle as the analysis reads it: the folder's texts.
VehicleAnalysis analysed(const BestFolder& folder) {
  InputFiles files;
  for (const FolderFile& file : folder.files) files.texts[file.name] = file.text;
  return analyseVehicle(folder.specName, files);
}

// The range of a plot's axis around the values, with a margin; a single
// value gets a range around it.
std::pair<double, double> rangeOf(const std::vector<double>& values) {
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const double v : values) {
    if (!std::isfinite(v)) continue;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  if (!(low <= high)) return {0.0, 1.0};
  const double margin = high > low ? (high - low) * 0.06 : std::max(std::fabs(low) * 0.01, 1e-3);
  return {low - margin, high + margin};
}

std::string figureName(const SearchResult& result, std::size_t objective) {
  return result.columns.names[result.objectiveColumns[objective]];
}

std::string freeValuesTable(const OptimizeReport& r, const Trial& best) {
  std::string t = "<table class=\"figures\"><tr>" + head("free value", true) + head("searched") +
                  head("base") + head("best") + "</tr>";
  const auto baseValues = study::valuesUsed(r.baseFiles, r.space.columns, {});
  const auto bestValues = study::valuesUsed(r.baseFiles, r.space.columns, best.changes);
  for (std::size_t d = 0; d < r.space.dimensions.size(); ++d) {
    const Dimension& dimension = r.space.dimensions[d];
    std::string searched;
    if (!dimension.values.empty()) {
      searched = std::to_string(dimension.values.size()) + " values, " +
                 escapeXml(messageToUtf8(study::displayValue(dimension.values.front()))) + " … " +
                 escapeXml(messageToUtf8(study::displayValue(dimension.values.back())));
    } else {
      searched = shortest(dimension.low) + " … " + shortest(dimension.high);
    }
    const std::size_t column = static_cast<std::size_t>(
        std::find(r.space.columns.begin(), r.space.columns.end(), dimension.key) -
        r.space.columns.begin());
    const auto shown = [&](const std::optional<study::Value>& value) -> std::string {
      if (!value) return "–";
      if (dimension.gear > 0) {
        const auto& list = std::get<std::vector<double>>(*value);
        const auto gear = static_cast<std::size_t>(dimension.gear);
        return gear <= list.size() ? shortest(list[gear - 1]) : "–";
      }
      return escapeXml(messageToUtf8(study::displayValue(*value)));
    };
    t += "<tr>" + cell("<code>" + escapeXml(dimension.name) + "</code>", true) + cell(searched) +
         cell(shown(baseValues[column])) + cell("<b>" + shown(bestValues[column]) + "</b>") +
         "</tr>";
  }
  return t + "</table>";
}

// The requirements and the searched figures, base against best.
std::string columnsTable(const OptimizeReport& r, const Trial& best) {
  std::string t = "<table class=\"figures\"><tr>" + head("column", true) + head("required") +
                  head("base") + head("best") + head("best − base") + "</tr>";
  const auto row = [&](std::size_t column, const std::string& required) {
    const double base = r.result.base.numbers[column];
    const double value = best.numbers[column];
    t += "<tr>" + cell("<code>" + escapeXml(r.result.columns.names[column]) + "</code>", true) +
         cell(required) + cell(shortest(base)) + cell("<b>" + shortest(value) + "</b>") +
         cell(percentChange(base, value)) + "</tr>";
  };
  std::vector<std::size_t> shown;
  for (std::size_t o = 0; o < r.result.objectiveColumns.size(); ++o) {
    row(r.result.objectiveColumns[o], "maximised");
    shown.push_back(r.result.objectiveColumns[o]);
  }
  for (const study::Requirement& requirement : r.options.requirements) {
    row(requirement.index, "<code>" + escapeXml(requirement.text) + "</code>" +
                               (requirement.byDefault ? " (by default)" : ""));
    shown.push_back(requirement.index);
  }
  // How both follow the cycles, whether required or not.
  for (const char* name : {"urban_behind_target_s", "highway_behind_target_s",
                           "urban_lack_of_torque_s", "highway_lack_of_torque_s"}) {
    const std::size_t column = *r.result.columns.find(name);
    if (std::find(shown.begin(), shown.end(), column) == shown.end()) row(column, "");
  }
  return t + "</table>";
}

// The objective of every evaluation in order: feasible and infeasible
// candidates as dots, the best feasible value so far as a line, the base's.
std::string progressPlot(const SearchResult& result) {
  PlotSeries feasible = series("feasible", kFeasible);
  PlotSeries infeasible = series("infeasible", kInfeasibleColor);
  PlotSeries best = series("best so far", kBest);
  feasible.Dots = infeasible.Dots = true;
  feasible.Width = infeasible.Width = 3.5;
  best.Width = 2.0;
  double top = std::numeric_limits<double>::quiet_NaN();
  for (const Trial& trial : result.trials) {
    const double value = objectiveOf(result, trial);
    if (!std::isfinite(value)) continue;
    PlotSeries& dots = trial.feasible ? feasible : infeasible;
    dots.X.push_back(static_cast<double>(trial.number));
    dots.Y.push_back(value);
    if (trial.feasible && !(value <= top)) top = value;
    if (top == top) {
      best.X.push_back(static_cast<double>(trial.number));
      best.Y.push_back(top);
    }
  }
  const double baseValue = result.baseObjectives.front();
  PlotSeries base = series(
      "base", kBase, {1.0, static_cast<double>(std::max<std::size_t>(result.trials.size(), 2))},
      {baseValue, baseValue});
  base.Dash = "6 4";
  Plot plot;
  plot.Id = "progress";
  plot.XLabel = "evaluation";
  plot.YLabel = figureName(result, 0);
  plot.XMin = 0.0;
  plot.XMax = static_cast<double>(std::max<std::size_t>(result.trials.size(), 2)) + 1.0;
  std::vector<double> all = feasible.Y;
  all.insert(all.end(), infeasible.Y.begin(), infeasible.Y.end());
  all.push_back(baseValue);
  std::tie(plot.YMin, plot.YMax) = rangeOf(all);
  plot.Hover = false;
  for (PlotSeries* s : {&infeasible, &feasible, &best, &base}) {
    if (!s->X.empty()) plot.Series.push_back(*s);
  }
  return renderPlot(plot);
}

// The objective against one free value that holds numbers.
std::string dimensionPlot(const OptimizeReport& r, std::size_t d) {
  const Dimension& dimension = r.space.dimensions[d];
  const SearchResult& result = r.result;
  PlotSeries feasible = series("feasible", kFeasible);
  PlotSeries infeasible = series("infeasible", kInfeasibleColor);
  feasible.Dots = infeasible.Dots = true;
  feasible.Width = infeasible.Width = 3.5;
  const auto numberOf = [&](double x) {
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
    dots.X.push_back(x);
    dots.Y.push_back(y);
    xs.push_back(x);
    ys.push_back(y);
  }
  if (xs.empty()) return "";
  const Trial& bestTrial = result.trials[*result.best];
  PlotSeries best =
      series("best", kBest, {numberOf(bestTrial.x[d])}, {objectiveOf(result, bestTrial)});
  best.Dots = true;
  best.Width = 9.0;
  Plot plot;
  plot.Id = "free-" + dimension.name;
  plot.XLabel = dimension.name;
  plot.YLabel = figureName(result, 0);
  std::tie(plot.XMin, plot.XMax) = rangeOf(xs);
  std::tie(plot.YMin, plot.YMax) = rangeOf(ys);
  plot.Hover = false;
  for (PlotSeries* s : {&infeasible, &feasible, &best}) {
    if (!s->X.empty()) plot.Series.push_back(*s);
  }
  return renderPlot(plot);
}

// Two figures: every candidate, the front of the feasible ones, the base.
std::string frontPlot(const SearchResult& result) {
  PlotSeries feasible = series("feasible", kFeasible);
  PlotSeries infeasible = series("infeasible", kInfeasibleColor);
  feasible.Dots = infeasible.Dots = true;
  feasible.Width = infeasible.Width = 3.5;
  std::vector<double> xs, ys;
  for (const Trial& trial : result.trials) {
    const double x = objectiveOf(result, trial, 0);
    const double y = objectiveOf(result, trial, 1);
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    PlotSeries& dots = trial.feasible ? feasible : infeasible;
    dots.X.push_back(x);
    dots.Y.push_back(y);
    xs.push_back(x);
    ys.push_back(y);
  }
  PlotSeries front = series("Pareto front", kBest);
  front.Width = 2.0;
  for (auto k = result.front.rbegin(); k != result.front.rend(); ++k) {
    front.X.push_back(objectiveOf(result, result.trials[*k], 0));
    front.Y.push_back(objectiveOf(result, result.trials[*k], 1));
  }
  PlotSeries base = series("base", kBase, {result.baseObjectives[0]}, {result.baseObjectives[1]});
  base.Dots = true;
  base.Width = 8.0;
  xs.push_back(result.baseObjectives[0]);
  ys.push_back(result.baseObjectives[1]);
  Plot plot;
  plot.Id = "front";
  plot.XLabel = figureName(result, 0);
  plot.YLabel = figureName(result, 1);
  std::tie(plot.XMin, plot.XMax) = rangeOf(xs);
  std::tie(plot.YMin, plot.YMax) = rangeOf(ys);
  plot.Height = 420.0;
  plot.Hover = false;
  for (PlotSeries* s : {&infeasible, &feasible, &front, &base}) {
    if (!s->X.empty()) plot.Series.push_back(*s);
  }
  return renderPlot(plot);
}

std::string frontTable(const OptimizeReport& r) {
  const SearchResult& result = r.result;
  std::string t = "<table class=\"front\"><tr>" + head("evaluation", true) +
                  head(escapeXml(figureName(result, 0))) + head(escapeXml(figureName(result, 1)));
  for (const Dimension& dimension : r.space.dimensions) t += head(escapeXml(dimension.name));
  t += "</tr>";
  for (const std::size_t k : result.front) {
    const Trial& trial = result.trials[k];
    t += "<tr>" + cell("e" + std::to_string(trial.number), true) +
         cell(shortest(objectiveOf(result, trial, 0))) +
         cell(shortest(objectiveOf(result, trial, 1)));
    for (std::size_t d = 0; d < r.space.dimensions.size(); ++d) {
      t += cell(escapeXml(messageToUtf8(shownValue(r.space.dimensions[d], trial.x[d]))));
    }
    t += "</tr>";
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
    text += "; <code>" + escapeXml(r.options.requirements[k].text) + "</code> failed first by " +
            std::to_string(result.failedFirst[k]);
  }
  if (result.interrupted) text += ". Interrupted: the best found so far";
  return "<p class=\"note\">" + text + ".</p>";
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
         "the hdfe-schedule rule; the base too.</p>";
}

}  // namespace

std::string optimizeReportPage(const OptimizeReport& r) {
  const SearchResult& result = r.result;
  const VehicleAnalysis baseAnalysis = analysed(r.base);
  const VehicleAnalysis bestAnalysis = analysed(r.best);
  const ReportVehicle base{baseAnalysis, "base, schedules made", {}};
  const ReportVehicle best{bestAnalysis, "best", {}};
  const std::string vehicle =
      escapeXml(shiftJisToUtf8(baseAnalysis.vehicle.run.settings.VehicleName));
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
  const Trial& bestTrial = result.trials[*result.best];
  page += "<p>Evaluation " + std::to_string(bestTrial.number) + ", generation " +
          std::to_string(bestTrial.generation) + ". A is the base, B the best design.</p>";
  page += "<div class=\"cols\">" + freeValuesTable(r, bestTrial) + columnsTable(r, bestTrial) +
          "</div>";
  page += figuresSideBySide(base, best);
  page += "<h3>Why the fuel differs</h3>" + fuelDifferenceBreakdown(base, best);
  page += "<h2>2. Progress of the search</h2>" + countsNote(r) + progressPlot(result);
  page += "<h2>" +
          std::string(pareto ? "3. Pareto front" : "3. The objective against each free value") +
          "</h2>";
  if (pareto) {
    page += frontPlot(result) + frontTable(r);
  } else {
    for (std::size_t d = 0; d < r.space.dimensions.size(); ++d) page += dimensionPlot(r, d);
  }
  page += reportPageEnd();
  return page;
}

}  // namespace hdfe::optimize
