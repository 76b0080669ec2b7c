#include "study/columns.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/fields.h"

namespace hdfe::study {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A figure exists only for a complete variant.
template <double (*Get)(const VariantResult&)>
double figure(const VariantResult& r) {
  return r.complete ? Get(r) : kNaN;
}

double urbanFE(const VariantResult& r) { return r.urban.FuelEconomy; }
double urbanSpeed(const VariantResult& r) { return r.urban.AveSpeed; }
double urbanTransient(const VariantResult& r) { return r.derived.UrbanTransient; }
double urbanKf(const VariantResult& r) { return r.derived.UrbanKf; }
double midTownFE(const VariantResult& r) { return r.midTown.FuelEconomy; }
double midTownSpeed(const VariantResult& r) { return r.midTown.AveSpeed; }
double midTownTransient(const VariantResult& r) { return r.derived.MidTownTransient; }
double midTownKf(const VariantResult& r) { return r.derived.MidTownKf; }
double highwayFE(const VariantResult& r) { return r.highway.FuelEconomy; }
double highwaySpeed(const VariantResult& r) { return r.highway.AveSpeed; }
double highwayKf(const VariantResult& r) { return r.derived.HighwayKf; }
double average(const VariantResult& r) { return r.derived.AverageFC; }
double urbanLack(const VariantResult& r) { return r.urbanCounts.lackOfTorque; }
double highwayLack(const VariantResult& r) { return r.highwayCounts.lackOfTorque; }
double urbanBehind(const VariantResult& r) { return r.urbanCounts.behindTarget; }
double highwayBehind(const VariantResult& r) { return r.highwayCounts.behindTarget; }
double urbanOutside(const VariantResult& r) { return r.urbanCounts.outsideMap; }
double highwayOutside(const VariantResult& r) { return r.highwayCounts.outsideMap; }
double gradeability(const VariantResult& r) { return r.limits.gradeability; }
double gradeAt80(const VariantResult& r) { return r.limits.gradeAt80; }
double topSpeed(const VariantResult& r) { return r.limits.topSpeed; }
double engineSpeedAt80(const VariantResult& r) { return r.limits.engineSpeedAt80; }

constexpr std::array<ResultColumn, 22> kColumns{{
    {"urban_km_per_l", figure<urbanFE>, false, "URBAN fuel economy"},
    {"urban_average_speed_km_per_h", figure<urbanSpeed>, false, "URBAN average speed"},
    {"urban_transient_km_per_l", figure<urbanTransient>, false, "URBAN after the 3 % correction"},
    {"urban_kf_km_per_l", figure<urbanKf>, false, "URBAN with Kf1"},
    {"midtown_km_per_l", figure<midTownFE>, false, "MID-TOWN fuel economy"},
    {"midtown_average_speed_km_per_h", figure<midTownSpeed>, false, "MID-TOWN average speed"},
    {"midtown_transient_km_per_l", figure<midTownTransient>, false,
     "MID-TOWN after the 3 % correction"},
    {"midtown_kf_km_per_l", figure<midTownKf>, false, "MID-TOWN with Kf1"},
    {"highway_km_per_l", figure<highwayFE>, false, "HIGHWAY fuel economy"},
    {"highway_average_speed_km_per_h", figure<highwaySpeed>, false, "HIGHWAY average speed"},
    {"highway_kf_km_per_l", figure<highwayKf>, false, "HIGHWAY with Kf2"},
    {"average_km_per_l", figure<average>, false, "AVERAGE"},
    {"urban_lack_of_torque_s", figure<urbanLack>, true, "URBAN seconds lacking torque"},
    {"highway_lack_of_torque_s", figure<highwayLack>, true, "HIGHWAY seconds lacking torque"},
    {"urban_behind_target_s", figure<urbanBehind>, true, "URBAN seconds behind the target"},
    {"highway_behind_target_s", figure<highwayBehind>, true, "HIGHWAY seconds behind the target"},
    {"urban_outside_map_s", figure<urbanOutside>, true, "URBAN seconds outside the measured map"},
    {"highway_outside_map_s", figure<highwayOutside>, true,
     "HIGHWAY seconds outside the measured map"},
    {"gradeability_pct", gradeability, false, "steepest grade at gross vehicle weight"},
    {"grade_at_80_pct", gradeAt80, false, "steepest grade held at 80 km/h"},
    {"top_speed_km_per_h", topSpeed, false, "top speed on a level road"},
    {"engine_speed_at_80_rpm", engineSpeedAt80, false, "engine speed at 80 km/h, highest gear"},
}};

}  // namespace

std::span<const ResultColumn> resultColumns() { return kColumns; }

const ResultColumn* findResultColumn(std::string_view name) {
  const auto found = std::find_if(kColumns.begin(), kColumns.end(),
                                  [&](const ResultColumn& column) { return column.name == name; });
  return found == kColumns.end() ? nullptr : &*found;
}

std::string columnText(const ResultColumn& column, double value) {
  if (value != value) return {};
  if (column.seconds) return std::to_string(static_cast<long long>(value));
  return formatShortest(value);
}

std::optional<std::size_t> NumericColumns::find(std::string_view name) const {
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) return std::nullopt;
  return static_cast<std::size_t>(found - names.begin());
}

NumericColumns numericColumns(const std::vector<const StudyKey*>& keys) {
  NumericColumns columns;
  for (const StudyKey* key : keys) {
    if (isNumeric(*key)) columns.names.emplace_back(key->name);
  }
  columns.keyCount = columns.names.size();
  for (const ResultColumn& column : kColumns) columns.names.emplace_back(column.name);
  return columns;
}

std::vector<double> rowNumbers(const std::vector<const StudyKey*>& keys,
                               const std::vector<std::optional<Value>>& used,
                               const VariantResult& result) {
  std::vector<double> numbers;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (!isNumeric(*keys[k])) continue;
    double number = kNaN;
    if (k < used.size() && used[k]) {
      if (const auto* real = std::get_if<double>(&*used[k])) number = *real;
      if (const auto* whole = std::get_if<std::int32_t>(&*used[k])) number = *whole;
    }
    numbers.push_back(number);
  }
  for (const ResultColumn& column : kColumns) numbers.push_back(column.value(result));
  return numbers;
}

}  // namespace hdfe::study
