/*
 * Builds the list of result columns once: the evaluation's figure columns, then the four
 * drivetrain limits. It also finds a column by name, writes a value as text and labels a column.
 * numericColumns lays out a study table's header as the numeric keys, then these result columns,
 * then each route's figure columns. rowNumbers fills a row in exactly that order, so an index into
 * the names is also an index into a row. Every formatter returns empty text for NaN, the mark of a
 * value the variant does not have.
 */
#include "study/columns.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/fields.h"

namespace hdfe::study {
namespace {

// Formatters detect this with value != value, which holds only for NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double gradeability(const DrivetrainLimits& l) { return l.gradeability; }
double gradeAt80(const DrivetrainLimits& l) { return l.gradeAt80; }
double topSpeed(const DrivetrainLimits& l) { return l.topSpeed; }
double engineSpeedAt80(const DrivetrainLimits& l) { return l.engineSpeedAt80; }

// Known once the vehicle loaded, also for a variant that stops.
constexpr std::array<ResultColumn, 4> kLimits{{
    {"gradeability_pct", "%", "steepest grade at gross vehicle weight", false, nullptr,
     gradeability, 1},
    {"grade_at_80_pct", "%", "steepest grade held at 80 km/h", false, nullptr, gradeAt80, 1},
    {"top_speed_km_per_h", "km/h", "top speed on a level road", false, nullptr, topSpeed, 1},
    {"engine_speed_at_80_rpm", "rpm", "engine speed at 80 km/h, highest gear", false, nullptr,
     engineSpeedAt80, 0},
}};

// Each figure column keeps a pointer to its FigureColumn and a null limit, and each limit column
// the reverse, so value() has exactly one of them to read. `seconds` is set for count quantities
// so that columnText writes them as whole numbers.
std::vector<ResultColumn> makeColumns() {
  std::vector<ResultColumn> columns;
  for (const FigureColumn& figure : figureColumns()) {
    columns.push_back({.name = figure.name,
                       .unit = figure.unit,
                       .meaning = figure.meaning,
                       .seconds = isCount(figure.quantity),
                       .figure = &figure,
                       .limit = nullptr,
                       .decimals = figure.decimals});
  }
  columns.insert(columns.end(), kLimits.begin(), kLimits.end());
  return columns;
}

// This function-local static is built on the first call, initialised once even when several
// threads call it, and never changed afterwards. The span and pointers handed out by resultColumns
// and findResultColumn therefore stay valid.
const std::vector<ResultColumn>& columnList() {
  static const std::vector<ResultColumn> columns = makeColumns();
  return columns;
}

}  // namespace

FigureSet figureSetOf(const VariantResult& r) {
  return {.urban = r.urban,
          .midTown = r.midTown,
          .highway = r.highway,
          .derived = r.derived,
          .urbanCounts = r.urbanCounts,
          .highwayCounts = r.highwayCounts,
          .co2Factor = r.co2Factor};
}

double ResultColumn::value(const VariantResult& result) const {
  // A limit column reads the limits whether or not the variant completed.
  if (limit != nullptr) return limit(result.limits);
  // A figure exists only for a complete variant.
  return result.complete ? figureValue(*figure, figureSetOf(result)) : kNaN;
}

std::span<const ResultColumn> resultColumns() { return columnList(); }

// A linear search over the names: the first column with the name wins, and null comes back when
// none has it.
const ResultColumn* findResultColumn(std::string_view name) {
  const std::vector<ResultColumn>& columns = columnList();
  const auto found = std::find_if(columns.begin(), columns.end(),
                                  [&](const ResultColumn& column) { return column.name == name; });
  return found == columns.end() ? nullptr : &*found;
}

std::string columnText(const ResultColumn& column, double value) {
  if (value != value) return {};
  // The cast drops any fraction toward zero, so 12.9 would print as 12.
  if (column.seconds) return std::to_string(static_cast<long long>(value));
  return formatShortest(value);
}

std::optional<std::size_t> NumericColumns::find(std::string_view name) const {
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) return std::nullopt;
  return static_cast<std::size_t>(found - names.begin());
}

// Route columns repeat routeFigureColumns() once per route, so the offset past routeStart modulo
// their count picks the figure. With three figures per route and routeStart 40, index 44 is offset
// 4, which is the second figure of the second route.
const RouteFigureColumn* NumericColumns::routeColumn(std::size_t index) const {
  if (index < routeStart || index >= names.size()) return nullptr;
  const std::span<const RouteFigureColumn> route = routeFigureColumns();
  return &route[(index - routeStart) % route.size()];
}

// Only numeric keys get a column. keyCount and routeStart are taken as the names grow, so they
// mark where the result columns and the route columns begin.
NumericColumns numericColumns(const std::vector<const StudyKey*>& keys, const FigureScope& scope) {
  NumericColumns columns;
  for (const StudyKey* key : keys) {
    if (isNumeric(*key)) columns.names.emplace_back(key->name);
  }
  columns.keyCount = columns.names.size();
  for (const ResultColumn& column : columnList()) columns.names.emplace_back(column.name);
  columns.routeStart = columns.names.size();
  for (const std::shared_ptr<const RouteTable>& route : scope.routes) {
    for (const RouteFigureColumn& column : routeFigureColumns()) {
      columns.names.push_back(route->name + std::string(column.suffix));
    }
  }
  return columns;
}

// A result column is ruled out first because its name may also end in a route suffix. A name must
// be longer than the suffix, so a bare suffix is no route's column; the first matching suffix
// wins.
const RouteFigureColumn* routeFigureOf(std::string_view name) {
  if (findResultColumn(name) != nullptr) return nullptr;
  for (const RouteFigureColumn& column : routeFigureColumns()) {
    if (name.size() > column.suffix.size() && name.ends_with(column.suffix)) return &column;
  }
  return nullptr;
}

std::string routeColumnHint(std::string_view name) {
  if (routeFigureOf(name) == nullptr) return {};
  return "; an own route's figures come with --cycle ROUTE.csv (cycles= in Python), under the "
         "file's stem";
}

std::string shownText(const ResultColumn& column, double value) {
  if (value != value) return {};
  return formatFixed(value, column.decimals);
}

std::string shownKeyText(double value) {
  if (value != value) return {};
  const std::string exact = formatShortest(value);
  const std::string rounded = formatGeneral(value, 6);
  // The shorter text wins and a tie keeps the exact one: 4.875 stays "4.875", while
  // 3.555142946435467 becomes "3.55514".
  return exact.size() <= rounded.size() ? exact : rounded;
}

std::string columnLabel(std::string_view name) {
  if (const RouteFigureColumn* route = routeFigureOf(name)) {
    return std::string(name.substr(0, name.size() - route->suffix.size())) + " " +
           std::string(route->meaning) + " [" + std::string(route->unit) + "]";
  }
  const ResultColumn* column = findResultColumn(name);
  if (column == nullptr) return std::string(name);
  std::string label(column->meaning);
  if (!column->unit.empty()) label.append(" [").append(column->unit).append("]");
  return label;
}

std::string numberText(const NumericColumns& columns, std::size_t index, double value) {
  if (value != value) return {};
  // A route figure with width 0 is written as a whole number, any other as the shortest round-trip
  // text.
  if (const RouteFigureColumn* route = columns.routeColumn(index)) {
    return route->width == 0 ? std::to_string(static_cast<long long>(value))
                             : formatShortest(value);
  }
  // Keys and indices past the names are written as plain numbers. An index between keyCount and
  // routeStart always names a result column, so the lookup finds it.
  if (index < columns.keyCount || index >= columns.names.size()) return formatShortest(value);
  return columnText(*findResultColumn(columns.names[index]), value);
}

std::vector<double> rowNumbers(const std::vector<const StudyKey*>& keys,
                               const std::vector<std::optional<Value>>& used,
                               const VariantResult& result, const FigureScope& scope) {
  std::vector<double> numbers;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (!isNumeric(*keys[k])) continue;
    double number = kNaN;
    // A key the variant did not use, or whose value is neither a double nor a 32-bit integer,
    // stays NaN.
    if (k < used.size() && used[k]) {
      if (const auto* real = std::get_if<double>(&*used[k])) number = *real;
      if (const auto* whole = std::get_if<std::int32_t>(&*used[k])) number = *whole;
    }
    numbers.push_back(number);
  }
  for (const ResultColumn& column : columnList()) numbers.push_back(column.value(result));
  // A route's figures exist only for a complete variant, as the cycles'.
  for (std::size_t r = 0; r < scope.routes.size(); ++r) {
    for (const RouteFigureColumn& column : routeFigureColumns()) {
      // A route's figures are NaN both for an incomplete variant and when the variant holds fewer
      // routes than the scope, so every row has the same number of route cells.
      numbers.push_back(result.complete && r < result.routes.size()
                            ? routeFigureValue(column, result.routes[r])
                            : kNaN);
    }
  }
  return numbers;
}

}  // namespace hdfe::study
