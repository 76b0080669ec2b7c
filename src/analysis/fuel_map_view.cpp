#include "analysis/fuel_map_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "page/palette.h"
#include "page/svg_plot.h"
#include "sim/cycles.h"
#include "sim/torqat.h"

namespace hdfe {
inline namespace analysis {

namespace {

constexpr int kCellsAlongSpeed = 56;
constexpr int kCellsAlongTorque = 40;

// The specific fuel consumption scale: pale yellow where the engine is most
// efficient, through orange to dark red where it is least, lightened towards
// white so the points drawn over it stay readable; opaque, so neighbouring
// cells do not darken where they overlap.
std::string colorAt(double fraction) {
  static constexpr std::array<std::array<double, 3>, 5> kStops = {
      {{255, 245, 184}, {254, 217, 118}, {253, 141, 60}, {227, 26, 28}, {128, 0, 38}}};
  const double f = std::clamp(fraction, 0.0, 1.0) * 4.0;
  const int i = std::min(3, static_cast<int>(f));
  const double w = f - i;
  std::string color = "rgb(";
  for (int c = 0; c < 3; ++c) {
    const double value = kStops[i][c] * (1 - w) + kStops[i + 1][c] * w;
    color += std::to_string(static_cast<int>(std::lround(value * 0.7 + 255.0 * 0.3)));
    color += c < 2 ? "," : ")";
  }
  return color;
}

struct FuelField {
  std::vector<double> speed;   // cell centres
  std::vector<double> torque;  // cell centres
  std::vector<double> sfc;     // g/kWh, speed index fastest; NaN where not defined
  double cellWidth = 0.0;
  double cellHeight = 0.0;
  double minSfc = 0.0;  // the scale's ends, g/kWh
  double maxSfc = 0.0;
};

// g/kWh from a fuel rate in l/h at a positive power: l/h × kg/l × 1000 g/kg
// over kW, the power T ω with ω = 2π n / 60.
double specificConsumption(double fuel, double density, double ne, double te) {
  const double kw = te * ne * (2.0 * 3.141592653589793 / 60.0) / 1000.0;
  return fuel * density * 1000.0 / kw;
}

// The scale runs from the best value, rounded down to 10 g/kWh, over 50 %
// more: light loads, where the value grows without bound towards zero
// torque, share its top colour.
void setScale(FuelField& field) {
  double best = std::numeric_limits<double>::infinity();
  for (double v : field.sfc) {
    if (std::isfinite(v)) best = std::min(best, v);
  }
  if (!std::isfinite(best)) best = 200.0;
  field.minSfc = std::floor(best / 10.0) * 10.0;
  field.maxSfc = std::ceil(field.minSfc * 1.5 / 10.0) * 10.0;
}

// The specific fuel consumption at each cell centre, from the fuel rate the
// simulation would compute there: the evaluation's own fuel-rate routine
// applied to a trace of grid points. Defined where the engine gives power
// (torque above 0) and burns fuel, up to the full-load curve.
FuelField fuelField(const LoadedVehicle& loaded, double speedMin, double speedMax, double torqueMin,
                    double torqueMax, double density) {
  FuelField field;
  field.cellWidth = (speedMax - speedMin) / kCellsAlongSpeed;
  field.cellHeight = (torqueMax - torqueMin) / kCellsAlongTorque;
  for (int i = 0; i < kCellsAlongSpeed; ++i)
    field.speed.push_back(speedMin + (i + 0.5) * field.cellWidth);
  for (int j = 0; j < kCellsAlongTorque; ++j)
    field.torque.push_back(torqueMin + (j + 0.5) * field.cellHeight);
  const std::int32_t count = kCellsAlongSpeed * kCellsAlongTorque;
  ModeTrace points = makeModeTrace(count);
  for (int j = 0; j < kCellsAlongTorque; ++j) {
    for (int i = 0; i < kCellsAlongSpeed; ++i) {
      const std::int32_t k = 1 + i + j * kCellsAlongSpeed;
      points.Shift[k] = 1;
      points.Ne[k] = field.speed[i];
      points.Te[k] = field.torque[j];
    }
  }
  DriveCycle grid;
  grid.Name = "fuel map";
  grid.Seconds = count;
  CALCFC(points, grid, loaded.motoring, loaded.grid, loaded.engine);
  field.sfc.assign(static_cast<std::size_t>(count), std::numeric_limits<double>::quiet_NaN());
  for (int j = 0; j < kCellsAlongTorque; ++j) {
    for (int i = 0; i < kCellsAlongSpeed; ++i) {
      const std::size_t k = static_cast<std::size_t>(i + j * kCellsAlongSpeed);
      const double fuel = points.FC[static_cast<std::int32_t>(k) + 1];
      // A cell wholly above full load is not reachable; one the curve crosses
      // is coloured and clipped to the curve.
      if (field.torque[j] - field.cellHeight / 2 > TORQAT(loaded.fullLoad, field.speed[i]))
        continue;
      if (!(fuel > 0.0) || !(field.torque[j] > 0.0)) continue;
      field.sfc[k] = specificConsumption(fuel, density, field.speed[i], field.torque[j]);
    }
  }
  setScale(field);
  return field;
}

// The region the engine can run in: under the full-load curve and above the
// motoring curve. The colour cells are clipped to it, so none spills past
// either curve however coarse the cells are.
std::string operatingRegion(const TorqueCurve& fullLoad, const TorqueCurve& motoring,
                            const PlotFrame& f) {
  std::string points;
  const auto add = [&](double ne, double te) {
    if (!points.empty()) points += ' ';
    points += fixed(f.px(ne), 1) + "," + fixed(f.py(te), 1);
  };
  for (std::int32_t k = 1; k <= fullLoad.Count; ++k) add(fullLoad.Speed[k], fullLoad.Torque[k]);
  for (std::int32_t k = motoring.Count; k >= 1; --k) add(motoring.Speed[k], motoring.Torque[k]);
  return points;
}

std::string fieldSvg(const FuelField& field, const PlotFrame& f, const std::string& region,
                     const std::string& id) {
  std::string svg = "<clipPath id=\"region-" + escapeXml(id) + "\"><polygon points=\"" + region +
                    "\"/></clipPath><g class=\"fuel-field\" shape-rendering=\"crispEdges\" "
                    "clip-path=\"url(#region-" +
                    escapeXml(id) + ")\">";
  const double w = std::abs(f.px(field.cellWidth) - f.px(0.0)) + 0.6;
  const double h = std::abs(f.py(field.cellHeight) - f.py(0.0)) + 0.6;
  for (std::size_t j = 0; j < field.torque.size(); ++j) {
    for (std::size_t i = 0; i < field.speed.size(); ++i) {
      const double sfc = field.sfc[i + j * field.speed.size()];
      if (!std::isfinite(sfc)) continue;
      svg += "<rect x=\"" + fixed(f.px(field.speed[i] - field.cellWidth / 2), 1) + "\" y=\"" +
             fixed(f.py(field.torque[j] + field.cellHeight / 2), 1) + "\" width=\"" + fixed(w, 1) +
             "\" height=\"" + fixed(h, 1) + "\" fill=\"" +
             colorAt((sfc - field.minSfc) / (field.maxSfc - field.minSfc)) + "\"/>";
    }
  }
  return svg + "</g>";
}

// The colour scale under the map: best consumption on the left; the top end
// stands for every value at or above it.
std::string colorBar(const FuelField& field, double density, const std::string& id) {
  constexpr double kLeft = 64.0;
  constexpr double kWidth = 300.0;
  std::string svg = "<svg class=\"colorbar\" data-colorbar=\"" + escapeXml(id) +
                    "\" data-range=\"" + fixed(field.minSfc, 0) + " " + fixed(field.maxSfc, 0) +
                    "\" viewBox=\"0 0 820 40\" width=\"820\" height=\"40\" "
                    "xmlns=\"http://www.w3.org/2000/svg\"><defs><linearGradient id=\"scale-" +
                    escapeXml(id) + "\">";
  for (int k = 0; k <= 8; ++k) {
    svg += "<stop offset=\"" + fixed(k / 8.0, 3) + "\" stop-color=\"" + colorAt(k / 8.0) + "\"/>";
  }
  svg += "</linearGradient></defs><rect x=\"" + fixed(kLeft, 0) + "\" y=\"4\" width=\"" +
         fixed(kWidth, 0) +
         "\" height=\"12\" stroke=\"#999\" stroke-width=\"0.5\" fill=\"url(#scale-" +
         escapeXml(id) + ")\"/>";
  const double span = field.maxSfc - field.minSfc;
  const auto label = [&](double value, const std::string& text) {
    const double x = kLeft + (value - field.minSfc) / span * kWidth;
    svg += "<text x=\"" + fixed(x, 1) + "\" y=\"30\" text-anchor=\"middle\" font-size=\"11\">" +
           text + "</text>";
  };
  for (double t : niceTicks(field.minSfc, field.maxSfc, 6)) {
    if (t < field.maxSfc - span * 0.12) label(t, fixed(t, 0));
  }
  // The top colour stands for every value at or above the scale's end.
  label(field.maxSfc, "≥ " + fixed(field.maxSfc, 0));
  svg += "<text x=\"" + fixed(kLeft + kWidth + 22, 0) +
         "\" y=\"14\" font-size=\"12\">specific fuel consumption [g/kWh], fuel density " +
         fixed(density, 3) + " kg/l</text>";
  return svg + "</svg>";
}

PlotSeries curveSeries(const std::string& name, const std::string& color, const TorqueCurve& c,
                       const std::string& dash) {
  PlotSeries s{.name = name, .color = color, .x = {}, .y = {}, .width = 2.2, .dash = dash};
  for (std::int32_t k = 1; k <= c.Count; ++k) {
    s.x.push_back(c.Speed[k]);
    s.y.push_back(c.Torque[k]);
  }
  return s;
}

}  // namespace

std::string fuelMapPlot(const VehicleAnalysis& analysis, const std::string& label,
                        const std::string& id, double fuelDensity) {
  const LoadedVehicle& loaded = analysis.vehicle.loaded;
  const FuelMap& map = loaded.fuelMap;
  double sMin = loaded.engine.Nidle;
  double sMax = loaded.engine.Nex;
  double tMax = 0.0;
  double tMin = 0.0;
  for (std::int32_t k = 1; k <= map.Count; ++k) {
    sMin = std::min(sMin, map.Speed[k]);
    sMax = std::max(sMax, map.Speed[k]);
    tMax = std::max(tMax, map.Torque[k]);
  }
  for (std::int32_t k = 1; k <= loaded.fullLoad.Count; ++k)
    tMax = std::max(tMax, loaded.fullLoad.Torque[k]);
  for (std::int32_t k = 1; k <= loaded.motoring.Count; ++k)
    tMin = std::min(tMin, loaded.motoring.Torque[k]);
  // Braking seconds can ask the engine for far more negative torque than its
  // motoring curve (the brakes take the rest); the scale stops a little below
  // the curve and the note counts the seconds beneath it.
  tMin -= 0.12 * (tMax - tMin);
  std::int32_t belowScale = 0;
  double lowestTorque = tMin;
  for (const CycleView& view : {analysis.urban(), analysis.highway()}) {
    for (std::int32_t t = 1; t <= view.cycle.Seconds; ++t) {
      if (view.trace.Ne[t] > 0.0 && view.trace.Te[t] < tMin) {
        ++belowScale;
        lowestTorque = std::min(lowestTorque, view.trace.Te[t]);
      }
      if (view.trace.Ne[t] > 0.0) sMax = std::max(sMax, view.trace.Ne[t]);
    }
  }

  Plot p;
  p.id = id;
  p.xLabel = "engine speed [rpm]";
  p.yLabel = "engine torque [N·m]";
  p.hover = false;
  p.height = 460.0;
  const std::vector<double> xTicks = niceTicks(0.0, sMax, 8);
  const double xStep = xTicks.size() > 1 ? xTicks[1] - xTicks[0] : 500.0;
  p.xMin = std::floor((sMin - xStep * 0.3) / xStep) * xStep;
  p.xMax = std::ceil((sMax + xStep * 0.2) / xStep) * xStep;
  const std::vector<double> yTicks = niceTicks(tMin, tMax, 8);
  const double yStep = yTicks.size() > 1 ? yTicks[1] - yTicks[0] : 100.0;
  p.yMin = std::floor(tMin / yStep) * yStep;
  p.yMax = std::ceil(tMax * 1.05 / yStep) * yStep;

  double mapMin = map.Count > 0 ? map.Speed[1] : sMin;
  double mapMax = map.Count > 0 ? map.Speed[map.Count] : sMax;
  const FuelField field = fuelField(loaded, mapMin, mapMax, p.yMin, p.yMax, fuelDensity);
  p.underlay = [&field, &loaded, &id](const PlotFrame& f) {
    return fieldSvg(field, f, operatingRegion(loaded.fullLoad, loaded.motoring, f), id);
  };

  PlotSeries measured{.name = "measured map points",
                      .color = palette::kBlack,
                      .x = {},
                      .y = {},
                      .dots = true,
                      .width = 2.6};
  for (std::int32_t k = 1; k <= map.Count; ++k) {
    measured.x.push_back(map.Speed[k]);
    measured.y.push_back(map.Torque[k]);
  }
  PlotSeries outside{.name = "outside the measured map",
                     .color = palette::kCyan,
                     .x = {},
                     .y = {},
                     .dots = true,
                     .width = 5.0};
  std::vector<PlotSeries> cycles;
  std::int32_t outsideCount = 0;
  const MapReach reach = mapReachOf(map);
  for (const CycleView& view : {analysis.urban(), analysis.highway()}) {
    const bool urban = view.cycle.Name == "URBAN";
    PlotSeries points{.name = std::string(view.cycle.Name) + " seconds",
                      .color = urban ? palette::kBlue : palette::kPurple,
                      .x = {},
                      .y = {},
                      .dots = true,
                      .width = 3.4,
                      .opacity = 0.45};
    for (std::int32_t t = 1; t <= view.cycle.Seconds; ++t) {
      const double ne = view.trace.Ne[t];
      const double te = view.trace.Te[t];
      if (!(ne > 0.0)) continue;  // engine off
      points.x.push_back(ne);
      points.y.push_back(te);
      if (outsideMeasuredMap(reach, view.trace.Shift[t], ne, te, loaded.motoring, loaded.engine)) {
        outside.x.push_back(ne);
        outside.y.push_back(te);
        ++outsideCount;
      }
    }
    cycles.push_back(std::move(points));
  }
  p.series.push_back(curveSeries("full load", palette::kGrey7, loaded.fullLoad, ""));
  p.series.push_back(curveSeries("motoring", palette::kGrey40, loaded.motoring, "6 3"));
  for (PlotSeries& s : cycles) p.series.push_back(std::move(s));
  p.series.push_back(std::move(outside));
  p.series.push_back(std::move(measured));

  return "<h3>Fuel map" + (label.empty() ? std::string() : " of " + escapeXml(label)) + "</h3>" +
         renderPlot(p) + colorBar(field, fuelDensity, id) +
         "<p class=\"note\">Colour: the specific fuel consumption, from the fuel rate the "
         "simulation reads from the gridded map: fuel rate (l/h) × fuel density " +
         fixed(fuelDensity, 3) +
         " kg/l (<code>--fuel-density</code>) ÷ engine power (torque × speed); lighter is more "
         "efficient. Blank where the engine gives no power (torque 0 or below), cuts fuel, or "
         "above full load. Every second with the engine running is one dot; " +
         std::to_string(outsideCount) +
         " driving seconds lie outside the measured map (marked blue-green) and are "
         "extrapolated." +
         (belowScale > 0 ? " " + std::to_string(belowScale) +
                               " braking seconds lie below the scale (down to " +
                               fixed(lowestTorque, 0) + " N·m)."
                         : std::string()) +
         "</p>";
}

}  // namespace analysis
}  // namespace hdfe
