#pragma once
// The numeric result columns of a study table, in table order: the figures
// of the three spans and the AVERAGE, the seconds of each cycle the vehicle
// lacked torque, fell behind the target and ran outside the measured map, and
// the drivetrain limits. Requirements, sensitivity and
// sample summaries name these columns; the table writes them.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eval/figure_table.h"
#include "study/evaluate.h"
#include "study/keys.h"

namespace hdfe::study {

struct ResultColumn {
  std::string_view name;
  std::string_view unit;
  std::string_view meaning;
  bool seconds;  // a count of seconds, written as a whole number
  // One of the two: the evaluation's figure, or a drivetrain limit.
  const FigureColumn* figure;
  double (*limit)(const DrivetrainLimits& limits);
  // The decimals a page or console shows it with: the figure's own, as the
  // results file prints it (0 for a count of seconds).
  int decimals = 4;
  // NaN where the variant has none (a figure of a stopped variant).
  double value(const VariantResult& result) const;
};

// The values of a variant the evaluation's figures are taken from.
FigureSet figureSetOf(const VariantResult& result);

std::span<const ResultColumn> resultColumns();
const ResultColumn* findResultColumn(std::string_view name);

// A column's value as the table writes it: empty for NaN, the shortest text
// that reads back as the same double otherwise.
std::string columnText(const ResultColumn& column, double value);

// Every numeric column of a study's table by name: the numeric varied keys,
// then the result columns, then each own route's figures (ROUTE_km_per_l,
// ...) in the scope's order. A row's numbers are in this order.
struct NumericColumns {
  std::vector<std::string> names;
  std::size_t keyCount = 0;    // the first names are keys
  std::size_t routeStart = 0;  // the first route column (names.size() when none)
  std::optional<std::size_t> find(std::string_view name) const;
  // The route figure a column holds; null for a key or a result column.
  const RouteFigureColumn* routeColumn(std::size_t index) const;
};

NumericColumns numericColumns(const std::vector<const StudyKey*>& keys,
                              const FigureScope& scope = {});

// The route figure a column's name ends in ("hilly_delivery_km_per_l":
// the km/l), null for any other name. Own routes' names never end as a
// built-in column's do.
const RouteFigureColumn* routeFigureOf(std::string_view name);

// For a name no column has: a hint when it reads as an own route's figure
// ("; an own route's figures come with --cycle ROUTE.csv"), else "".
std::string routeColumnHint(std::string_view name);

// A column's value as a reader is shown it: with the column's own decimals
// ("7.6595", "21.7", "16"); empty for NaN. The table keeps the exact double.
std::string shownText(const ResultColumn& column, double value);

// A value of a key as a reader is shown it: as typed when it is short
// ("4.875"), else to six significant digits ("3.55514" for an optimiser's
// 3.555142946435467); empty for NaN.
std::string shownKeyText(double value);

// How a page labels a column's axis: the meaning and unit of a result column
// ("URBAN fuel economy [km/l]") or of a route's ("hilly_delivery fuel economy
// [km/l]"), or the key's name.
std::string columnLabel(std::string_view name);

// A number of the column `index` as the table writes it: a key's value or a
// result column's (columnText); empty for NaN.
std::string numberText(const NumericColumns& columns, std::size_t index, double value);

// A row's numbers in the order of `numericColumns`: a key's value used, then
// each result column, then each route's figures (NaN where there is none).
std::vector<double> rowNumbers(const std::vector<const StudyKey*>& keys,
                               const std::vector<std::optional<Value>>& used,
                               const VariantResult& result, const FigureScope& scope = {});

}  // namespace hdfe::study
