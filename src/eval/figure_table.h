#pragma once
// The one list of the figures an evaluation gives: each with its name in the
// study table and the Python module, its unit and meaning, the span it
// belongs to and the field the results file prints it in. The study's CSV
// columns, hdfe-report's JSON, console table and page, and the Python
// module's figures all take their columns from here, in this order.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "eval/evaluate.h"
#include "eval/figures.h"

namespace hdfe {
inline namespace eval {

// The spans, in the order the study lists them.
enum class Span : std::uint8_t { Urban, MidTown, Highway, Average };

std::string_view spanName(Span span);  // "URBAN", "MID-TOWN", "HIGHWAY", "AVERAGE"
Span spanOf(CycleId cycle);

// What a figure is. AVERAGE is the harmonic mean of the figures with Kf and
// stands in their place.
enum class Quantity : std::uint8_t {
  FuelEconomy,   // km/l, after the torque-converter factor
  Transient,     // km/l, after the transient correction
  WithKf,        // km/l, with Kf1 (URBAN, MID-TOWN) or Kf2 (HIGHWAY)
  AverageSpeed,  // km/h
  BehindTarget,  // seconds behind the target (eval/definitions.h)
  LackOfTorque,  // seconds with the lack-of-torque caution
  OutsideMap,    // seconds outside the measured fuel map
  // The span's headline km/l (FuelEconomy; AVERAGE's WithKf) in the units
  // engineers quote beside it: 100 / km/l, and the CO2 factor / km/l.
  LitresPer100km,  // l/100 km
  Co2PerKm,        // g/km
  FuelLitres,      // l, the fuel of the whole cycle (own routes)
};

bool isCount(Quantity quantity);  // a count of seconds, a whole number

// The CO2 a litre of diesel fuel (gas oil) gives when burnt: 2580 g/l, the
// carbon emission factor of gas oil in the national greenhouse gas reporting
// rules, 0.0187 t C/GJ at a higher heating value of 37.7 GJ/kl, times 44/12
// (2585 g/l, rounded there to 2.58 kg/l). A figure's CO2 is this factor
// divided by its km/l; every tool lets the user state another factor.
inline constexpr double kDieselCo2GramsPerLitre = 2580.0;  // g/l

// The quantity a unit conversion is made from: the headline km/l of the span.
Quantity headlineOf(Span span);

struct FigureColumn {
  std::string_view name;  // "urban_km_per_l": the study column, the Python key
  Span span;
  Quantity quantity;
  std::string_view unit;     // "km/l", "km/h", "s", "l/100 km" or "g/km"
  std::string_view meaning;  // "URBAN fuel economy"
  // hdfe-report's JSON key under the span: the results file's own name
  // ("FuelEconomy", "AveSpeed", "Transient", "Kf") or the count's.
  std::string_view jsonKey;
  // The field the results file prints the figure in; 0 for a count.
  int width;
  int decimals;
};

// Every figure, in the study table's order: the fuel economy figures by span,
// then the counts of seconds by cycle.
std::span<const FigureColumn> figureColumns();
const FigureColumn* findFigure(Span span, Quantity quantity);

// The values an evaluation gives the figures from.
struct FigureSet {
  ModeFigures urban;
  ModeFigures midTown;
  ModeFigures highway;
  DerivedFigures derived;
  CycleCounts urbanCounts;
  CycleCounts highwayCounts;
  double co2Factor = kDieselCo2GramsPerLitre;  // g/l, for the CO2 figures
};

FigureSet figureSetOf(const Evaluation& evaluation, double co2Factor = kDieselCo2GramsPerLitre);

double figureValue(const FigureColumn& column, const FigureSet& figures);

// The figures of an own route, each under the route's name and a suffix
// ("hilly" + "_km_per_l"), in this order wherever routes are shown, after
// the built-in cycles' figures.
struct RouteFigureColumn {
  std::string_view suffix;  // "_km_per_l"
  Quantity quantity;
  std::string_view unit;
  std::string_view meaning;  // "fuel economy", after the route's name
  std::string_view jsonKey;
  int width;  // printed as the built-in cycles' figures of the quantity; 0 for a count
  int decimals;
};

std::span<const RouteFigureColumn> routeFigureColumns();

struct RouteFigureSet {
  std::string name;     // the route's (RouteTable::name)
  ModeFigures figures;  // after the torque-converter factor
  CycleCounts counts;
  double fuelLitres = 0.0;
  double co2Factor = kDieselCo2GramsPerLitre;  // g/l
};

RouteFigureSet routeFigureSetOf(const RouteEvaluation& route,
                                double co2Factor = kDieselCo2GramsPerLitre);
double routeFigureValue(const RouteFigureColumn& column, const RouteFigureSet& figures);

}  // namespace eval
}  // namespace hdfe
