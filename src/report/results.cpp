/*
 * Writes the results file: the echoed identification and settings, then the URBAN, HIGHWAY,
 * average and mid-town blocks of fuel economy before and after the transient and Kf corrections,
 * then, on request, the two traces. WRITERESULT lays out the 30 lines from figures the caller has
 * already computed. writeResultsFile checks that the evaluation completed, then appends the URBAN
 * and HIGHWAY traces through WRITETRACE. resultsText captures the same bytes in a string.
 */
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/output.h"
#include "base/texts.h"
#include "eval/evaluate.h"
#include "eval/vehicle.h"
#include "report/reports.h"

namespace hdfe {
inline namespace report {

namespace {

constexpr std::string_view kTab = "\t";
constexpr std::string_view kFuelEconomyLabel = "FC(km/l)";
constexpr std::string_view kAveSpeedLabel = "Ave.Speed(km/h)";

// Label, tab, value: the echoed identification and settings.
void writeSetting(std::ostream& file, std::string_view label, std::string_view value) {
  // The label and value are joined into one string first, so writeFixed writes the whole line, tab
  // included, in a single call.
  writeFixed(file, std::string(label).append(kTab).append(value));
}

// The first field of every figure line is 16 Shift_JIS bytes, so the tabs
// after it line up.
std::string figureLine(std::string_view label, double fuelEconomy) {
  // The line ends with a tab after the fuel economy in F8.4, so each caller appends its own last
  // field: the average speed, the transient label, a Kf factor or the highway ratio.
  return std::string(label)
      .append(kTab)
      .append(kFuelEconomyLabel)
      .append(kTab)
      .append(formatF(fuelEconomy, 8, 4))
      .append(kTab);
}

void writeSpeedLine(std::ostream& file, std::string_view label, const ModeFigures& figures) {
  writeFixed(file, figureLine(label, figures.FuelEconomy)
                       .append(kAveSpeedLabel)
                       .append(kTab)
                       .append(formatF(figures.AveSpeed, 5, 1)));
}

// The transient-corrected line names the correction and carries no number after it.
void writeTransientLine(std::ostream& file, double transient) {
  writeFixed(file, figureLine(texts::kAfterTransientLabel.cp932, transient)
                       .append(texts::kTransientPercentLabel.cp932));
}

// Callers pass the factor's name already padded with blanks. The factor prints in F8.6, so six
// decimals of Kf1 or Kf2 are kept.
void writeKfLine(std::ostream& file, double adjusted, std::string_view factorLabel, double factor) {
  writeFixed(file, figureLine(texts::kKfConsideredLabel.cp932, adjusted)
                       .append(factorLabel)
                       .append(kTab)
                       .append(formatF(factor, 8, 6)));
}

void writeHeading(std::ostream& file, std::string_view heading) {
  // An empty free-format record gives the blank line that separates each block from the one before
  // it.
  writeFree(file, {});
  writeFree(file, {heading});
}

void writeSettings(std::ostream& file, const RunSettings& settings, const VehicleSpec& vehicle,
                   const GearboxSpec& gearbox) {
  writeSetting(file, "VEHICLENAME", settings.VehicleName);
  writeSetting(file, "TYPE", settings.Category);
  writeSetting(file, "SPEC FILE", settings.InputName);
  writeSetting(file, "ENGINE FILE", settings.EngineFile);
  writeSetting(file, "TRANSMISSION FILE", settings.TransmissionFile);
  writeSetting(file, "FINAL GEAR RATIO", formatF(gearbox.FinalRatio, 8, 5));
  writeSetting(file, "TIRE RADIUS(m)", formatF(vehicle.TireRadius, 8, 5));
  writeSetting(file, texts::kFlatTireRadiusLabel.cp932, formatF(vehicle.FlatTireRadius, 8, 5));
  // The idle stop settings; a wait of 999 (idle stop off) does not fit I2
  // and prints as two asterisks.
  writeSetting(file, texts::kIdleStopLabel.cp932, formatI(settings.IdleStop, 2));
  writeSetting(file, texts::kIdleStopWaitLabel.cp932, formatI(settings.IdleStopWait, 2));
  writeSetting(file, texts::kStartIdleStopLabel.cp932, formatI(settings.StartIdleStop, 2));
  writeSetting(file, texts::kStartIdleStopTimeLabel.cp932, formatI(settings.StartIdleStopTime, 2));
  writeSetting(file, texts::kEngineStartTimingLabel.cp932, formatI(settings.EngineStartTiming, 2));
}

}  // namespace

void WRITERESULT(std::ostream& file, const RunSettings& settings, const VehicleSpec& vehicle,
                 const GearboxSpec& gearbox, const ModeFigures& urban, const ModeFigures& midTown,
                 const ModeFigures& highway) {
  // All derived figures are computed before the first line is written. The mid-town block, written
  // last, is corrected with the same settings.Kf1 as the urban block.
  const DerivedFigures derived =
      deriveFigures(urban, midTown, highway, settings.Kf1, settings.Kf2, vehicle.HighwayRatio);
  writeSettings(file, settings, vehicle, gearbox);

  writeHeading(file, texts::kUrbanHeading.cp932);
  writeSpeedLine(file, texts::kBeforeTransientLabel.cp932, urban);
  writeTransientLine(file, derived.UrbanTransient);
  writeKfLine(file, derived.UrbanKf, "Kf1      ", settings.Kf1);

  writeHeading(file, texts::kHighwayHeading.cp932);
  // The highway block has no transient line: only the Kf2 line follows its speed line.
  writeSpeedLine(file, texts::kCentredBlankLabel.cp932, highway);
  writeKfLine(file, derived.HighwayKf, "Kf2      ", settings.Kf2);

  writeHeading(file, texts::kAverageHeading.cp932);
  writeFixed(file, figureLine(texts::kCentredBlankLabel.cp932, derived.AverageFC)
                       .append("HIGHWAY RATIO")
                       .append(kTab)
                       .append(formatF(vehicle.HighwayRatio, 5, 2)));

  writeHeading(file, texts::kMidTownHeading.cp932);
  writeSpeedLine(file, texts::kBeforeTransientLabel.cp932, midTown);
  writeTransientLine(file, derived.MidTownTransient);
  writeKfLine(file, derived.MidTownKf, "Kf1      ", settings.Kf1);
}

void writeResultsFile(std::ostream& file, const LoadedVehicle& v, const Evaluation& e) {
  // The completeness check comes before any writing, so a stopped run leaves the stream untouched.
  if (!e.complete()) {
    throw std::invalid_argument("a run that stopped has no results file");
  }
  WRITERESULT(file, v.settings, v.vehicle, v.gearbox, e.urbanFigures, e.midTownFigures,
              e.highwayFigures);
  // Only a value of exactly 1 adds the traces. Any other value ends the file after the 30 lines.
  if (v.settings.TraceOutput != 1) return;
  // The taken check runs for each cycle after the 30 lines, and for HIGHWAY also the URBAN trace,
  // are already in the stream. When it throws, `file` still holds what came before.
  for (const CycleEvaluation* cycle : {&e.urban, &e.highway}) {
    // A cycle taken whole from an earlier motion holds no trace to write.
    if (cycle->taken) {
      throw std::invalid_argument("the results file needs the whole trace of every cycle");
    }
    WRITETRACE(file, cycle->cycle, cycle->trace, cycle->cycle.Name);
  }
}

std::string resultsText(const LoadedVehicle& v, const Evaluation& e) {
  std::ostringstream text;
  // A std::invalid_argument from writeResultsFile propagates, and no text is returned.
  writeResultsFile(text, v, e);
  return text.str();
}

}  // namespace report
}  // namespace hdfe
