/*
 * Writes a study's console report: how many variants meet the requirements, a ranking of the best
 * variants, a run summary with its throughput, the sensitivity table, the percentile spreads and
 * the list of keys. Each table is built as rows of string cells with the header as the first row,
 * then handed to printAligned, which pads every column to its widest cell. printSummary calls
 * printRequirements, then printBest unless the run was a sensitivity or a sample, and then states
 * the throughput. Missing values show as "-" for a route, "stopped" for a sensitivity side and
 * empty text for NaN.
 */
#include "study/console_summary.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/fields.h"
#include "base/shift_jis.h"
#include "eval/figure_table.h"
#include "study/keys.h"
#include "study/requirements.h"
#include "study/sampling.h"

namespace hdfe::study {
namespace {

// The URBAN value, a slash, then the HIGHWAY value: 3 and 0 give "3/0".
std::string bothCycles(std::int32_t urban, std::int32_t highway) {
  return std::to_string(urban) + "/" + std::to_string(highway);
}

// Rows of cells, each column as wide as its widest cell (counted in
// characters, not bytes), two blanks between columns.
void printAligned(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
  // Counts every byte that is not a UTF-8 continuation byte (bit pattern 10xxxxxx), so a character
  // of two or three bytes counts as one.
  const auto width = [](const std::string& text) {
    std::size_t characters = 0;
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return characters;
  };
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length, so widths grows to the longest row and every cell has a width.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], width(row[c]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // No blanks follow the last cell of a line. Every other cell is padded by the width
      // difference plus two: a cell of 4 characters in a column 7 wide gets 5 blanks.
      if (c + 1 < row.size()) line.append(widths[c] - width(row[c]) + 2, ' ');
    }
    out << line << '\n';
  }
}

// A row's own routes, one entry per route of the header in the scope's
// order; a route the row has no figures for (the base stopped on it) shows
// a dash.
void addRoutes(std::vector<std::string>& row, const std::vector<RouteFigureSet>& routes,
               std::size_t count) {
  // Each route gives two cells, km/l to four decimals and the seconds behind the target. There are
  // always `count` pairs, so a row with fewer routes still lines up with the header.
  for (std::size_t k = 0; k < count; ++k) {
    row.push_back(k < routes.size() ? formatFixed(routes[k].figures.FuelEconomy, 4) : "-");
    row.push_back(k < routes.size() ? std::to_string(routes[k].counts.behindTarget) : "-");
  }
}

void printBest(std::ostream& out, const StudyPlan& plan, const StudySummary& summary,
               bool withRequirements) {
  // With nothing ranked, the message appears only when requirements were set and at least one
  // variant was written; otherwise nothing is printed.
  if (summary.best.empty()) {
    if (withRequirements && summary.written > 0) out << "No variant meets every requirement.\n";
    return;
  }
  out << (withRequirements ? "Best feasible variants by AVERAGE (km/l):\n"
                           : "Best variants by AVERAGE (km/l):\n");
  // How each followed the cycles, URBAN/HIGHWAY: seconds behind the target
  // and with the lack-of-torque caution.
  std::vector<std::vector<std::string>> rows{
      {"rank", "name", "AVERAGE", "URBAN", "HIGHWAY", "behind s U/H", "no torque s U/H"}};
  // Own routes after the cycles: km/l and seconds behind the route's target.
  const std::size_t routes = summary.best.front().routes.size();
  for (const RouteFigureSet& route : summary.best.front().routes) {
    rows.front().push_back(route.name + " km/l");
    rows.front().push_back(route.name + " behind s");
  }
  for (const StudyKey* key : plan.columns()) rows.front().emplace_back(key->name);
  // The base row appears only for a complete base; its key values follow its figures, as they do
  // in each ranked row.
  if (summary.base && summary.base->result.complete) {
    const VariantResult& base = summary.base->result;
    rows.push_back({"base", "(base)", formatFixed(base.derived.AverageFC, 4),
                    formatFixed(base.urban.FuelEconomy, 4),
                    formatFixed(base.highway.FuelEconomy, 4),
                    bothCycles(base.urbanCounts.behindTarget, base.highwayCounts.behindTarget),
                    bothCycles(base.urbanCounts.lackOfTorque, base.highwayCounts.lackOfTorque)});
    addRoutes(rows.back(), base.routes, routes);
    rows.back().insert(rows.back().end(), summary.base->values.begin(), summary.base->values.end());
  }
  for (std::size_t k = 0; k < summary.best.size(); ++k) {
    const RankedVariant& best = summary.best[k];
    // Ranks count from 1. The name goes through messageToUtf8 so that printAligned, which counts
    // UTF-8 characters, pads it correctly.
    std::vector<std::string> row{
        std::to_string(k + 1),
        messageToUtf8(best.name),
        formatFixed(best.average, 4),
        formatFixed(best.urban, 4),
        formatFixed(best.highway, 4),
        bothCycles(best.urbanCounts.behindTarget, best.highwayCounts.behindTarget),
        bothCycles(best.urbanCounts.lackOfTorque, best.highwayCounts.lackOfTorque)};
    addRoutes(row, best.routes, routes);
    row.insert(row.end(), best.values.begin(), best.values.end());
    rows.push_back(std::move(row));
  }
  printAligned(out, rows);
}

void printRequirements(std::ostream& out, const StudyOptions& options,
                       const StudySummary& summary) {
  if (options.requirements.empty()) return;
  if (summary.base && !summary.base->result.complete) {
    // These run only with a stopped base. `typed` looks for requirements against the base that
    // were not added by default, `byDefault` looks for the default ones, and each adds its own
    // clause to the single warning line.
    const bool byDefault = std::any_of(options.requirements.begin(), options.requirements.end(),
                                       [](const Requirement& r) { return r.byDefault; });
    const bool typed =
        std::any_of(options.requirements.begin(), options.requirements.end(),
                    [](const Requirement& r) { return r.againstBase && !r.byDefault; });
    out << "Warning: the base vehicle stopped (" << summary.base->result.message << ")";
    if (typed) out << "; every requirement of yours against base fails";
    if (byDefault) {
      out << "; every variant that completes the cycles follows them better than the base, so "
             "the default requirements hold for it: see the seconds behind the target in the "
             "ranking";
    }
    out << ".\n";
  }
  out << summary.feasible << " of " << summary.written << " variants meet every requirement";
  if (summary.stopped > 0) out << "; " << summary.stopped << " stopped";
  out << ".\n";
  // One line per requirement, with failedFirst read at the same index, so failedFirst must hold an
  // entry for each requirement.
  for (std::size_t k = 0; k < options.requirements.size(); ++k) {
    out << "  " << options.requirements[k].text << ": failed first by " << summary.failedFirst[k];
    if (options.requirements[k].byDefault) {
      out << " (by default: no more seconds behind the target than the base; " << kAllowBehindTarget
          << " lifts it)";
    }
    out << '\n';
  }
}

// Changes in % of the base figure, "stopped" where the variant has none.
std::string changeText(const SensitivitySide& side, const BaseResult& base, std::size_t column) {
  // A side that stopped carries a message and has no numbers to compare.
  if (!side.message.empty()) return "stopped";
  const double reference = base.numbers[column];
  // Example: a base of 8.0 and a side of 8.2 give +2.5 %, written with three decimals. A base of 0
  // gives an infinite change, or NaN when the side is 0 too, and NaN is shown as empty text.
  const double change = (side.numbers[column] - reference) / reference * 100.0;
  if (!(change == change)) return "";
  return formatSignedFixed(change, 3);
}

// The text, then blanks up to `width` characters, as a column of the key list.
std::string padded(std::string_view text, std::size_t width) {
  std::string cell(text);
  // Counts bytes, not characters, and never cuts a longer text, so such a cell pushes the rest of
  // its line to the right.
  if (cell.size() < width) cell.append(width - cell.size(), ' ');
  return cell;
}

}  // namespace

void printKeys(std::ostream& out) {
  out << "Keys (* changes what the gear schedule rule chooses: the ratios, engine speeds, "
         "full-load "
         "torque, masses and resistances; gear schedules are made for each variant by "
         "default)\n";
  for (const StudyKey& key : studyKeys()) {
    // The curve keys change the fuel map and torque curve files as a whole;
    // the load keys stand in for the category table's values.
    const std::string place = key.file == KeyFile::Curves || key.file == KeyFile::Body
                                  ? std::string()
                                  : "value " + std::to_string(key.slot + 1);
    // Drivetrain keys are starred, and the slot is shown counting from 1.
    out << "  " << (key.drivetrain ? '*' : ' ') << ' ' << padded(key.name, 22)
        << padded(keyFileName(key.file), 15) << padded(place, 10) << key.meaning << '\n';
  }
}

void printSummary(std::ostream& out, const StudyPlan& plan, const StudyOptions& options,
                  const StudySummary& summary, bool sampledOrMoved) {
  // A copy, because a failed thread start replaces it with the number of threads actually running
  // for the throughput line.
  unsigned jobs = options.jobs;
  printRequirements(out, options, summary);
  // Rankings are for grids and variants files: a sensitivity or a sample
  // has no best variant to build.
  if (!sampledOrMoved) printBest(out, plan, summary, !options.requirements.empty());
  // With no elapsed time the rate is 0 rather than a division by zero.
  const double rate =
      summary.seconds > 0.0 ? static_cast<double>(summary.written) / summary.seconds : 0.0;
  if (summary.threadFailure) {
    out << "Note: only " << summary.threads << " of " << jobs
        << " evaluation threads could be started (" << *summary.threadFailure
        << "; the system's limit of processes and threads per user, ulimit -u, or its memory); "
           "--jobs "
        << summary.threads << " asks for no more.\n";
    jobs = summary.threads;
  }
  out << summary.written << " of " << summary.total
      << " variants evaluated: " << summary.written - summary.stopped << " complete, "
      << summary.stopped << " stopped; " << formatFixed(summary.seconds, 1) << " s, "
      << formatFixed(rate, 1) << " variants/s on " << jobs << (jobs == 1 ? " thread" : " threads")
      << ".\n";
  if (summary.interrupted) out << "Interrupted: the rows of the variants done are written.\n";
}

void printSensitivity(std::ostream& out, std::vector<SensitivityEntry> entries,
                      const StudySummary& summary, double percent) {
  // Changes are relative to the base, so a missing or stopped base ends the report with its
  // reason, or "not evaluated" when there is no base.
  if (!summary.base || !summary.base->result.complete) {
    out << "The base vehicle stopped ("
        << (summary.base ? summary.base->result.message : std::string("not evaluated"))
        << "): no change can be given.\n";
    return;
  }
  const BaseResult& base = *summary.base;
  // AVERAGE, URBAN and HIGHWAY, then each own route's km/l.
  struct Shown {
    std::string label;
    std::size_t column;
  };
  std::vector<Shown> shown;
  // The three cycle figures are looked up by name among the table's columns and dereferenced, so
  // those columns must be present.
  for (const auto& [span, quantity] :
       {std::pair{Span::Average, Quantity::WithKf}, std::pair{Span::Urban, Quantity::FuelEconomy},
        std::pair{Span::Highway, Quantity::FuelEconomy}}) {
    shown.push_back({std::string(spanName(span)),
                     *summary.columns.find(std::string(findFigure(span, quantity)->name))});
  }
  const NumericColumns& columns = summary.columns;
  for (std::size_t c = columns.routeStart; c < columns.names.size(); ++c) {
    const RouteFigureColumn* route = columns.routeColumn(c);
    // Only a route's fuel economy column is shown, labelled with the column name minus its suffix,
    // which is the route's name.
    if (route == nullptr || route->quantity != Quantity::FuelEconomy) continue;
    const std::string& name = columns.names[c];
    shown.push_back({name.substr(0, name.size() - route->suffix.size()), c});
  }
  // Entries are sorted by their change in the first shown figure, AVERAGE. They are taken by
  // value, so the caller's order is kept.
  entries = byLargestChange(std::move(entries), base.numbers, shown.front().column);
  const std::string step = formatShortest(percent);
  out << "Sensitivity: each key alone at -" << step << " % and +" << step
      << " % of its base value; change of each figure in % of the base's (";
  for (std::size_t k = 0; k < shown.size(); ++k) {
    out << (k > 0 ? ", " : "") << shown[k].label << ' '
        << formatFixed(base.numbers[shown[k].column], 4);
  }
  out << " km/l), largest first:\n";
  // For a percent of 5 the step text is "5" and the heads read "-5 %" and "+5 %"; each figure then
  // gets a minus and a plus column.
  std::vector<std::string> head{"key", "base", "-" + step + " %", "+" + step + " %"};
  for (const Shown& figure : shown) {
    head.push_back(figure.label + "-");
    head.push_back(figure.label + "+");
  }
  std::vector<std::vector<std::string>> rows{head};
  for (const SensitivityEntry& entry : entries) {
    std::vector<std::string> row{std::string(entry.key->name), formatShortest(entry.base),
                                 formatShortest(entry.low.value), formatShortest(entry.high.value)};
    for (const Shown& figure : shown) {
      row.push_back(changeText(entry.low, base, figure.column));
      row.push_back(changeText(entry.high, base, figure.column));
    }
    rows.push_back(std::move(row));
  }
  printAligned(out, rows);
}

void printSpreads(std::ostream& out, const StudySummary& summary) {
  // Variants written minus those stopped; the spreads themselves come from columnSpreads.
  const std::size_t complete = summary.written - summary.stopped;
  out << "Spread over the " << complete << " complete variants (percentiles):\n";
  std::vector<std::vector<std::string>> rows{{"column", "n", "5 %", "50 %", "95 %"}};
  // NaN percentiles stay empty; the others show six significant digits.
  const auto shown = [](double value) {
    if (!(value == value)) return std::string();
    return formatGeneral(value, 6);
  };
  for (const ColumnSpread& spread : columnSpreads(summary)) {
    rows.push_back({spread.name, std::to_string(spread.count), shown(spread.p5), shown(spread.p50),
                    shown(spread.p95)});
  }
  printAligned(out, rows);
}

}  // namespace hdfe::study
