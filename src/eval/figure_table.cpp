#include "eval/figure_table.h"

#include <algorithm>
#include <array>

namespace hdfe {
namespace {

using enum Span;
using enum Quantity;

constexpr std::array<FigureColumn, 18> kFigures{{
    {"urban_km_per_l", Urban, FuelEconomy, "km/l", "URBAN fuel economy", "FuelEconomy", 8, 4},
    {"urban_average_speed_km_per_h", Urban, AverageSpeed, "km/h", "URBAN average speed", "AveSpeed",
     5, 1},
    {"urban_transient_km_per_l", Urban, Transient, "km/l", "URBAN after the 3 % correction",
     "Transient", 8, 4},
    {"urban_kf_km_per_l", Urban, WithKf, "km/l", "URBAN with Kf1", "Kf", 8, 4},
    {"midtown_km_per_l", MidTown, FuelEconomy, "km/l", "MID-TOWN fuel economy", "FuelEconomy", 8,
     4},
    {"midtown_average_speed_km_per_h", MidTown, AverageSpeed, "km/h", "MID-TOWN average speed",
     "AveSpeed", 5, 1},
    {"midtown_transient_km_per_l", MidTown, Transient, "km/l", "MID-TOWN after the 3 % correction",
     "Transient", 8, 4},
    {"midtown_kf_km_per_l", MidTown, WithKf, "km/l", "MID-TOWN with Kf1", "Kf", 8, 4},
    {"highway_km_per_l", Highway, FuelEconomy, "km/l", "HIGHWAY fuel economy", "FuelEconomy", 8, 4},
    {"highway_average_speed_km_per_h", Highway, AverageSpeed, "km/h", "HIGHWAY average speed",
     "AveSpeed", 5, 1},
    {"highway_kf_km_per_l", Highway, WithKf, "km/l", "HIGHWAY with Kf2", "Kf", 8, 4},
    {"average_km_per_l", Average, WithKf, "km/l", "AVERAGE", "FuelEconomy", 8, 4},
    {"urban_lack_of_torque_s", Urban, LackOfTorque, "s", "URBAN seconds lacking torque",
     "LackOfTorqueSeconds", 0, 0},
    {"highway_lack_of_torque_s", Highway, LackOfTorque, "s", "HIGHWAY seconds lacking torque",
     "LackOfTorqueSeconds", 0, 0},
    {"urban_behind_target_s", Urban, BehindTarget, "s", "URBAN seconds behind the target",
     "SecondsBehindTarget", 0, 0},
    {"highway_behind_target_s", Highway, BehindTarget, "s", "HIGHWAY seconds behind the target",
     "SecondsBehindTarget", 0, 0},
    {"urban_outside_map_s", Urban, OutsideMap, "s", "URBAN seconds outside the measured map",
     "SecondsOutsideMap", 0, 0},
    {"highway_outside_map_s", Highway, OutsideMap, "s", "HIGHWAY seconds outside the measured map",
     "SecondsOutsideMap", 0, 0},
}};

const ModeFigures& modeOf(Span span, const FigureSet& f) {
  return span == Urban ? f.urban : span == MidTown ? f.midTown : f.highway;
}

double derivedOf(Span span, Quantity quantity, const DerivedFigures& d) {
  if (span == Average) return d.AverageFC;
  if (quantity == Transient) return span == Urban ? d.UrbanTransient : d.MidTownTransient;
  return span == Urban ? d.UrbanKf : span == MidTown ? d.MidTownKf : d.HighwayKf;
}

std::int32_t countOf(Quantity quantity, const CycleCounts& c) {
  return quantity == BehindTarget   ? c.behindTarget
         : quantity == LackOfTorque ? c.lackOfTorque
                                    : c.outsideMap;
}

}  // namespace

std::string_view spanName(Span span) {
  switch (span) {
    case Urban:
      return "URBAN";
    case MidTown:
      return "MID-TOWN";
    case Highway:
      return "HIGHWAY";
    case Average:
      return "AVERAGE";
  }
  return {};
}

Span spanOf(CycleId cycle) { return cycle == CycleId::Urban ? Urban : Highway; }

bool isCount(Quantity quantity) {
  return quantity == BehindTarget || quantity == LackOfTorque || quantity == OutsideMap;
}

std::span<const FigureColumn> figureColumns() { return kFigures; }

const FigureColumn* findFigure(Span span, Quantity quantity) {
  const auto found = std::find_if(kFigures.begin(), kFigures.end(), [&](const FigureColumn& c) {
    return c.span == span && c.quantity == quantity;
  });
  return found == kFigures.end() ? nullptr : &*found;
}

FigureSet figureSetOf(const Evaluation& e) {
  return {e.urbanFigures, e.midTownFigures, e.highwayFigures,
          e.derived,      e.urban.counts,   e.highway.counts};
}

double figureValue(const FigureColumn& column, const FigureSet& figures) {
  switch (column.quantity) {
    case FuelEconomy:
      return modeOf(column.span, figures).FuelEconomy;
    case AverageSpeed:
      return modeOf(column.span, figures).AveSpeed;
    case Transient:
    case WithKf:
      return derivedOf(column.span, column.quantity, figures.derived);
    case BehindTarget:
    case LackOfTorque:
    case OutsideMap:
      return countOf(column.quantity,
                     column.span == Urban ? figures.urbanCounts : figures.highwayCounts);
  }
  return 0.0;
}

}  // namespace hdfe
