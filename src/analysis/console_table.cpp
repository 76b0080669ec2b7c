/*
 * Renders one vehicle's figures as a plain-text console table. figuresConsoleTable writes a
 * heading. If the run stopped, it gives the stop, its likely cause and the deficit lines of cycles
 * that had seconds. Otherwise it draws a box table with one row per span and one column per
 * quantity, looked up in the figure table, followed by notes, deficit lines and route lines. The
 * helpers pad by displayed columns rather than bytes.
 */
#include "analysis/console_table.h"

#include <string_view>

#include "analysis/route_views.h"
#include "base/fields.h"
#include "base/output.h"
#include "base/shift_jis.h"
#include "page/svg_plot.h"

namespace hdfe {
inline namespace analysis {

namespace {

// A text right-aligned in `width` columns (the texts here are ASCII, or the
// single-column dash).
std::string rightAligned(const std::string& text, std::size_t width, std::size_t columns) {
  // columns is passed apart from the text because the dash takes several bytes but one column.
  // Text as wide as width or wider comes back unpadded.
  return columns >= width ? text : std::string(width - columns, ' ') + text;
}

std::string field(double value, int width, int decimals, std::size_t column) {
  // formatF pads to the figure's own width. The leading spaces are stripped and the text is
  // re-padded to column, so the table's column, not the figure's print width, sets the alignment.
  std::string text = formatF(value, width, decimals);
  const std::size_t first = text.find_first_not_of(' ');
  text = first == std::string::npos ? text : text.substr(first);
  return rightAligned(text, column, text.size());
}

std::string deficitLine(const CycleView& view) {
  const CycleCounts& d = view.counts;
  std::string line = "  " + std::string(view.cycle.Name) + ": ";
  if (d.behindTarget == 0) return line + "never behind the target";
  return line + std::to_string(d.behindTarget) + " s behind the target, worst " +
         fixed(d.worstDeficit, 2) + " km/h at second " + std::to_string(d.worstDeficitSecond);
}

}  // namespace

std::string figuresConsoleTable(const VehicleAnalysis& a, const std::string& label) {
  const RunSettings& settings = a.vehicle.loaded.settings;
  // The dash is padded to 10 columns with 9 spaces, since it shows as a single column.
  const std::string dash = rightAligned("–", 10, 1);
  std::string t = messageToUtf8(label) + " — " + shiftJisToUtf8(settings.VehicleName) + " (" +
                  shiftJisToUtf8(settings.Category) + ")\n";
  if (!a.complete()) {
    // No figures: the stop, where it came, and the seconds before it.
    t += "  the run stops: " + messageToUtf8(describeStop(*a.vehicle.stop())) + "\n";
    t += "  likely cause: " + messageToUtf8(a.vehicle.cause) + "\n";
    for (const CycleView& view : {a.urban(), a.highway()}) {
      if (view.cycle.Seconds > 0) t += deficitLine(view) + " (before the stop)\n";
    }
    return t;
  }
  t += "  km/l       │        FC │ transient │   with Kf │ km/h  │ l/100 km │ CO2 g/km\n";
  t += "  ───────────┼───────────┼───────────┼───────────┼───────┼──────────┼─────────\n";
  // Each span's figures from the figure table; a dash where the span has none.
  const auto cellOf = [&](Span span, Quantity quantity, std::size_t width,
                          const std::string& none) {
    // A span without this quantity gets the none text: a dash in the three fuel columns, blanks
    // for the speed, nothing for the last two.
    const FigureColumn* column = findFigure(span, quantity);
    if (column == nullptr) return none;
    return field(figureValue(*column, a.vehicle.figures), column->width, column->decimals, width);
  };
  for (const Span span : {Span::Urban, Span::MidTown, Span::Highway, Span::Average}) {
    std::string name(spanName(span));
    // Span names are padded, or cut, to 10 characters so the first rule lines up.
    name.resize(10, ' ');
    t += "  " + name + " │" + cellOf(span, Quantity::FuelEconomy, 10, dash) + " │" +
         cellOf(span, Quantity::Transient, 10, dash) + " │" +
         cellOf(span, Quantity::WithKf, 10, dash) + " │" +
         cellOf(span, Quantity::AverageSpeed, 6, "      ") + " │" +
         cellOf(span, Quantity::LitresPer100km, 9, "") + " │" +
         cellOf(span, Quantity::Co2PerKm, 9, "") + "\n";
  }
  // This note appears only for torque-converter gearboxes.
  if (isTorqueConverter(a.vehicle.loaded.gearbox)) {
    t += "  (torque converter factors " + fixed(kTorqueConverterUrbanFactor, 2) + " / " +
         fixed(kTorqueConverterHighwayFactor, 2) + " applied)\n";
  }
  t += "  (l/100 km and CO2 from FC, AVERAGE's from its value with Kf; CO2 at " +
       formatShortest(a.vehicle.figures.co2Factor) + " g/l)\n";
  t += deficitLine(a.urban()) + "\n" + deficitLine(a.highway()) + "\n";
  t += routesConsoleLines(a.vehicle);
  return t;
}

}  // namespace analysis
}  // namespace hdfe
