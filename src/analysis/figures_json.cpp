/*
 * Turns a VehicleAnalysis into the JSON document of the report tool, using nlohmann's ordered_json
 * so members print in the order they are inserted. documentOf assembles the top level from the
 * stop, vehicle summary, figures, torque-converter factors, per-cycle energy audit, routes,
 * messages, input digests and the URBAN table's identity. Each helper builds one of those members
 * from the analysis. figuresJson prints that document, and its two-vehicle form adds a comparison
 * member built from the second document and a fuel attribution between the two audits.
 */
#include "analysis/figures_json.h"

#include <nlohmann/json.hpp>

#include "analysis/attribution.h"
#include "analysis/route_views.h"
#include "base/output.h"
#include "base/shift_jis.h"
#include "eval/figure_table.h"
#include "services/version.h"

namespace hdfe {
inline namespace analysis {

namespace {

using nlohmann::ordered_json;

// A figure as the double behind it and as the field the results file prints.
// A figure that is not finite has no JSON number: its value is null.
ordered_json figure(double value, int width, int decimals) {
  // The text uses the width and decimals of the figure's column, so it matches the printed field
  // character for character.
  return {{"value", value}, {"text", formatF(value, width, decimals)}};
}

// The figures by span as the figure table lists them, each with its unit and
// its study column, then the factors the results file prints beside them.
ordered_json figuresOf(const VehicleAnalysis& a) {
  const LoadedVehicle& loaded = a.vehicle.loaded;
  const RunSettings& s = loaded.settings;
  ordered_json figures = ordered_json::object();
  for (const FigureColumn& column : figureColumns()) {
    // Counts of seconds are left out here; auditOf puts them in each cycle's audit instead.
    if (isCount(column.quantity)) continue;
    ordered_json entry =
        figure(figureValue(column, a.vehicle.figures), column.width, column.decimals);
    entry["unit"] = column.unit;
    entry["column"] = column.name;
    if (column.quantity == Quantity::Co2PerKm)
      entry["factor_g_per_l"] = a.vehicle.figures.co2Factor;
    // Grouped by span name, then by the column's JSON key; the span object is created by its first
    // column.
    figures[std::string(spanName(column.span))][std::string(column.jsonKey)] = std::move(entry);
  }
  // The factors are added after the loop, so they come last in their span's object. Kf1 is printed
  // 8 wide with 6 decimals in both URBAN and MID-TOWN.
  figures["URBAN"]["Kf1"] = figure(s.Kf1, 8, 6);
  figures["MID-TOWN"]["Kf1"] = figure(s.Kf1, 8, 6);
  figures["HIGHWAY"]["Kf2"] = figure(s.Kf2, 8, 6);
  figures["AVERAGE"]["HighwayRatio"] = figure(loaded.vehicle.HighwayRatio, 5, 2);
  return figures;
}

ordered_json torqueConverterOf(const GearboxSpec& gearbox) {
  // Without a torque converter each factor is 1.0. MID-TOWN takes the URBAN factor.
  const bool applied = isTorqueConverter(gearbox);
  return {{"applied", applied},
          {"URBAN", applied ? kTorqueConverterUrbanFactor : 1.0},
          {"MID-TOWN", applied ? kTorqueConverterUrbanFactor : 1.0},
          {"HIGHWAY", applied ? kTorqueConverterHighwayFactor : 1.0}};
}

ordered_json summaryOf(const LoadedVehicle& loaded, const VehicleTexts& texts) {
  const VehicleSpec& v = loaded.vehicle;
  const EngineSpec& e = loaded.engine;
  const GearboxSpec& g = loaded.gearbox;
  ordered_json gears = ordered_json::array();
  // Gears are numbered from 1 to GearCount, the same index used for GearMinSpeed.
  for (std::int32_t k = 1; k <= g.GearCount; ++k) {
    gears.push_back({{"gear", k},
                     {"Ratio", g.Gears[k].Ratio},
                     {"Efficiency", g.Gears[k].Efficiency},
                     {"TorqueMargin", g.Gears[k].TorqueMargin},
                     {"DW_kg", g.Gears[k].DW},
                     {"GearMinSpeed_rpm", e.GearMinSpeed[k]}});
  }
  return {{"VehicleName", texts.name},
          {"Category", texts.category},
          {"TransmissionKind", g.Kind},
          {"HighwayRatio", v.HighwayRatio},
          {"GVW_kg", v.GVW},
          {"Wcurb_kg", v.Wcurb},
          {"Wpayload_kg", v.Wpayload},
          {"Wtest_kg", v.Wtest},
          {"Width_m", v.Width},
          {"Height_m", v.Height},
          {"TireRadius_m", v.TireRadius},
          {"Crew", v.Crew},
          {"MuAir_N_per_kmh2", v.MuAir},
          {"MuRoll_N_per_kg", v.MuRoll},
          {"Nidle_rpm", e.Nidle},
          {"Nrate_rpm", e.Nrate},
          {"Nex_rpm", e.Nex},
          {"Nes_rpm", e.Nes},
          {"Nec_rpm", e.Nec},
          {"FinalRatio", g.FinalRatio},
          {"FinalEfficiency", g.FinalEfficiency},
          {"Gears", gears}};
}

// A cycle's energy audit, then its counts of seconds as the figure table
// lists them, then the worst shortfall behind the target.
ordered_json auditOf(const CycleView& c, Span span, const FigureSet& figures) {
  const EnergyAudit& a = c.audit;
  // Audit members come first in a fixed order, then this span's counts, then the worst deficit.
  ordered_json audit = {{"Seconds", c.cycle.Seconds},
                        {"Air_kWh", a.air},
                        {"Rolling_kWh", a.rolling},
                        {"Gradient_kWh", a.gradient},
                        {"Acceleration_kWh", a.acceleration},
                        {"Braking_kWh", a.braking},
                        {"Traction_kWh", a.traction},
                        {"DrivelineLoss_kWh", a.drivelineLoss},
                        {"SlipLoss_kWh", a.slipLoss},
                        {"EnginePositiveWork_kWh", a.enginePositiveWork},
                        {"Closure_kWh", a.closure},
                        {"ClosurePercent", a.closurePercent},
                        {"ClosureWithinLimit", std::abs(a.closurePercent) <= kClosureLimitPercent},
                        {"Fuel_l", a.fuel},
                        {"DrivingFuel_l", a.drivingFuel},
                        {"NoLoadFuel_l", a.noLoadFuel},
                        {"IdleStopSaved_l", a.idleStopSaved},
                        {"EngineOffSeconds", a.engineOffSeconds},
                        {"Distance_km", a.distance},
                        {"kWh_per_l", a.kwhPerLitre},
                        {"Driving_kWh_per_l", a.drivingKwhPerLitre}};
  for (const FigureColumn& column : figureColumns()) {
    // Only columns of this span whose quantity is a count; their double value is cut to an int32.
    if (column.span != span || !isCount(column.quantity)) continue;
    audit[std::string(column.jsonKey)] = static_cast<std::int32_t>(figureValue(column, figures));
  }
  audit["WorstDeficit_kmh"] = c.counts.worstDeficit;
  audit["WorstDeficitSecond"] = c.counts.worstDeficitSecond;
  return audit;
}

ordered_json messagesOf(const std::vector<RunMessage>& messages) {
  ordered_json list = ordered_json::array();
  for (const RunMessage& m : messages) {
    list.push_back(
        {{"cycle", m.cycle}, {"second", m.second}, {"text", m.text}, {"repeats", m.repeats}});
  }
  return list;
}

ordered_json inputsOf(const std::vector<InputFile>& inputs) {
  ordered_json list = ordered_json::array();
  for (const InputFile& f : inputs) {
    // The decoded name is written, not the raw path, so the document stays UTF-8.
    list.push_back(
        {{"role", f.role}, {"name", f.shownName}, {"sha256", f.sha256}, {"bytes", f.bytes}});
  }
  return list;
}

ordered_json attributionOf(const FuelAttribution& f) {
  return {{"Air_l", f.air},
          {"Rolling_l", f.rolling},
          {"Gradient_l", f.gradient},
          {"AccelerationAndBraking_l", f.acceleration},
          {"DrivelineAndSlip_l", f.driveline},
          {"EngineEfficiency_l", f.engineEfficiency},
          {"IdlingAndIdleStop_l", f.idling},
          {"BalanceResidual_l", f.residual},
          {"Total_l", f.total}};
}

// Declared ahead because figuresJson uses it before the anonymous namespace that defines it.
ordered_json documentOf(const VehicleAnalysis& a);

// The stop of a run that stops, null for a complete one: where, what the
// second asked of the engine and what it gave, the limit hit, and the
// likely cause.
ordered_json stopOf(const EvaluatedVehicle& e) {
  if (!e.stop()) return nullptr;
  const RunStop& s = *e.stop();
  ordered_json stop = {
      {"cycle", cycleName(s.cycle)},  {"second", s.second},   {"preparatory", s.preparatory},
      {"kind", stopKindText(s.kind)}, {"gear", s.gear},       {"Vtarget_kmh", s.Vtarget},
      {"Vprev_kmh", s.Vprev},         {"Vreal_kmh", s.Vreal}, {"Ne_rpm", s.Ne}};
  // The demand fields are written only when the stop knows them; otherwise the keys are absent
  // rather than null.
  if (s.demandKnown) {
    stop["NeDemand_rpm"] = s.NeDemand;
    stop["Tneeded_Nm"] = s.Tneeded;
    stop["Tfull_Nm"] = s.Tfull;
  }
  // A limit of 0 or less is treated as no limit, and the key is omitted.
  if (s.limit > 0.0) stop["limit_rpm"] = s.limit;
  // T_norm_percent appears only for a stop caused by torque above full load.
  if (s.kind == StopKind::TorqueAboveFullLoad) stop["T_norm_percent"] = s.T_norm;
  stop["message"] = messageToUtf8(describeStop(s));
  stop["cause"] = e.cause;
  return stop;
}

}  // namespace

namespace {

// Every text is UTF-8 by now; should one still slip through, the document
// shows U+FFFD for its bad bytes instead of stopping the tool.
std::string dumped(const ordered_json& doc) {
  // Indent of 2 spaces; with ensure_ascii false, UTF-8 is written as is. The output ends with a
  // newline.
  return doc.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string figuresJson(const VehicleAnalysis& a) { return dumped(documentOf(a)); }

std::string figuresJson(const VehicleAnalysis& a, const VehicleAnalysis& b,
                        const std::string& otherName) {
  // The first vehicle's document is the base; only three parts of the second are copied into it.
  ordered_json doc = documentOf(a);
  const ordered_json other = documentOf(b);
  // The other's figures are null when its run did not complete. The fuel difference is given for
  // URBAN and HIGHWAY only, each from attributeFuel on this vehicle's audit then the other's.
  doc["comparison"] = {
      {"other", messageToUtf8(otherName)},
      {"figures", other.at("figures")},
      {"routes", other.at("routes")},
      {"fuelDifference",
       {{"URBAN", attributionOf(attributeFuel(a.urbanAudit, b.urbanAudit))},
        {"HIGHWAY", attributionOf(attributeFuel(a.highwayAudit, b.highwayAudit))}}}};
  return dumped(doc);
}

namespace {

ordered_json documentOf(const VehicleAnalysis& a) {
  const LoadedVehicle& loaded = a.vehicle.loaded;
  // Stop is null for a complete run, and figures is null for an incomplete one, so exactly one of
  // them is non-null.
  const ordered_json doc = {
      {"tool", "hdfe-report"},
      {"version", kVersionText},
      {"stop", stopOf(a.vehicle)},
      {"vehicle", summaryOf(loaded, a.vehicle.texts)},
      {"figures", a.complete() ? figuresOf(a) : ordered_json(nullptr)},
      {"torqueConverterFactors", torqueConverterOf(loaded.gearbox)},
      {"energyAudit",
       {{"URBAN", auditOf(a.urban(), Span::Urban, a.vehicle.figures)},
        {"HIGHWAY", auditOf(a.highway(), Span::Highway, a.vehicle.figures)}}},
      {"routes", routesJson(a.vehicle)},
      {"messages", messagesOf(a.vehicle.messages)},
      {"inputs", inputsOf(a.vehicle.inputs)},
      {"urbanTable",
       {{"source", "data/urban_je05.txt"},
        {"official", false},
        {"note",
         "the JE05 speed trace as published in a public repository, not the regulation's own "
         "table; compare the two before quoting URBAN, MID-TOWN and AVERAGE as official "
         "figures"},
        {"sha256", urbanTableDigest()}}}};
  return doc;
}

}  // namespace

}  // namespace analysis
}  // namespace hdfe
