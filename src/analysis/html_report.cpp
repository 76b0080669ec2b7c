/*
 * Builds the single-vehicle HTML fuel-economy report by appending sections to a Page in a fixed
 * order: a stop alert when the run stops, figures, routes, specification tables, per-cycle plots,
 * the fuel map, the energy audit, messages and inputs. Most helpers take a Page whose vehicles
 * list holds one or two ReportVehicle pointers, index 0 being A and 1 being B, so the same plot
 * and table builders serve a comparison. Per-second traces and cycle tables are 1-based: element 0
 * is skipped and seconds 1..Seconds are read. A run that stops leaves a cycle with no seconds,
 * which the reached and stopIn checks turn into a note or a stop mark.
 */
#include "analysis/html_report.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "analysis/attribution.h"
#include "analysis/fuel_map_view.h"
#include "analysis/route_views.h"
#include "analysis/vehicle_page.h"
#include "base/fields.h"
#include "base/output.h"
#include "base/shift_jis.h"
#include "eval/figure_table.h"
#include "page/frame.h"
#include "page/palette.h"
#include "page/svg_plot.h"
#include "page/table.h"
#include "services/version.h"
#include "sim/cycles.h"

namespace hdfe {
inline namespace analysis {

namespace {

// A is blue and B orange on every plot, table and legend of a comparison; on
// a vehicle's own page the gear is green, so that it is never read as an
// engine speed.
constexpr const char* kTargetColor = palette::kGrey33;
// Indexed by vehicle position on the page: element 0 for A, element 1 for B.
constexpr const char* kVehicleColors[] = {palette::kBlue, palette::kOrange};
// Lighter shades of the vehicle colours, used for the per-second fuel rate so that the cumulative
// line in the full colour stands out above it.
constexpr const char* kSecondColors[] = {palette::kLightBlue, palette::kLightOrange};
constexpr const char* kGearColor = palette::kGreen;
constexpr const char* kVehicleTints[] = {palette::kPaleBlue, palette::kPaleOrange};
// Seconds behind the target: red on a vehicle's own page; on a comparison a
// dark shade of each vehicle's colour, so that the two stay apart and red
// does not mark both.
constexpr const char* kDeficitColor = palette::kRed;
// Indexed like kVehicleColors; used only when a plot has more than one view.
constexpr const char* kDeficitColors[] = {palette::kDarkBlue, palette::kDarkOrange};
// Band colours for the background of URBAN and own-route speed plots.
constexpr const char* kStandstillBand = palette::kGrey91;
constexpr const char* kEngineOffBand = palette::kPaleGreen;

}  // namespace

namespace vehicle_page {

// A cell of vehicle A's or B's column, tinted in its colour.
std::string cellOf(std::size_t vehicle, const std::string& text, bool left) {
  // Any index other than 0 gets class "b"; the extra class "l" is added for left-aligned cells.
  return std::string("<td class=\"") + (vehicle == 0 ? "a" : "b") + (left ? " l" : "") + "\">" +
         text + "</td>";
}
std::string headOf(std::size_t vehicle, const std::string& text, bool left) {
  return std::string("<th class=\"") + (vehicle == 0 ? "a" : "b") + (left ? " l" : "") + "\">" +
         text + "</th>";
}
std::string tag(std::size_t vehicle) {
  return vehicle == 0 ? "<span class=\"tag a\">A</span>" : "<span class=\"tag b\">B</span>";
}

// Strips leading spaces only. A field of nothing but spaces comes back unchanged, because
// find_first_not_of then returns npos.
std::string trimmedField(const std::string& field) {
  const std::size_t first = field.find_first_not_of(' ');
  return first == std::string::npos ? field : field.substr(first);
}
// A figure as the results file prints it (its field without the padding).
std::string printed(double value, int width, int decimals) {
  // Example: formatF(12.3456, 8, 2) gives a right-aligned field such as "   12.35", which becomes
  // "12.35".
  return trimmedField(formatF(value, width, decimals));
}

std::vector<double> seconds(const DriveCycle& cycle) {
  std::vector<double> t;
  // The x values 1..Seconds as doubles, matching the 1-based traces; a cycle with Seconds of 0 or
  // less yields an empty vector.
  for (std::int32_t i = 1; i <= cycle.Seconds; ++i) t.push_back(i);
  return t;
}
std::vector<double> values(std::span<const double> data, std::int32_t n) {
  // Skips element 0 and copies elements 1..n, so data must hold at least n + 1 values.
  return std::vector<double>(data.begin() + 1, data.begin() + 1 + n);
}
std::vector<double> valuesOf(const std::vector<double>& data, std::int32_t n) {
  return std::vector<double>(data.begin() + 1, data.begin() + 1 + n);
}

// Runs of seconds that satisfy a test, as bands from t - 1 to t.
template <typename Test>
std::vector<PlotBand> bandsWhere(std::int32_t n, const std::string& color, Test test) {
  std::vector<PlotBand> bands;
  for (std::int32_t t = 1; t <= n; ++t) {
    if (!test(t)) continue;
    // Each band spans t - 0.5 to t + 0.5, centred on its second. A passing second extends the last
    // band when that band ended exactly where this one begins, which is true only when second t -
    // 1 also passed. For example, passing seconds 3, 4 and 7 give the bands 2.5–4.5 and 6.5–7.5.
    if (!bands.empty() && bands.back().x1 == t - 0.5) {
      bands.back().x1 = t + 0.5;
    } else {
      bands.push_back({t - 0.5, t + 0.5, color});
    }
  }
  return bands;
}

// Ignores NaN and infinite values. The result is never below floor, and an empty vector returns
// floor.
double maxOf(const std::vector<double>& v, double floor) {
  double m = floor;
  for (double x : v) {
    if (std::isfinite(x)) m = std::max(m, x);
  }
  return m;
}

// Rounds an axis end up to the next tick of a tidy scale.
double tidyMax(double v) {
  // Takes the tick step from the first two ticks and rounds v up to a whole number of steps. With
  // a step of 20, v = 107 gives ceil(5.35) × 20 = 120. The 1e-9 keeps an exact multiple such as
  // 100 at 100 instead of raising it to 120. With fewer than two ticks, v is returned, or 1 when v
  // is not positive, so an axis always has a positive end.
  const std::vector<double> ticks = niceTicks(0.0, v, 6);
  if (ticks.size() < 2) return v > 0 ? v : 1.0;
  const double step = ticks[1] - ticks[0];
  return std::ceil(v / step - 1e-9) * step;
}

std::string vehicleTag(std::size_t index, std::size_t count) {
  // A single-vehicle page labels its series with no A/B suffix.
  if (count < 2) return "";
  return index == 0 ? " (A)" : " (B)";
}

// --- 1. figures and vehicle summary ---------------------------------------

// The seconds behind the target of a span that has them, as the figure
// table counts them; marked when the vehicle fell behind at all, since a
// figure bought by not following the cycle is no like-for-like figure.
std::string behindCell(Span span, const FigureSet& figures) {
  // When the figure table has no behind-target column for this span (URBAN and HIGHWAY carry one),
  // the cell is left empty. The value is truncated to whole seconds before it is shown.
  const FigureColumn* column = findFigure(span, Quantity::BehindTarget);
  if (column == nullptr) return cell("");
  const auto seconds = static_cast<std::int64_t>(figureValue(*column, figures));
  if (seconds == 0) return cell("0");
  return "<td class=\"behind\" title=\"" + std::string(column->meaning) +
         ": the figure was not earned on the whole cycle\"><span class=\"finding\">" +
         std::to_string(seconds) + " ⚠</span></td>";
}

// A column's header from the figure table: what it is and its unit.
std::string headerOf(Quantity quantity, const std::string& text) {
  // The unit is taken from the URBAN column of the quantity, on the assumption that every span
  // shares it.
  const FigureColumn* column = findFigure(Span::Urban, quantity);
  return head(text + (column != nullptr ? ", " + std::string(column->unit) : std::string()));
}

std::string figuresTable(const ReportVehicle& v) {
  const LoadedVehicle& loaded = v.analysis.vehicle.loaded;
  // An incomplete run has no figures, so the table is replaced by a note instead of showing empty
  // values.
  if (!v.analysis.complete()) {
    return "<p class=\"finding\">No figures: the run stops (see above), and hdfe writes no "
           "results file for it.</p>";
  }
  std::string t = "<table class=\"figures\"><tr>" + head("span", true) +
                  headerOf(Quantity::FuelEconomy, "FC") +
                  headerOf(Quantity::Transient, "after transient correction (÷ 1.03)") +
                  headerOf(Quantity::WithKf, "with Kf") + head("Kf") +
                  headerOf(Quantity::AverageSpeed, "average speed") +
                  headerOf(Quantity::LitresPer100km, "fuel") + headerOf(Quantity::Co2PerKm, "CO2") +
                  headerOf(Quantity::BehindTarget, "behind the target") + "</tr>";
  // The figures of each span from the figure table, the factor beside them.
  const FigureSet& figures = v.analysis.vehicle.figures;
  // Returns `none` when the figure table has no column for this span and quantity. The transient
  // column uses this to show "–" on spans without a correction, and an empty cell on AVERAGE.
  const auto value = [&](Span span, Quantity quantity, const std::string& none) {
    const FigureColumn* column = findFigure(span, quantity);
    if (column == nullptr) return none;
    return printed(figureValue(*column, figures), column->width, column->decimals);
  };
  const auto row = [&](Span span, const std::string& factor) {
    // The AVERAGE row bolds its with-Kf value, which is the headline figure, and shows the highway
    // ratio in the factor column in place of a Kf.
    const bool average = span == Span::Average;
    const std::string withKf = value(span, Quantity::WithKf, "");
    t += "<tr>" + cell("<b>" + std::string(spanName(span)) + "</b>", true) +
         cell(value(span, Quantity::FuelEconomy, "")) +
         cell(value(span, Quantity::Transient, average ? "" : "–")) +
         cell(average ? "<b>" + withKf + "</b>" : withKf) + cell(factor) +
         cell(value(span, Quantity::AverageSpeed, "")) +
         cell(value(span, Quantity::LitresPer100km, "")) +
         cell(value(span, Quantity::Co2PerKm, "")) + behindCell(span, figures) + "</tr>";
  };
  // URBAN and MID-TOWN share Kf1, and HIGHWAY uses Kf2. The printed factor uses the same 8-wide,
  // 6-decimal field the results file uses.
  row(Span::Urban, printed(loaded.settings.Kf1, 8, 6));
  row(Span::MidTown, printed(loaded.settings.Kf1, 8, 6));
  row(Span::Highway, printed(loaded.settings.Kf2, 8, 6));
  row(Span::Average, "highway ratio " + printed(loaded.vehicle.HighwayRatio, 5, 2));
  t += "</table>";
  t += "<p class=\"note\">Figures as the results file prints them; beside URBAN and HIGHWAY "
       "the seconds the vehicle fell behind the target speed (marked ⚠ when there are any: the "
       "figure then comes from a slower drive than the cycle's). ";
  // The note changes with the transmission type so that it names the torque-converter factors only
  // when they apply.
  t += isTorqueConverter(loaded.gearbox)
           ? "Torque converter automatic: the factors " + fixed(kTorqueConverterUrbanFactor, 2) +
                 " (URBAN, MID-TOWN) and " + fixed(kTorqueConverterHighwayFactor, 2) +
                 " (HIGHWAY) are applied to FC before every other value is derived."
           : "No torque-converter factor applies (manual or automated manual transmission).";
  t += " AVERAGE weights the Kf values of URBAN and HIGHWAY harmonically by the highway "
       "ratio. l/100 km is 100 ÷ the FC figure (AVERAGE: ÷ its value with Kf), CO2 the fuel's " +
       formatShortest(figures.co2Factor) +
       " g of CO2 a litre ÷ the same figure. The URBAN table is the JE05 trace as published in a "
       "public repository "
       "(<code>data/urban_je05.txt</code> names it), not the regulation's own table: compare "
       "the two before quoting URBAN, MID-TOWN and AVERAGE as official figures.</p>";
  return t;
}

std::string summaryTables(const ReportVehicle& v) {
  const LoadedVehicle& loaded = v.analysis.vehicle.loaded;
  const VehicleSpec& s = loaded.vehicle;
  const EngineSpec& e = loaded.engine;
  const GearboxSpec& g = loaded.gearbox;
  // The row lambda writes two cells, so it serves both the vehicle and engine tables. The gear
  // table writes its own six-cell rows.
  std::string t = "<div class=\"cols\"><table><tr>" + head("vehicle", true) + head("") + "</tr>";
  const auto row = [&](const std::string& name, const std::string& value) {
    t += "<tr>" + cell(name, true) + cell(value) + "</tr>";
  };
  row("name", escapeXml(v.analysis.vehicle.texts.name));
  row("category", escapeXml(v.analysis.vehicle.texts.category));
  row("transmission", isTorqueConverter(g) ? "torque converter AT" : "MT, AMT");
  row("GVW", fixed(s.GVW, 0) + " kg");
  row("curb weight", fixed(s.Wcurb, 0) + " kg");
  row("payload", fixed(s.Wpayload, 0) + " kg");
  row("test weight", fixed(s.Wtest, 0) + " kg");
  row("width × height", fixed(s.Width, 3) + " × " + fixed(s.Height, 3) + " m");
  row("tire radius", fixed(s.TireRadius, 3) + " m");
  row("crew", std::to_string(s.Crew));
  row("MuAir", fixed(s.MuAir, 6) + " N/(km/h)²");
  row("MuRoll", fixed(s.MuRoll, 6) + " N/kg");
  // HighwayRatio is a fraction, shown here as a percentage; 0.7 prints as "70 %".
  row("highway ratio", fixed(s.HighwayRatio * 100.0, 0) + " %");
  t += "</table><table><tr>" + head("engine", true) + head("rpm") + "</tr>";
  row("idle Nidle", fixed(e.Nidle, 0));
  row("rated Nrate", fixed(e.Nrate, 0));
  row("overrun limit Nex", fixed(e.Nex, 0));
  row("floor speed Nes", fixed(e.Nes, 1));
  row("idling below (decelerating) Nec", fixed(e.Nec, 1));
  t += "</table><table><tr>" + head("gear", true) + head("ratio") + head("efficiency") +
       head("torque margin") + head("DW kg") + head("min. speed rpm") + "</tr>";
  // Gears and GearMinSpeed are indexed 1..GearCount.
  for (std::int32_t k = 1; k <= g.GearCount; ++k) {
    const GearEntry& gear = g.Gears[k];
    t += "<tr>" + cell(std::to_string(k), true) + cell(fixed(gear.Ratio, 3)) +
         cell(fixed(gear.Efficiency, 3)) + cell(fixed(gear.TorqueMargin, 3)) +
         cell(fixed(gear.DW, 1)) + cell(fixed(e.GearMinSpeed[k], 0)) + "</tr>";
  }
  // The final-drive row pads with three empty cells to fill the six columns of the gear header.
  t += "<tr>" + cell("final", true) + cell(fixed(g.FinalRatio, 3)) +
       cell(fixed(g.FinalEfficiency, 3)) + cell("") + cell("") + cell("") + "</tr></table></div>";
  return t;
}

// --- the stop of a run that stops ------------------------------------------

// The stop first: where, in which gear, what the target asked of the engine
// against what it gave, or the limit hit; then its likely cause in plain
// words.
std::string stopSection(const ReportVehicle& v) {
  // Called only when the run is incomplete; stop() must hold a value, because it is dereferenced
  // without a check.
  const EvaluatedVehicle& e = v.analysis.vehicle;
  const RunStop& s = *e.stop();
  const std::string second =
      std::to_string(s.second) + (s.preparatory ? " (preparatory step)" : "");
  std::string html = "<div class=\"alert stop\"><b>The run stops at " +
                     std::string(cycleName(s.cycle)) + " second " + second +
                     "</b>: " + escapeXml(messageToUtf8(whatStopped(s))) +
                     ". hdfe writes no results file for this vehicle; this page shows the run up "
                     "to the stop.</div>";
  const auto kmh = [](double x) { return fixed(x, 2); };
  html += "<table class=\"stop\"><tr>" + head("cycle", true) + head("second") + head("gear") +
          head("target km/h") + head("speed before km/h") + head("reached km/h") +
          head("engine speed rpm") + head("torque needed N·m") + head("full-load torque N·m") +
          head("limit hit", true) + "</tr><tr>" + cell(std::string(cycleName(s.cycle)), true) +
          cell(second) + cell(std::to_string(s.gear)) + cell(kmh(s.Vtarget)) + cell(kmh(s.Vprev)) +
          cell(kmh(s.Vreal)) + cell(fixed(s.Ne, 0));
  // When the solver got no torque demand for the stopping second, both torque cells show "–" so
  // that the table keeps its column count.
  if (s.demandKnown) {
    html += cell(fixed(s.Tneeded, 0) + " at " + fixed(s.NeDemand, 0) + " rpm") +
            cell(fixed(s.Tfull, 0));
  } else {
    html += cell("–") + cell("–");
  }
  std::string limit = "–";
  // Each stop kind names the limit it hit. Kinds not listed here leave "–".
  if (s.kind == StopKind::SpeedUnderLimit) {
    limit = "the gear's minimum speed " + fixed(s.limit, 0) + " rpm";
  } else if (s.kind == StopKind::EngineOverrun) {
    limit = "the overrun limit Nex " + fixed(s.limit, 0) + " rpm";
  } else if (s.kind == StopKind::TorqueAboveFullLoad) {
    limit = "the full-load torque (" + fixed(s.T_norm, 2) + " % of it)";
  } else if (s.kind == StopKind::MissingGear || s.kind == StopKind::UnknownGear) {
    limit = "the gear table";
  }
  html += cell(limit, true) + "</tr></table>";
  std::string cause = e.cause;
  // Capitalises the first letter of the cause so it can start a sentence; "gear too high" becomes
  // "Gear too high". The unsigned char cast keeps toupper defined for bytes above 127.
  if (!cause.empty())
    cause[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cause[0])));
  html += "<p class=\"cause\"><b>Likely cause:</b> " + escapeXml(cause) + ".</p>";
  return html;
}

// --- 2, 3, 5. per-cycle plots ------------------------------------------------

CycleView viewOf(const ReportVehicle& v, bool urban) {
  // CycleView is returned by value; its trace, counts and audit are what the plots read.
  return urban ? v.analysis.urban() : v.analysis.highway();
}

std::string deficitNote(const CycleCounts& d) {
  if (d.behindTarget == 0) return "never behind the target";
  // Example: "14 s behind the target, worst 3.25 km/h at second 812".
  return std::to_string(d.behindTarget) + " s behind the target, worst " +
         fixed(d.worstDeficit, 2) + " km/h at second " + std::to_string(d.worstDeficitSecond);
}

// The stop of a vehicle's run when it lies in this cycle at a second of its
// own; null otherwise.
const RunStop* stopIn(const ReportVehicle& v, const DriveCycle& cycle) {
  const std::optional<RunStop>& stop = v.analysis.vehicle.stop();
  // A stop in another cycle, or one at second 0 or below (for example a stop before the cycle's
  // first second), draws no stop mark here.
  if (!stop || cycleName(stop->cycle) != cycle.Name || stop->second < 1) return nullptr;
  return &*stop;
}

// A plot over the seconds of a cycle: its id is the cycle's name and
// `topic`. It ends with the cycle, or at the stop of a run that stops in it.
Plot cyclePlot(const Page& page, const DriveCycle& cycle, std::string_view topic,
               std::string yLabel, std::string y2Label = "") {
  Plot p;
  p.id = std::string(cycle.Name) + "-" + std::string(topic);
  p.xLabel = "time [s]";
  p.yLabel = std::move(yLabel);
  p.y2Label = std::move(y2Label);
  p.xMin = 0;
  p.xMax = cycle.Seconds;
  for (const ReportVehicle* v : page.vehicles) {
    // Room beyond the stop for its mark.
    if (const RunStop* stop = stopIn(*v, cycle))
      p.xMax = std::max<double>(p.xMax, stop->second + 2);
  }
  // Keeps the axis from collapsing to zero width when the cycle has no seconds.
  p.xMax = std::max(p.xMax, 1.0);
  return p;
}

// Whether the run reached the cycle: a run that stops in URBAN never drives
// HIGHWAY, and one that stops at URBAN's first second drives no second.
bool reached(const Page& page, bool urban) {
  for (const ReportVehicle* v : page.vehicles) {
    // For any vehicle whose cycle has no seconds and no stop inside it, the whole page treats the
    // cycle as not driven. A run that stops in URBAN therefore hides HIGHWAY for both vehicles of
    // a comparison.
    if (viewOf(*v, urban).cycle.Seconds < 1 && !stopIn(*v, viewOf(*v, urban).cycle)) return false;
  }
  return true;
}

// What stands in a section for a cycle the run never drove.
std::string notReached(const Page& page, bool urban) {
  const std::string name(cycleName(urban ? CycleId::Urban : CycleId::Highway));
  // Takes the stop from vehicle A only. With no stop, `where` stays empty.
  const std::optional<RunStop>& stop = page.vehicles[0]->analysis.vehicle.stop();
  const std::string where =
      stop ? std::string(cycleName(stop->cycle)) + " second " + std::to_string(stop->second) : "";
  return "<h3>" + name + "</h3><p class=\"note not-reached\" data-cycle=\"" + name +
         "\">Not driven: the run stops at " + where + ", before " + name + ".</p>";
}

// What a speed plot draws of one vehicle over one cycle or route: its
// trace, how it followed the target, and its stop when the stop lies in it.
struct SpeedView {
  // References into the vehicle's analysis, which must outlive the SpeedView; stop may be null.
  const ModeTrace& trace;
  const CycleCounts& counts;
  const RunStop* stop;
  std::string label;
};

// How a speed plot is drawn: URBAN (and an own route) with its standstills
// and idle-stop bands, HIGHWAY with its gradient on a scale that shows the
// deficits below a constant target; an own route with its gradient too
// where it has one.
struct SpeedStyle {
  // Standstill and engine-off bands.
  bool bands = false;
  // A gradient line on a right axis.
  bool gradient = false;
  // A y range fitted to the speeds, not starting at 0.
  bool tightScale = false;
};

std::string speedPlotOf(const DriveCycle& cycle, const std::vector<SpeedView>& views,
                        SpeedStyle style, const std::string& id) {
  const std::int32_t n = cycle.Seconds;
  Plot p;
  p.id = id;
  p.xLabel = "time [s]";
  p.yLabel = "vehicle speed [km/h]";
  p.xMin = 0;
  p.xMax = n;
  for (const SpeedView& view : views) {
    // Room beyond the stop for its mark.
    if (view.stop != nullptr) p.xMax = std::max<double>(p.xMax, view.stop->second + 2);
  }
  p.xMax = std::max(p.xMax, 1.0);
  p.yMin = 0;
  const std::vector<double> t = seconds(cycle);
  const std::vector<double> target = values(cycle.Vtarget, n);
  // The 5 % headroom and the 10 km/h floor keep the target line off the frame edge and give a flat
  // or zero target a usable scale.
  p.yMax = tidyMax(maxOf(target, 10.0) * 1.05);
  if (style.tightScale) {
    // A constant target: the scale shows the deficits, not the empty space below.
    double lowest = maxOf(target, 10.0);
    for (const SpeedView& view : views) {
      for (double x : valuesOf(view.trace.Vreal, n)) lowest = std::min(lowest, x);
    }
    // Clamped at 0 so that a vehicle slowing to a halt still fits.
    p.yMin = std::max(0.0, std::floor((lowest - 5.0) / 10.0) * 10.0);
    p.yMax = std::ceil((maxOf(target, 10.0) + 5.0) / 10.0) * 10.0;
  }
  p.series.push_back(
      {.name = "target", .color = kTargetColor, .x = t, .y = target, .width = 1.2, .dash = "5 3"});
  std::string notes;
  for (std::size_t k = 0; k < views.size(); ++k) {
    const SpeedView& view = views[k];
    p.series.push_back({.name = "real" + vehicleTag(k, views.size()),
                        .color = kVehicleColors[k],
                        .x = t,
                        .y = valuesOf(view.trace.Vreal, n),
                        .width = 1.4});
    // One dot for each second where behindTarget holds for the reached and target speed of that
    // second.
    PlotSeries behind{.name = "behind target" + vehicleTag(k, views.size()),
                      .color = views.size() > 1 ? kDeficitColors[k] : kDeficitColor,
                      .x = {},
                      .y = {},
                      .dots = true,
                      .width = 4.0};
    for (std::int32_t i = 1; i <= n; ++i) {
      if (behindTarget(view.trace.Vreal[i], cycle.Vtarget[i])) {
        behind.x.push_back(i);
        behind.y.push_back(view.trace.Vreal[i]);
      }
    }
    p.series.push_back(behind);
    // The stop is drawn as two dots on the stop second, in red for either vehicle. The y scale is
    // widened to take in whichever is higher, and the note for this vehicle replaces the plain
    // deficit note, which the continue skips.
    if (const RunStop* stop = view.stop) {
      // The second the run stops in: its target, and the speed the solver
      // got to before it stopped.
      p.series.push_back(
          {.name = "stop: target and reached" + vehicleTag(k, views.size()),
           .color = kDeficitColor,
           .x = {static_cast<double>(stop->second), static_cast<double>(stop->second)},
           .y = {stop->Vtarget, stop->Vreal},
           .dots = true,
           .width = 7.0});
      p.yMax = std::max(p.yMax, tidyMax(std::max(stop->Vtarget, stop->Vreal) * 1.05));
      notes += "<b>" + escapeXml(view.label) + "</b>: the run stops at second " +
               std::to_string(stop->second) + " (target " + fixed(stop->Vtarget, 2) +
               " km/h, reached " + fixed(stop->Vreal, 2) + " km/h); " + deficitNote(view.counts) +
               " before it. ";
      continue;
    }
    notes += "<b>" + escapeXml(view.label) + "</b>: " + deficitNote(view.counts) + ". ";
  }
  if (style.bands) {
    p.bands =
        bandsWhere(n, kStandstillBand, [&](std::int32_t i) { return cycle.Vtarget[i] == 0.0; });
    // Engine-off bands come from the first view only, which is A on a comparison; the legend
    // therefore tags them "(A)". A second counts as engine off when both the engine speed and the
    // reached speed are exactly 0.
    const ModeTrace& trace = views.front().trace;
    for (const PlotBand& b : bandsWhere(n, kEngineOffBand, [&](std::int32_t i) {
           return trace.Ne[i] == 0.0 && trace.Vreal[i] == 0.0;
         })) {
      p.bands.push_back(b);
    }
    p.bandLegend = {{"standstill", kStandstillBand},
                    {"engine off (idle stop)" + vehicleTag(0, views.size()), kEngineOffBand}};
  }
  if (style.gradient) {
    const std::vector<double> grade = values(cycle.Grade, n);
    // Starts at 1 so that a flat route still gets a scale of −1..3 %. The scale is then rounded up
    // to a tidy tick.
    double g = 1.0;
    for (double x : grade) g = std::max(g, std::abs(x));
    g = tidyMax(g);
    // The gradient keeps to the lower part of the frame, below the speeds.
    p.y2Label = "road gradient [%]";
    p.y2Min = -g;
    // A range of −g to 3g puts the zero line a quarter of the way up the frame and the largest
    // climb halfway, so the gradient stays under most of the speed range.
    p.y2Max = g * 3.0;
    // Inserted at the front of the series list, ahead of the target and real speeds.
    p.series.insert(p.series.begin(), PlotSeries{.name = "gradient",
                                                 .color = palette::kLeafGreen,
                                                 .x = t,
                                                 .y = grade,
                                                 .rightAxis = true,
                                                 .width = 1.0,
                                                 .opacity = 0.8});
  }
  return renderPlot(p) + "<p class=\"note\">" + notes + "</p>";
}

std::string speedPlot(const Page& page, bool urban) {
  // The cycle comes from vehicle A. Every vehicle's trace is read over A's cycle length, so the
  // seconds are assumed to agree.
  const DriveCycle& cycle = viewOf(*page.vehicles[0], urban).cycle;
  std::vector<SpeedView> views;
  for (const ReportVehicle* v : page.vehicles) {
    const CycleView view = viewOf(*v, urban);
    views.push_back({view.trace, view.counts, stopIn(*v, cycle), v->label});
  }
  return "<h3>" + std::string(cycle.Name) + ": target and real speed</h3>" +
         speedPlotOf(cycle, views, {urban, !urban, !urban}, std::string(cycle.Name) + "-speed");
}

// Each own route's target and real speed, drawn as the built-in cycles'
// are: the standstills and idle stop as URBAN's, the gradient where the
// route has one. On a comparison, A's and B's on the same plot (both
// vehicles drove the same routes, in the same order).
std::string routeSpeedPlots(const Page& page) {
  const EvaluatedVehicle& first = page.vehicles[0]->analysis.vehicle;
  std::string html;
  // Routes are taken from vehicle A, and B's route is matched by position r.
  for (std::size_t r = 0; r < first.evaluation.routes.size(); ++r) {
    const RouteEvaluation& route = first.evaluation.routes[r];
    const DriveCycle& cycle = route.run.cycle;
    std::vector<SpeedView> views;
    for (const ReportVehicle* v : page.vehicles) {
      const std::vector<RouteEvaluation>& routes = v->analysis.vehicle.evaluation.routes;
      if (r >= routes.size()) continue;
      const RouteEvaluation& own = routes[r];
      // Skips a vehicle whose trace cannot be read at every second 1..Seconds, which needs Seconds
      // + 1 elements, and skips routes with no seconds.
      if (cycle.Seconds < 1 ||
          own.run.trace.Vreal.size() <= static_cast<std::size_t>(cycle.Seconds))
        continue;
      const RunStop* stop = own.stop && own.stop->second >= 1 ? &*own.stop : nullptr;
      views.push_back({own.run.trace, own.run.counts, stop, v->label});
    }
    // A route that no vehicle can draw gets no heading at all.
    if (views.empty()) continue;
    // The gradient axis is added only when some second has a non-zero grade.
    const bool graded = std::any_of(cycle.Grade.begin(), cycle.Grade.end(),
                                    [](double grade) { return grade != 0.0; });
    html += "<h4>" + escapeXml(route.name) + ": target and real speed</h4>" +
            speedPlotOf(cycle, views, {true, graded, false}, "route-" + route.name + "-speed");
  }
  return html;
}

// The gear of every second in a panel of its own under the engine speed, on
// the same time axis: every gear is ticked (0: no gear engaged).
std::string gearPlot(const Page& page, bool urban) {
  const DriveCycle& cycle = viewOf(*page.vehicles[0], urban).cycle;
  const std::int32_t n = cycle.Seconds;
  Plot p = cyclePlot(page, cycle, "gear", "gear");
  const std::vector<double> t = seconds(cycle);
  // The axis covers the largest gearbox on the page, so the range is 0..gMax for both vehicles
  // even when their gear counts differ.
  std::int32_t gMax = 1;
  for (std::size_t k = 0; k < page.vehicles.size(); ++k) {
    const CycleView view = viewOf(*page.vehicles[k], urban);
    std::vector<double> gears;
    for (std::int32_t i = 1; i <= n; ++i) gears.push_back(view.trace.Shift[i]);
    gMax = std::max(gMax, page.vehicles[k]->analysis.vehicle.loaded.gearbox.GearCount);
    // Green on a vehicle's own page, so that it is never read as the engine
    // speed above it; on a comparison A blue and B orange, as everywhere.
    const char* color = page.vehicles.size() > 1 ? kVehicleColors[k] : kGearColor;
    // Vehicle B is dashed, so that where both use the same gear the lines remain distinguishable.
    p.series.push_back({.name = "gear" + vehicleTag(k, page.vehicles.size()),
                        .color = color,
                        .x = t,
                        .y = gears,
                        .width = 1.4,
                        .dash = k == 0 ? "" : "4 2",
                        .readoutDecimals = 0});
  }
  // The half-gear margins keep gear 0 and the top gear off the frame edges.
  p.yMin = -0.5;
  p.yMax = gMax + 0.5;
  p.yTickStep = 1.0;
  // The panel grows 15 units per gear level. A 12-speed box gives 72 + 15 × 13 = 267.
  p.height = 72.0 + 15.0 * (gMax + 1);
  return renderPlot(p);
}

std::string engineSpeedPlot(const Page& page, bool urban) {
  const DriveCycle& cycle = viewOf(*page.vehicles[0], urban).cycle;
  const std::int32_t n = cycle.Seconds;
  Plot p = cyclePlot(page, cycle, "engine", "engine speed [rpm]");
  const std::vector<double> t = seconds(cycle);
  // A floor of 1000 rpm gives a scale even when every Ne is 0.
  double nMax = 1000.0;
  for (std::size_t k = 0; k < page.vehicles.size(); ++k) {
    const CycleView view = viewOf(*page.vehicles[k], urban);
    nMax = std::max(nMax, maxOf(valuesOf(view.trace.Ne, n), 0.0));
    p.series.push_back({.name = "engine speed" + vehicleTag(k, page.vehicles.size()),
                        .color = kVehicleColors[k],
                        .x = t,
                        .y = valuesOf(view.trace.Ne, n)});
  }
  p.yMin = 0;
  p.yMax = tidyMax(nMax * 1.05);
  // The gear panel is appended directly under the engine-speed plot, sharing the same x range from
  // cyclePlot.
  return "<h3>" + std::string(cycle.Name) + ": engine speed and gear</h3>" + renderPlot(p) +
         gearPlot(page, urban);
}

std::string gearShare(const Page& page, bool urban) {
  std::string html;
  for (std::size_t k = 0; k < page.vehicles.size(); ++k) {
    const CycleView view = viewOf(*page.vehicles[k], urban);
    const std::int32_t gears = page.vehicles[k]->analysis.vehicle.loaded.gearbox.GearCount;
    BarChart chart;
    // B's chart gets a "-B" suffix so that the two charts of a comparison have distinct ids.
    chart.id = std::string(view.cycle.Name) + "-gear-share" + (k ? "-B" : "");
    chart.series = "time share";
    chart.xLabel = std::string(view.cycle.Name) + ": time share of each gear [% of " +
                   std::to_string(view.cycle.Seconds) + " s]" + vehicleTag(k, page.vehicles.size());
    // A cycle with no seconds is skipped here, which also avoids dividing by zero below.
    if (view.cycle.Seconds < 1) continue;  // stopped at its first second
    std::vector<double> share(static_cast<std::size_t>(gears) + 1, 0.0);
    for (std::int32_t i = 1; i <= view.cycle.Seconds; ++i) {
      const std::int32_t g = view.trace.Shift[i];
      // Gears outside 0..GearCount are not counted, so in that case the shares sum to less than
      // 100 %.
      if (g >= 0 && g <= gears) share[static_cast<std::size_t>(g)] += 1.0;
    }
    for (std::int32_t g = 0; g <= gears; ++g) {
      chart.labels.push_back(g == 0 ? std::string("no gear") : "gear " + std::to_string(g));
      // Share as a percent of the cycle's seconds; 300 s in gear 6 of a 1200-s cycle is 25.
      chart.values.push_back(share[static_cast<std::size_t>(g)] * 100.0 / view.cycle.Seconds);
    }
    chart.colors = {kVehicleColors[k]};
    chart.barHeight = 12.0;
    html += renderBars(chart);
  }
  return html;
}

std::string fuelPlot(const Page& page, bool urban) {
  const DriveCycle& cycle = viewOf(*page.vehicles[0], urban).cycle;
  const std::int32_t n = cycle.Seconds;
  Plot p = cyclePlot(page, cycle, "fuel", "fuel rate [l/h]", "cumulative fuel [l]");
  const std::vector<double> t = seconds(cycle);
  double rateMax = 1.0;
  double cumMax = 0.1;
  std::vector<PlotSeries> cumulative;
  for (std::size_t k = 0; k < page.vehicles.size(); ++k) {
    const CycleView view = viewOf(*page.vehicles[k], urban);
    const std::vector<double> rate = valuesOf(view.trace.FC, n);
    std::vector<double> sum;
    double total = 0.0;
    // FC is a rate in l/h, and each second adds rate ÷ 3600 litres. A steady 36 l/h accumulates
    // 0.01 l per second.
    for (double r : rate) sum.push_back(total += r / 3600.0);
    rateMax = std::max(rateMax, maxOf(rate, 0.0));
    cumMax = std::max(cumMax, total);
    p.series.push_back({.name = "fuel rate" + vehicleTag(k, page.vehicles.size()),
                        .color = kSecondColors[k],
                        .x = t,
                        .y = rate,
                        .width = 1.0});
    cumulative.push_back({.name = "cumulative fuel" + vehicleTag(k, page.vehicles.size()),
                          .color = kVehicleColors[k],
                          .x = t,
                          .y = sum,
                          .rightAxis = true,
                          .width = 2.2});
  }
  // Cumulative series are appended after every rate series. Each vehicle's rate and cumulative
  // lines therefore come in separate groups in the series list.
  for (PlotSeries& s : cumulative) p.series.push_back(std::move(s));
  p.yMin = 0;
  p.yMax = tidyMax(rateMax * 1.05);
  p.y2Min = 0;
  // The 0.1 l floor on cumMax keeps the right axis positive when no fuel was used.
  p.y2Max = tidyMax(cumMax * 1.05);
  return "<h3>" + std::string(cycle.Name) + ": fuel rate and cumulative fuel</h3>" + renderPlot(p);
}

// --- 6. energy audit --------------------------------------------------------

std::string kwh(double v) { return fixed(v, 3); }

std::string auditTable(const Page& page) {
  // The columns are ordered cycle-major: URBAN A, URBAN B, HIGHWAY A, HIGHWAY B, with unreached
  // cycles left out.
  std::string t = "<table class=\"audit\"><tr>" + head("", true);
  std::vector<CycleView> views;
  // Parallel to views: the vehicle index of each column, so that comparison cells take A's or B's
  // tint.
  std::vector<std::size_t> owners;
  const bool comparison = page.vehicles.size() > 1;
  for (bool urban : {true, false}) {
    if (!reached(page, urban)) continue;
    for (std::size_t k = 0; k < page.vehicles.size(); ++k) {
      views.push_back(viewOf(*page.vehicles[k], urban));
      owners.push_back(k);
      const std::string name =
          std::string(views.back().cycle.Name) + vehicleTag(k, page.vehicles.size());
      t += comparison ? headOf(k, name) : head(name);
    }
  }
  t += "</tr>";
  // `get` is a generic callable turning a CycleView into cell text. `strong` bolds both the row
  // name and its values for the totals.
  const auto row = [&](const std::string& name, auto get, bool strong = false) {
    t += "<tr>" + cell(strong ? "<b>" + name + "</b>" : name, true);
    for (std::size_t i = 0; i < views.size(); ++i) {
      const std::string text = strong ? "<b>" + get(views[i]) + "</b>" : get(views[i]);
      t += comparison ? cellOf(owners[i], text) : cell(text);
    }
    t += "</tr>";
  };
  row("air drag, kWh", [](const CycleView& v) { return kwh(v.audit.air); });
  row("rolling resistance, kWh", [](const CycleView& v) { return kwh(v.audit.rolling); });
  row("gradient (net), kWh", [](const CycleView& v) { return kwh(v.audit.gradient); });
  row("acceleration (net), kWh", [](const CycleView& v) { return kwh(v.audit.acceleration); });
  row("braking (brakes and engine braking), kWh",
      [](const CycleView& v) { return kwh(v.audit.braking); });
  row(
      "= traction at the wheels, kWh", [](const CycleView& v) { return kwh(v.audit.traction); },
      true);
  row("driveline loss, kWh", [](const CycleView& v) { return kwh(v.audit.drivelineLoss); });
  row("clutch slip (engine above road speed), kWh",
      [](const CycleView& v) { return kwh(v.audit.slipLoss); });
  row(
      "engine positive work, kWh",
      [](const CycleView& v) { return kwh(v.audit.enginePositiveWork); }, true);
  row("closure error", [](const CycleView& v) {
    // The cell is marked as a finding when the absolute closure error is above
    // kClosureLimitPercent.
    const bool ok = std::abs(v.audit.closurePercent) <= kClosureLimitPercent;
    return std::string(ok ? "<span class=\"ok\">" : "<span class=\"finding\">") +
           fixed(v.audit.closurePercent, 3) + " %" + (ok ? "" : " (above 0.5 %)") + "</span>";
  });
  row(
      "fuel used, l", [](const CycleView& v) { return fixed(v.audit.fuel, 3); }, true);
  row("&nbsp;&nbsp;while driving, l",
      [](const CycleView& v) { return fixed(v.audit.drivingFuel, 3); });
  row("&nbsp;&nbsp;idling and engine braking, l",
      [](const CycleView& v) { return fixed(v.audit.noLoadFuel, 3); });
  row("saved by idle stop, l (engine off s)", [](const CycleView& v) {
    return fixed(v.audit.idleStopSaved, 3) + " (" + std::to_string(v.audit.engineOffSeconds) + ")";
  });
  row("engine efficiency, kWh/l (all fuel)",
      [](const CycleView& v) { return fixed(v.audit.kwhPerLitre, 3); });
  row("engine efficiency while driving, kWh/l",
      [](const CycleView& v) { return fixed(v.audit.drivingKwhPerLitre, 3); });
  row("distance, km", [](const CycleView& v) { return fixed(v.audit.distance, 3); });
  return t + "</table>";
}

// Where the engine's work goes, one bar per term; terms that give work back
// (a net descent, a net deceleration) are grey.
std::string auditBars(const Page& page) {
  // One bar chart per vehicle and reached cycle, laid out side by side in the cols container.
  std::string html = "<div class=\"cols\">";
  for (bool urban : {true, false}) {
    if (!reached(page, urban)) continue;
    for (std::size_t k = 0; k < page.vehicles.size(); ++k) {
      const CycleView v = viewOf(*page.vehicles[k], urban);
      const EnergyAudit& a = v.audit;
      BarChart chart;
      chart.id = std::string(v.cycle.Name) + "-energy" + (k ? "-B" : "");
      chart.series = "energy";
      chart.xLabel = std::string(v.cycle.Name) + vehicleTag(k, page.vehicles.size()) +
                     ": where the engine's work goes [kWh]";
      chart.labels = {"air drag", "rolling",   "gradient",    "acceleration",
                      "braking",  "driveline", "clutch slip", "engine work"};
      chart.values = {a.air,     a.rolling,       a.gradient, a.acceleration,
                      a.braking, a.drivelineLoss, a.slipLoss, a.enginePositiveWork};
      for (double value : chart.values) {
        // A negative term gets grey, otherwise the vehicle's colour.
        chart.colors.push_back(value < 0.0 ? palette::kGrey67 : kVehicleColors[k]);
      }
      // Overrides the last colour: engine work is the total the other bars account for, and it is
      // always dark grey.
      chart.colors.back() = palette::kGrey20;
      chart.barHeight = 12.0;
      chart.decimals = 2;
      html += renderBars(chart);
    }
  }
  return html + "</div>";
}

std::string auditNote() {
  return "<p class=\"note\">Work at the wheels is each second's road-load force times the "
         "distance at the speed reached in that second (the speed the simulation turns into "
         "engine speed). Air drag, rolling resistance, gradient and acceleration are summed over "
         "every second in motion; braking is the work the brakes and engine braking take away, "
         "so the five add up to the traction the engine must supply. The driveline loss is the "
         "traction divided by the gear's overall efficiency, less the traction; clutch slip is the "
         "work of an engine held above the speed the road gives (floor speed when moving off or "
         "below a gear's minimum). The closure error is the engine's torque × speed work less "
         "traction, driveline loss and slip; above 0.5 % it is a finding. A small part of it is "
         "the model's tire circumference of 6.28 × radius instead of 2π × radius.</p>";
}

// --- 7. messages ------------------------------------------------------------

// A message and every second it came at, in one row however often it
// repeats: the seconds as runs (12–15, 40, 44–47), the console lines it
// printed counted.
struct MessageGroup {
  // Points into the messages vector passed to messageGroups, which must outlive the group.
  const RunMessage* first;
  std::vector<std::pair<std::int32_t, std::int32_t>> runs;  // seconds from..to
  // Distinct seconds counted, as opposed to the console lines it printed.
  std::int32_t seconds = 0;
  std::int32_t lines = 0;
};

std::vector<MessageGroup> messageGroups(const std::vector<RunMessage>& messages) {
  std::vector<MessageGroup> groups;
  for (const RunMessage& m : messages) {
    // Groups by cycle and text. Searching is linear over the groups found so far, and groups keep
    // the order of their first message.
    auto group = std::find_if(groups.begin(), groups.end(), [&](const MessageGroup& g) {
      return g.first->cycle == m.cycle && g.first->text == m.text;
    });
    if (group == groups.end()) {
      groups.push_back({&m, {}, 0, 0});
      group = groups.end() - 1;
    }
    // Console lines count every message, including those with no second and repeats within a
    // second.
    group->lines += m.repeats;
    if (m.second <= 0) continue;
    auto& runs = group->runs;
    // Assumes seconds arrive in non-decreasing order within a group. A second at or before the
    // last run's end is neither counted nor added to a run. For example, seconds 12, 13, 13, 14,
    // 15, 40 give runs 12–15 and 40, with 5 seconds.
    if (!runs.empty() && m.second <= runs.back().second) continue;  // the same second again
    ++group->seconds;
    if (!runs.empty() && m.second == runs.back().second + 1) {
      runs.back().second = m.second;
    } else {
      runs.emplace_back(m.second, m.second);
    }
  }
  return groups;
}

// "70 s: 12–15, 40, 44–47, … (and 9 more runs)"
std::string secondsText(const MessageGroup& g) {
  if (g.runs.empty()) return "";
  constexpr std::size_t kRunsShown = 12;
  // A single second is shown on its own, without the "1 s:" prefix.
  std::string text = g.seconds == 1 ? "" : std::to_string(g.seconds) + " s: ";
  for (std::size_t k = 0; k < g.runs.size() && k < kRunsShown; ++k) {
    const auto [from, to] = g.runs[k];
    text += (k == 0 ? "" : ", ") + std::to_string(from) +
            (to > from ? "–" + std::to_string(to) : std::string());
  }
  if (g.runs.size() > kRunsShown) {
    text += ", … (and " + std::to_string(g.runs.size() - kRunsShown) + " more runs)";
  }
  return text;
}

std::string messagesSection(const ReportVehicle& v) {
  const std::vector<RunMessage>& messages = v.analysis.vehicle.messages;
  std::string html;
  if (messages.empty()) {
    html += "<p class=\"ok\">The run produced no warning.</p>";
  } else {
    html += "<table class=\"messages\"><tr>" + head("cycle", true) + head("seconds", true) +
            head("message", true) + head("console lines") + "</tr>";
    for (const MessageGroup& g : messageGroups(messages)) {
      const RunMessage& m = *g.first;
      // A message with no cycle belongs to the run as a whole.
      html += "<tr>" + cell(m.cycle.empty() ? "run" : m.cycle, true) + cell(secondsText(g), true) +
              cell("<code>" + escapeXml(m.text) + "</code>", true) + cell(std::to_string(g.lines)) +
              "</tr>";
    }
    html += "</table><p class=\"note\">Each message once, with every second it came at.</p>";
  }
  // The seam for input checks: their findings join the run's own messages.
  html += "<h3>Input checks</h3>";
  if (v.findings.empty()) {
    html += "<p class=\"note\">No input-check findings were supplied with this run.</p>";
  } else {
    html += "<table class=\"findings\"><tr>" + head("file", true) + head("line") +
            head("severity", true) + head("finding", true) + "</tr>";
    for (const CheckFinding& f : v.findings) {
      html += "<tr>" + cell(escapeXml(messageToUtf8(f.file)), true) +
              cell(f.line > 0 ? std::to_string(f.line) : "") + cell(escapeXml(f.severity), true) +
              cell(escapeXml(messageToUtf8(f.text)), true) + "</tr>";
    }
    html += "</table>";
  }
  return html;
}

std::string inputsTable(const ReportVehicle& v) {
  std::string t = "<table class=\"inputs\"><tr>" + head("input", true) + head("file", true) +
                  head("bytes") + head("SHA-256", true) + "</tr>";
  // Each input file of the vehicle gets one row; the built-in URBAN table is added after them.
  for (const InputFile& f : v.analysis.vehicle.inputs) {
    t += "<tr>" + cell(escapeXml(f.role), true) +
         cell("<code>" + escapeXml(f.shownName) + "</code>", true) + cell(std::to_string(f.bytes)) +
         cell("<code>" + f.sha256 + "</code>", true) + "</tr>";
  }
  // The built-in table has no size column; its digest comes from urbanTableDigest.
  t += "<tr>" + cell("URBAN table (built in)", true) +
       cell("<code>data/urban_je05.txt</code> (published JE05 trace)", true) + cell("") +
       cell("<code>" + urbanTableDigest() + "</code>", true) + "</tr>";
  return t + "</table>";
}

void cycleSections(Page& page) {
  // Computed once, so that every section treats a cycle the same way: drawn, or replaced by its
  // not-driven note.
  const bool urban = reached(page, true);
  const bool highway = reached(page, false);
  // Adds the URBAN output and then the HIGHWAY output of a section; a cycle not reached gets
  // notReached in place of draw.
  const auto each = [&](auto draw) {
    page.add(urban ? draw(page, true) : notReached(page, true));
    page.add(highway ? draw(page, false) : notReached(page, false));
  };
  page.add("<h2>2. Speed over time</h2>");
  page.add(
      "<p class=\"note noprint\">On the time plots: point at a second to read its values, drag "
      "across a time range to zoom into it, double-click to see the whole cycle again.</p>");
  each(speedPlot);
  page.add("<h2>3. Engine speed and gear</h2>");
  each(engineSpeedPlot);
  // Gear shares are shown only for reached cycles, with no placeholder note.
  page.add("<div class=\"cols\">" + (urban ? gearShare(page, true) : std::string()) +
           (highway ? gearShare(page, false) : std::string()) + "</div>");
  page.add("<h2>4. Engine operating points on the fuel map</h2>");
  // Fuel maps are drawn for every vehicle whether or not its cycles were reached. Their ids are
  // "fuel-map" and "fuel-map-B".
  for (std::size_t k = 0; k < page.vehicles.size(); ++k) {
    const std::string label = page.vehicles.size() > 1
                                  ? std::string(k == 0 ? "A " : "B ") + page.vehicles[k]->label
                                  : page.vehicles[k]->label;
    page.add(fuelMapPlot(page.vehicles[k]->analysis, label, k == 0 ? "fuel-map" : "fuel-map-B",
                         page.options.fuelDensity));
  }
  page.add("<h2>5. Fuel rate and cumulative fuel</h2>");
  each(fuelPlot);
  page.add("<h2>6. Energy audit</h2>");
  // Only vehicle A's completeness decides this note.
  if (!page.vehicles[0]->analysis.complete()) {
    page.add("<p class=\"note\">Over the seconds driven before the stop.</p>");
  }
  page.add(auditTable(page));
  page.add(auditBars(page));
  page.add(auditNote());
}

std::string title(const ReportVehicle& v) {
  const std::string& name = v.analysis.vehicle.texts.name;
  // Falls back to the specification label when the vehicle has no name.
  return name.empty() ? messageToUtf8(v.label) : name;
}

}  // namespace vehicle_page

std::string htmlReport(const ReportVehicle& vehicle, const ReportOptions& options) {
  using namespace vehicle_page;
  Page page;
  page.options = options;
  // The page stores a pointer to `vehicle`, which stays valid for the call, since the page is
  // built and returned within this function.
  page.vehicles = {&vehicle};
  page.add(reportPageStart(title(vehicle) + " — fuel economy report"));
  page.add("<h1>" + escapeXml(title(vehicle)) + "</h1><p class=\"note\">Category " +
           escapeXml(vehicle.analysis.vehicle.texts.category) + " · specification <code>" +
           escapeXml(messageToUtf8(vehicle.label)) + "</code> · hdfe-report, " + kVersionText +
           "</p>");
  // An incomplete run shows the stop ahead of everything else, before the figures section that
  // then explains it has no figures.
  if (!vehicle.analysis.complete()) {
    page.add("<h2>The run stops</h2>");
    page.add(stopSection(vehicle));
  }
  page.add("<h2>1. Figures</h2>");
  page.add(figuresTable(vehicle));
  // The routes section and the route speed plots follow the figures so that own routes sit beside
  // the built-in cycles' numbers.
  page.add(routesSection(vehicle.analysis.vehicle));
  page.add(routeSpeedPlots(page));
  page.add(summaryTables(vehicle));
  cycleSections(page);
  page.add("<h2>7. Warnings and stops</h2>");
  page.add(messagesSection(vehicle));
  page.add("<h2>Inputs</h2>");
  page.add(inputsTable(vehicle));
  page.add(reportPageEnd());
  return page.html;
}

}  // namespace analysis
}  // namespace hdfe
