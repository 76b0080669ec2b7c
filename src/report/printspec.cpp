/*
 * Writes a vehicle's specification block to a report stream. PRINTSPEC calls four writers in a
 * fixed order: identification, body, engine and resistance, then the gear table. Each part ends
 * with an empty free-format line, and only the first two parts open with the hyphen line. Numbers
 * go out in fixed-width fields through formatF and formatI, so a value too wide for its field
 * prints as asterisks.
 */
#include <string>

#include "base/output.h"
#include "report/reports.h"

namespace hdfe {
inline namespace report {

namespace {

constexpr std::string_view kHyphenLine =
    "----------------------------------------------------------";

void writeIdentification(std::ostream& out, const GearboxSpec& gearbox, double HighwayRatio,
                         std::string_view VehicleName, std::string_view Category) {
  writeFree(out, {kHyphenLine});
  writeFixed(out, std::string(" Vehicle Name    : ").append(VehicleName));
  // Category codes start with T for trucks and B for buses; other codes
  // have no type line.
  if (!Category.empty() && Category.front() == 'T') writeFixed(out, " Vehicle type  : TRUCK");
  if (!Category.empty() && Category.front() == 'B') writeFixed(out, " Vehicle type  : BUS");
  writeFixed(out, std::string(" Category      : ").append(Category));
  writeFixed(out, isTorqueConverter(gearbox) ? " Transmission  : Torque Converter AT"
                                             : " Transmission  : MT, AMT");
  // HighwayRatio is a fraction, so it is shown as a percent in minimal width (F0.2). For example,
  // 0.7 gives "70.00", and 0.005 gives ".50", since minimal width drops the 0 before the point.
  writeFixed(out, " HIGHWAY RATIO : " + formatF(100.0 * HighwayRatio, 0, 2) + " [%]");
  writeFree(out, {});
}

void writeBody(std::ostream& out, const VehicleSpec& vehicle) {
  writeFree(out, {kHyphenLine});
  // In F8.2, 123456.78 needs nine characters, so the field prints as eight asterisks instead.
  writeFixed(out, " GVW =" + formatF(vehicle.GVW, 8, 2) + "[kg]");
  writeFixed(out, " Wcurb =" + formatF(vehicle.Wcurb, 8, 2) +
                      "[kg], Wtest =" + formatF(vehicle.Wtest, 8, 2) + "[kg]");
  writeFixed(out, " Width =" + formatF(vehicle.Width, 8, 3) +
                      "[m],  Height=" + formatF(vehicle.Height, 8, 3) +
                      "[m], Tire radius=" + formatF(vehicle.TireRadius, 8, 3) + "[m]");
  // In I3, a crew of 1000 prints as "***".
  writeFixed(out, " Crew =" + formatI(vehicle.Crew, 3));
  writeFree(out, {});
}

void writeEngineAndResistance(std::ostream& out, const VehicleSpec& vehicle,
                              const EngineSpec& engine) {
  writeFixed(out, " Nidle =" + formatF(engine.Nidle, 8, 2) +
                      "[rpm], Nrate =" + formatF(engine.Nrate, 8, 2) +
                      "[rpm], Nex  =" + formatF(engine.Nex, 8, 2) + "[rpm]");
  writeFixed(out, " Nes   =" + formatF(engine.Nes, 8, 2) +
                      "[rpm], Nec   =" + formatF(engine.Nec, 8, 2) + "[rpm]");
  // In F10.6, 0.001234 needs only seven characters (".001234"). The field has room to spare, so it
  // reads "  0.001234", with the optional 0 written.
  writeFixed(out, " MuAir =" + formatF(vehicle.MuAir, 10, 6) + " [N/(km/h)^2]");
  writeFixed(out, " MuRoll =" + formatF(vehicle.MuRoll, 10, 6) + " [N/kg]");
  writeFree(out, {});
}

void writeGearTable(std::ostream& out, const GearboxSpec& gearbox) {
  writeFixed(out, " NUMBER OF GEAR =" + formatI(gearbox.GearCount, 3));
  writeFixed(out, " GEAR   RATIO  EFFICIENCY  TORQ MARGIN    DW[kg]");
  // Gears are numbered from 1, so Gears must hold at least GearCount + 1 entries, and entry 0 is
  // never printed.
  for (std::int32_t g = 1; g <= gearbox.GearCount; ++g) {
    // at(): a gear table shorter than its count is a fault of the caller,
    // reported rather than read past its end.
    const GearEntry& gear = gearbox.Gears.at(static_cast<std::size_t>(g));
    writeFixed(out, formatI(g, 4) + ": " + formatF(gear.Ratio, 8, 3) +
                        formatF(gear.Efficiency, 10, 3) + formatF(gear.TorqueMargin, 12, 3) +
                        formatF(gear.DW, 15, 5));
  }
  writeFixed(
      out, " FIN: " + formatF(gearbox.FinalRatio, 8, 3) + formatF(gearbox.FinalEfficiency, 10, 3));
  writeFree(out, {});
}

}  // namespace

void PRINTSPEC(std::ostream& out, const VehicleSpec& vehicle, const EngineSpec& engine,
               const GearboxSpec& gearbox, std::string_view VehicleName,
               std::string_view Category) {
  writeIdentification(out, gearbox, vehicle.HighwayRatio, VehicleName, Category);
  writeBody(out, vehicle);
  writeEngineAndResistance(out, vehicle, engine);
  writeGearTable(out, gearbox);
}

}  // namespace report
}  // namespace hdfe
