/*
 * Turns an evaluation into the figure columns every tool shows. Two constant tables hold the
 * columns: one for the built-in cycles' figures, one for the suffixes of an own route's figures.
 * They are handed out in table order, and findFigure searches the first table by span and
 * quantity. figureSetOf and routeFigureSetOf gather an evaluation's figures, counts and CO2 factor
 * into a set. figureValue and routeFigureValue then read one column from that set, working out
 * l/100 km and g/km from the headline km/l.
 */
#include "eval/figure_table.h"

#include <algorithm>
#include <array>

namespace hdfe {
inline namespace eval {
namespace {

using enum Span;
using enum Quantity;

// Entry order is the study table's column order. No span and quantity pair appears twice, so
// findFigure's first match is the only one. HIGHWAY has no Transient entry, and AVERAGE has only
// WithKf, LitresPer100km and Co2PerKm. Counts carry a width and decimals of 0.
constexpr std::array<FigureColumn, 26> kFigures{{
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
    {"urban_l_per_100km", Urban, LitresPer100km, "l/100 km", "URBAN fuel consumption",
     "LitresPer100km", 8, 2},
    {"midtown_l_per_100km", MidTown, LitresPer100km, "l/100 km", "MID-TOWN fuel consumption",
     "LitresPer100km", 8, 2},
    {"highway_l_per_100km", Highway, LitresPer100km, "l/100 km", "HIGHWAY fuel consumption",
     "LitresPer100km", 8, 2},
    {"average_l_per_100km", Average, LitresPer100km, "l/100 km", "AVERAGE fuel consumption",
     "LitresPer100km", 8, 2},
    {"urban_co2_g_per_km", Urban, Co2PerKm, "g/km", "URBAN CO2", "Co2GramsPerKm", 8, 1},
    {"midtown_co2_g_per_km", MidTown, Co2PerKm, "g/km", "MID-TOWN CO2", "Co2GramsPerKm", 8, 1},
    {"highway_co2_g_per_km", Highway, Co2PerKm, "g/km", "HIGHWAY CO2", "Co2GramsPerKm", 8, 1},
    {"average_co2_g_per_km", Average, Co2PerKm, "g/km", "AVERAGE CO2", "Co2GramsPerKm", 8, 1},
}};

// Each suffix is appended to the route's name. There is no Transient or WithKf entry, and
// routeFigureValue returns 0 for those quantities.
constexpr std::array<RouteFigureColumn, 8> kRouteFigures{{
    {"_km_per_l", FuelEconomy, "km/l", "fuel economy", "FuelEconomy", 8, 4},
    {"_l_per_100km", LitresPer100km, "l/100 km", "fuel consumption", "LitresPer100km", 8, 2},
    {"_co2_g_per_km", Co2PerKm, "g/km", "CO2", "Co2GramsPerKm", 8, 1},
    {"_average_speed_km_per_h", AverageSpeed, "km/h", "average speed", "AveSpeed", 5, 1},
    {"_fuel_l", FuelLitres, "l", "fuel used", "FuelLitres", 10, 3},
    {"_behind_target_s", BehindTarget, "s", "seconds behind the target", "SecondsBehindTarget", 0,
     0},
    {"_lack_of_torque_s", LackOfTorque, "s", "seconds lacking torque", "LackOfTorqueSeconds", 0, 0},
    {"_outside_map_s", OutsideMap, "s", "seconds outside the measured map", "SecondsOutsideMap", 0,
     0},
}};

// Any span other than Urban or MidTown, AVERAGE included, reads the HIGHWAY figures. figureValue
// reaches this only for FuelEconomy and AverageSpeed, whose table entries name URBAN, MID-TOWN or
// HIGHWAY.
const ModeFigures& modeOf(Span span, const FigureSet& f) {
  return span == Urban ? f.urban : span == MidTown ? f.midTown : f.highway;
}

// AVERAGE gives AverageFC whatever the quantity. A Transient of any span but URBAN reads
// MidTownTransient. Every other case is the span's Kf figure, with any span past MID-TOWN falling
// to HighwayKf.
double derivedOf(Span span, Quantity quantity, const DerivedFigures& d) {
  if (span == Average) return d.AverageFC;
  if (quantity == Transient) return span == Urban ? d.UrbanTransient : d.MidTownTransient;
  return span == Urban ? d.UrbanKf : span == MidTown ? d.MidTownKf : d.HighwayKf;
}

// Any quantity that is neither BehindTarget nor LackOfTorque reads outsideMap, so callers pass
// only the three count quantities.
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
  // A value outside the four enumerators, such as a cast byte, falls out of the switch and gets an
  // empty name.
  return {};
}

// Only Urban is tested, so CycleId::Route maps to Highway as well.
Span spanOf(CycleId cycle) { return cycle == CycleId::Urban ? Urban : Highway; }

// AVERAGE has no FuelEconomy column; its headline is the harmonic mean kept as WithKf.
Quantity headlineOf(Span span) { return span == Average ? WithKf : FuelEconomy; }

bool isCount(Quantity quantity) {
  return quantity == BehindTarget || quantity == LackOfTorque || quantity == OutsideMap;
}

std::span<const FigureColumn> figureColumns() { return kFigures; }

// A linear search of the 26 entries that returns null for a pair the table lacks. figureValue
// dereferences the result unchecked, which holds because every span's headline pair is in the
// table.
const FigureColumn* findFigure(Span span, Quantity quantity) {
  const auto found = std::find_if(kFigures.begin(), kFigures.end(), [&](const FigureColumn& c) {
    return c.span == span && c.quantity == quantity;
  });
  return found == kFigures.end() ? nullptr : &*found;
}

// Copies the three spans' figures, the derived figures and both cycles' counts, so the set
// outlives the evaluation.
FigureSet figureSetOf(const Evaluation& e, double co2Factor) {
  return {.urban = e.urbanFigures,
          .midTown = e.midTownFigures,
          .highway = e.highwayFigures,
          .derived = e.derived,
          .urbanCounts = e.urban.counts,
          .highwayCounts = e.highway.counts,
          .co2Factor = co2Factor};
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
    // One division of the km/l as the table gives it: 100 km over the
    // distance a litre drives, the grams of a litre over it.
    case LitresPer100km:
      return 100.0 / figureValue(*findFigure(column.span, headlineOf(column.span)), figures);
    case Co2PerKm:
      return figures.co2Factor /
             figureValue(*findFigure(column.span, headlineOf(column.span)), figures);
    // FuelLitres exists only for own routes, so a built-in column of it would yield 0.
    case FuelLitres:
      break;  // no built-in cycle's figure
  }
  return 0.0;
}

std::span<const RouteFigureColumn> routeFigureColumns() { return kRouteFigures; }

RouteFigureSet routeFigureSetOf(const RouteEvaluation& route, double co2Factor) {
  return {.name = route.name,
          .figures = route.figures,
          .counts = route.run.counts,
          .fuelLitres = route.fuelLitres,
          .co2Factor = co2Factor};
}

// The conversions divide by the route's own km/l, which is after the torque-converter factor. For
// example, 5.0 km/l gives 20 l/100 km and, with the default 2580 g/l, 516 g/km.
double routeFigureValue(const RouteFigureColumn& column, const RouteFigureSet& f) {
  switch (column.quantity) {
    case FuelEconomy:
      return f.figures.FuelEconomy;
    case LitresPer100km:
      return 100.0 / f.figures.FuelEconomy;
    case Co2PerKm:
      return f.co2Factor / f.figures.FuelEconomy;
    case AverageSpeed:
      return f.figures.AveSpeed;
    case FuelLitres:
      return f.fuelLitres;
    case BehindTarget:
    case LackOfTorque:
    case OutsideMap:
      return countOf(column.quantity, f.counts);
    // Routes carry no transient correction or Kf, so these quantities read 0.
    case Transient:
    case WithKf:
      break;  // the certification's alone
  }
  return 0.0;
}

}  // namespace eval
}  // namespace hdfe
