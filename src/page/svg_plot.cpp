/*
 * Renders the tools' charts as SVG text: a framed x/y plot with an optional right-hand axis, a
 * horizontal bar chart and a tornado chart, plus the tick, escaping and number helpers they share.
 * renderPlot sets a frame inside fixed margins and stacks its layers in a fixed order: bands, grid
 * and underlay clipped to the frame, then the axes, then the clipped series, then the legend.
 * Data-space drawing sits in "zoom" groups and the x ticks in their own groups, so the page's
 * script can stretch and redraw them. data-* attributes on the svg and on each series give that
 * script the frame, the ranges and the point counts it reads values from.
 */
#include "page/svg_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "base/numbers.h"
#include "page/palette.h"

namespace hdfe {
inline namespace page {

namespace {

// The margins leave room outside the frame: left for the y tick labels and the rotated y label,
// right for the y2 ticks and label, bottom for the x ticks (15 below) and x label (34 below), top
// for the legend at y 14. A 900×300 plot gets a 772×228 frame.
constexpr double kMarginLeft = 64.0;
constexpr double kMarginRight = 64.0;
constexpr double kMarginTop = 30.0;
constexpr double kMarginBottom = 42.0;

// Pixel coordinates need no more than a tenth of a pixel.
std::string px(double value) { return fixed(value, 1); }

// A tick label: as few decimals as the tick step needs.
std::string tickLabel(double value, double step) {
  // Finds the fewest decimals (at most 4) that write the step exactly: for step 0.25, 0.25 and 2.5
  // are not whole but 25 is, so 2 decimals.
  int decimals = 0;
  while (decimals < 4 && std::abs(step * std::pow(10.0, decimals) -
                                  std::round(step * std::pow(10.0, decimals))) > 1e-9) {
    ++decimals;
  }
  // A value within a billionth of a step of zero, left by summing steps, is written as 0.
  if (std::abs(value) < step * 1e-9) value = 0.0;
  return fixed(value, decimals);
}

// The ticks of the left axis.
std::vector<double> yTicksOf(const Plot& plot) {
  // The negated test also sends a NaN step to the automatic ticks. With a step set, ticks are its
  // multiples from the first at or above yMin; the 1e-9 tolerances keep a bound that is itself a
  // multiple, such as 0.3 with step 0.1, from being lost to rounding.
  if (!(plot.yTickStep > 0.0)) return niceTicks(plot.yMin, plot.yMax, 6);
  std::vector<double> ticks;
  for (double y = std::ceil(plot.yMin / plot.yTickStep - 1e-9) * plot.yTickStep;
       y <= plot.yMax + plot.yTickStep * 1e-9; y += plot.yTickStep) {
    ticks.push_back(y);
  }
  return ticks;
}

// The grid goes under everything drawn in the frame.
// The lines and labels of the x axis are in groups of their own, which the
// page's script redraws when a time range is zoomed.
std::string gridLines(const Plot& plot, const PlotFrame& f) {
  // Only the vertical lines go in the "xgrid" group; the horizontal lines stay outside it.
  std::string svg = "<g class=\"xgrid\">";
  for (double x : niceTicks(plot.xMin, plot.xMax, 10)) {
    svg += "<line class=\"grid\" x1=\"" + px(f.px(x)) + "\" x2=\"" + px(f.px(x)) + "\" y1=\"" +
           px(f.top) + "\" y2=\"" + px(f.top + f.height) + "\"/>";
  }
  svg += "</g>";
  for (double y : yTicksOf(plot)) {
    svg += "<line class=\"grid\" x1=\"" + px(f.left) + "\" x2=\"" + px(f.left + f.width) +
           "\" y1=\"" + px(f.py(y)) + "\" y2=\"" + px(f.py(y)) + "\"/>";
  }
  return svg;
}

// The frame of the right-hand axis: the plot's frame scaled to y2.
PlotFrame rightAxisFrame(const Plot& plot, const PlotFrame& f) {
  // Keeps f's pixel rectangle and x range and swaps in only the y2 range, so series on either axis
  // line up in x.
  return {.left = f.left,
          .top = f.top,
          .width = f.width,
          .height = f.height,
          .xMin = plot.xMin,
          .xMax = plot.xMax,
          .yMin = plot.y2Min,
          .yMax = plot.y2Max};
}

std::string axisLines(const Plot& plot, const PlotFrame& f) {
  std::string svg = "<g class=\"xticks\">";
  const std::vector<double> xTicks = niceTicks(plot.xMin, plot.xMax, 10);
  // The label step is taken from the first two ticks; with fewer than two, a step of 1 writes
  // whole numbers.
  const double xStep = xTicks.size() > 1 ? xTicks[1] - xTicks[0] : 1.0;
  for (double x : xTicks) {
    svg += "<text class=\"tick\" text-anchor=\"middle\" x=\"" + px(f.px(x)) + "\" y=\"" +
           px(f.top + f.height + 15) + "\">" + tickLabel(x, xStep) + "</text>";
  }
  svg += "</g>";
  const std::vector<double> yTicks = yTicksOf(plot);
  const double yStep = yTicks.size() > 1 ? yTicks[1] - yTicks[0] : 1.0;
  for (double y : yTicks) {
    svg += "<text class=\"tick\" text-anchor=\"end\" x=\"" + px(f.left - 6) + "\" y=\"" +
           px(f.py(y) + 4) + "\">" + tickLabel(y, yStep) + "</text>";
  }
  // The right-hand ticks appear only with a y2 label, and always come from about six automatic
  // ticks; yTickStep does not apply to them.
  if (!plot.y2Label.empty()) {
    const PlotFrame f2 = rightAxisFrame(plot, f);
    const std::vector<double> ticks = niceTicks(plot.y2Min, plot.y2Max, 6);
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1.0;
    for (double y : ticks) {
      svg += "<text class=\"tick\" x=\"" + px(f.left + f.width + 6) + "\" y=\"" + px(f2.py(y) + 4) +
             "\">" + tickLabel(y, step) + "</text>";
    }
  }
  svg += "<rect class=\"frame\" x=\"" + px(f.left) + "\" y=\"" + px(f.top) + "\" width=\"" +
         px(f.width) + "\" height=\"" + px(f.height) + "\"/>";
  svg += "<text class=\"label\" text-anchor=\"middle\" x=\"" + px(f.left + f.width / 2) +
         "\" y=\"" + px(f.top + f.height + 34) + "\">" + escapeXml(plot.xLabel) + "</text>";
  svg += "<text class=\"label\" text-anchor=\"middle\" transform=\"translate(16 " +
         px(f.top + f.height / 2) + ") rotate(-90)\">" + escapeXml(plot.yLabel) + "</text>";
  if (!plot.y2Label.empty()) {
    svg += "<text class=\"label\" text-anchor=\"middle\" transform=\"translate(" +
           px(plot.width - 14) + " " + px(f.top + f.height / 2) + ") rotate(90)\">" +
           escapeXml(plot.y2Label) + "</text>";
  }
  return svg;
}

// Only as many points as the shorter of x and y are drawn. The shared attributes name the series,
// give its point count and, where set, its axis and read-out decimals (a negative readoutDecimals
// leaves the attribute out).
std::string seriesSvg(const PlotSeries& s, const PlotFrame& f) {
  const std::size_t n = std::min(s.x.size(), s.y.size());
  std::string data;
  data.reserve(n * 14);
  std::string svg;
  const std::string common =
      " data-series=\"" + escapeXml(s.name) + "\" data-points=\"" + std::to_string(n) + "\"" +
      (s.rightAxis ? " data-axis=\"right\"" : "") +
      (s.readoutDecimals >= 0 ? " data-decimals=\"" + std::to_string(s.readoutDecimals) + "\""
                              : std::string());
  if (s.bars) {
    // Each bar is one closed path segment, so a reader counts its bars as
    // it counts dots: by their moves.
    const double base = f.py(std::clamp(0.0, std::min(f.yMin, f.yMax), std::max(f.yMin, f.yMax)));
    for (std::size_t i = 0; i < n; ++i) {
      data.append("M")
          .append(px(f.px(s.x[i] - s.barWidth / 2)))
          .append(" ")
          .append(px(base))
          .append("V")
          .append(px(f.py(s.y[i])))
          .append("H")
          .append(px(f.px(s.x[i] + s.barWidth / 2)))
          .append("V")
          .append(px(base))
          .append("Z");
    }
    svg = "<path class=\"histogram\"" + common + " fill=\"" + s.color + "\" fill-opacity=\"" +
          fixed(s.opacity, 2) + "\" stroke=\"#fff\" stroke-width=\"0.5\" d=\"" + data + "\"/>";
  } else if (s.dots) {
    // Each dot is a move followed by a zero-length segment, so one path holds every dot and its
    // moves match data-points.
    for (std::size_t i = 0; i < n; ++i) {
      data.append("M").append(px(f.px(s.x[i]))).append(" ").append(px(f.py(s.y[i]))).append("h0");
    }
    svg = "<path class=\"dots\"" + common + " stroke=\"" + s.color + "\" stroke-width=\"" +
          px(s.width) + "\" stroke-opacity=\"" + fixed(s.opacity, 2) + "\" d=\"" + data + "\"/>";
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      // Points are written as "x,y" pairs separated by spaces, as a polyline's points attribute
      // expects.
      if (i > 0) data += ' ';
      data += px(f.px(s.x[i])) + "," + px(f.py(s.y[i]));
    }
    svg = "<polyline class=\"line\"" + common + " stroke=\"" + s.color + "\" stroke-width=\"" +
          px(s.width) + "\"" + (s.dash.empty() ? "" : " stroke-dasharray=\"" + s.dash + "\"") +
          " stroke-opacity=\"" + fixed(s.opacity, 2) + "\" points=\"" + data + "\"/>";
  }
  return svg;
}

// Entries run left to right from the frame's left edge, each advancing by 30 plus an estimated 7
// per character: "speed" moves the next entry 65 along. Dots and bars get a filled box, lines a
// short stroke with their dash.
std::string legend(const Plot& plot, const PlotFrame& f) {
  std::string svg = "<g class=\"legend\">";
  double x = f.left;
  const double y = 14.0;
  const auto entry = [&](const std::string& name, const std::string& color, bool box,
                         const std::string& dash) {
    if (box) {
      svg += "<rect x=\"" + px(x) + "\" y=\"" + px(y - 8) +
             "\" width=\"14\" height=\"10\" fill=\"" + color +
             "\" stroke=\"#999\" stroke-width=\"0.5\"/>";
    } else {
      svg += "<line x1=\"" + px(x) + "\" x2=\"" + px(x + 16) + "\" y1=\"" + px(y - 3) + "\" y2=\"" +
             px(y - 3) + "\" stroke=\"" + color + "\" stroke-width=\"2.5\"" +
             (dash.empty() ? "" : " stroke-dasharray=\"" + dash + "\"") + "/>";
    }
    svg += "<text x=\"" + px(x + 20) + "\" y=\"" + px(y + 1) + "\">" + escapeXml(name) + "</text>";
    x += 30 + 7.0 * static_cast<double>(name.size());
  };
  // A series with no point (no second behind the target) shows nothing to name.
  for (const PlotSeries& s : plot.series) {
    // Unnamed series are left out of the legend.
    if (!s.name.empty() && !s.x.empty()) entry(s.name, s.color, s.dots || s.bars, s.dash);
  }
  // Band entries always come after the series' entries, as boxes.
  for (const PlotLegendEntry& b : plot.bandLegend) entry(b.name, b.color, true, "");
  return svg + "</g>";
}

}  // namespace

std::string renderPlot(const Plot& plot) {
  // The frame is the plot's size less the margins; a plot narrower than the two side margins gives
  // a negative width.
  const PlotFrame f{.left = kMarginLeft,
                    .top = kMarginTop,
                    .width = plot.width - kMarginLeft - kMarginRight,
                    .height = plot.height - kMarginTop - kMarginBottom,
                    .xMin = plot.xMin,
                    .xMax = plot.xMax,
                    .yMin = plot.yMin,
                    .yMax = plot.yMax};
  const PlotFrame f2 = rightAxisFrame(plot, f);
  // The frame and ranges are written out, ranges with six decimals, so the script can turn a
  // pointer position back into data values; data-hover and the x name are added only when the plot
  // asks for read-outs.
  std::string svg =
      "<svg class=\"plot\" data-plot=\"" + escapeXml(plot.id) + "\" viewBox=\"0 0 " +
      px(plot.width) + " " + px(plot.height) + "\" data-frame=\"" + px(f.left) + " " + px(f.top) +
      " " + px(f.width) + " " + px(f.height) + "\" data-x=\"" + fixed(plot.xMin, 6) + " " +
      fixed(plot.xMax, 6) + "\" data-y=\"" + fixed(plot.yMin, 6) + " " + fixed(plot.yMax, 6) +
      "\"" +
      (plot.y2Label.empty()
           ? std::string()
           : " data-y2=\"" + fixed(plot.y2Min, 6) + " " + fixed(plot.y2Max, 6) + "\"") +
      (plot.hover ? " data-hover=\"1\" data-xname=\"" + escapeXml(plot.xLabel) + "\"" : "") +
      " xmlns=\"http://www.w3.org/2000/svg\" role=\"img\">";
  // The clip path's id is built from plot.id and looked up by url(#…), so two plots with one id on
  // a page would clip by one rectangle.
  svg += "<defs><clipPath id=\"clip-" + escapeXml(plot.id) + "\"><rect x=\"" + px(f.left) +
         "\" y=\"" + px(f.top) + "\" width=\"" + px(f.width) + "\" height=\"" + px(f.height) +
         "\"/></clipPath></defs>";
  // What is drawn in data coordinates sits in "zoom" groups, which the script
  // stretches along x to show a chosen time range.
  svg += "<g clip-path=\"url(#clip-" + escapeXml(plot.id) + ")\"><g class=\"zoom\">";
  // Bands span the whole frame height between their two x values, under the grid.
  for (const PlotBand& band : plot.bands) {
    svg += "<rect x=\"" + px(f.px(band.x0)) + "\" y=\"" + px(f.top) + "\" width=\"" +
           px(f.px(band.x1) - f.px(band.x0)) + "\" height=\"" + px(f.height) + "\" fill=\"" +
           band.color + "\"/>";
  }
  // The first zoom group is closed before the grid so the grid, which is not stretched, lies
  // between the bands and the underlay.
  svg += "</g>" + gridLines(plot, f) + "<g class=\"zoom\">";
  // The underlay is an optional callback given the frame; its output is drawn under the series and
  // inside the clip.
  if (plot.underlay) svg += plot.underlay(f);
  svg += "</g></g>";
  // The axes are drawn outside the clip so tick labels beyond the frame stay visible.
  svg += axisLines(plot, f);
  svg += "<g clip-path=\"url(#clip-" + escapeXml(plot.id) + ")\"><g class=\"zoom\">";
  for (const PlotSeries& s : plot.series) svg += seriesSvg(s, s.rightAxis ? f2 : f);
  svg += "</g></g>";
  svg += legend(plot, f);
  return svg + "</svg>";
}

// The chart grows with its labels: 24 + n·(barHeight + 6) + 22, so three bars of height 18 make it
// 118 high.
std::string renderBars(const BarChart& chart) {
  const double labelWidth = 110.0;
  const double valueWidth = 70.0;
  const double n = static_cast<double>(chart.labels.size());
  const double height = 24.0 + n * (chart.barHeight + 6.0) + 22.0;
  double maxValue = 0.0;
  for (double v : chart.values) maxValue = std::max(maxValue, std::abs(v));
  // Lengths scale to the largest magnitude; with no values, or only zeros, 1 is used so nothing
  // divides by zero.
  if (maxValue <= 0.0) maxValue = 1.0;
  const double barSpace = chart.width - labelWidth - valueWidth;
  std::string svg = "<svg class=\"plot bars\" data-plot=\"" + escapeXml(chart.id) +
                    "\" viewBox=\"0 0 " + px(chart.width) + " " + px(height) +
                    "\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\">";
  svg += "<g data-series=\"" + escapeXml(chart.series) + "\" data-points=\"" +
         std::to_string(chart.labels.size()) + "\">";
  for (std::size_t i = 0; i < chart.labels.size(); ++i) {
    const double y = 10.0 + static_cast<double>(i) * (chart.barHeight + 6.0);
    // A label without a value is drawn as 0. With no colours every bar is steel blue; a list
    // shorter than the labels repeats its last colour.
    const double v = i < chart.values.size() ? chart.values[i] : 0.0;
    const std::string& color = chart.colors.empty()
                                   ? std::string(palette::kSteelBlue)
                                   : chart.colors[std::min(i, chart.colors.size() - 1)];
    svg += "<text class=\"tick\" text-anchor=\"end\" x=\"" + px(labelWidth - 8) + "\" y=\"" +
           px(y + chart.barHeight * 0.7) + "\">" + escapeXml(chart.labels[i]) + "</text>";
    // Negative values are drawn by their magnitude, with the sign kept only in the written value;
    // a bar is at least 0.5 wide so a zero still shows.
    svg += "<rect class=\"bar\" x=\"" + px(labelWidth) + "\" y=\"" + px(y) + "\" width=\"" +
           px(std::max(0.5, std::abs(v) / maxValue * barSpace)) + "\" height=\"" +
           px(chart.barHeight) + "\" fill=\"" + color + "\"/>";
    svg += "<text class=\"tick\" x=\"" + px(labelWidth + std::abs(v) / maxValue * barSpace + 5) +
           "\" y=\"" + px(y + chart.barHeight * 0.7) + "\">" + fixed(v, chart.decimals) + "</text>";
  }
  svg += "</g><text class=\"label\" x=\"" + px(labelWidth) + "\" y=\"" + px(height - 6) + "\">" +
         escapeXml(chart.xLabel) + "</text>";
  return svg + "</svg>";
}

std::string renderTornado(const TornadoChart& chart) {
  const double labelWidth = 170.0;
  const double margin = 70.0;  // room for the values written beside the bars
  const double rowHeight = chart.barHeight + 8.0;
  const double top = 30.0;
  const double n = static_cast<double>(chart.labels.size());
  const double height = top + n * rowHeight + 40.0;
  // The scale is symmetric about zero and set by the largest finite magnitude on either side; NaN
  // and infinite values are ignored.
  double extent = 0.0;
  for (const std::vector<double>* side : {&chart.low, &chart.high}) {
    for (double v : *side) {
      if (std::isfinite(v)) extent = std::max(extent, std::abs(v));
    }
  }
  if (extent <= 0.0) extent = 1.0;
  const std::vector<double> ticks = niceTicks(-extent, extent, 6);
  // The scale ends at a tick beyond the longest bar.
  if (ticks.size() > 1) {
    const double step = ticks[1] - ticks[0];
    extent = std::ceil(extent / step - 1e-9) * step;
  }
  const std::vector<double> shown = niceTicks(-extent, extent, 6);
  const double left = labelWidth + margin;
  const double span = chart.width - left - margin;
  // Maps a value to x: −extent at the left edge of the bars' span, zero at its middle, +extent at
  // its right.
  const auto x = [&](double v) { return left + (v + extent) / (2.0 * extent) * span; };
  std::string svg = "<svg class=\"plot tornado\" data-plot=\"" + escapeXml(chart.id) +
                    "\" viewBox=\"0 0 " + px(chart.width) + " " + px(height) +
                    "\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\">";
  const double bottom = top + n * rowHeight;
  const double tickStep = shown.size() > 1 ? shown[1] - shown[0] : 1.0;
  for (double t : shown) {
    svg += "<line class=\"grid\" x1=\"" + px(x(t)) + "\" x2=\"" + px(x(t)) + "\" y1=\"" +
           px(top - 4) + "\" y2=\"" + px(bottom) +
           "\"/><text class=\"tick\" text-anchor=\"middle\" x=\"" + px(x(t)) + "\" y=\"" +
           px(bottom + 14) + "\">" + tickLabel(t, tickStep) + "</text>";
  }
  for (std::size_t i = 0; i < chart.labels.size(); ++i) {
    svg += "<text class=\"tick\" text-anchor=\"end\" x=\"" + px(labelWidth - 8) + "\" y=\"" +
           px(top + static_cast<double>(i) * rowHeight + chart.barHeight * 0.75) + "\">" +
           escapeXml(chart.labels[i]) + "</text>";
  }
  // Each row holds two half-height bars: the low side on top, the high side offset by half a bar
  // below it. A missing or non-finite value draws a 0.5-wide stub at zero labelled "no result".
  const auto side = [&](const std::vector<double>& values, const std::string& name,
                        const std::string& color, double offset) {
    svg += "<g data-series=\"" + escapeXml(name) + "\" data-points=\"" +
           std::to_string(chart.labels.size()) + "\">";
    for (std::size_t i = 0; i < chart.labels.size(); ++i) {
      const double v = i < values.size() ? values[i] : std::nan("");
      const double y = top + static_cast<double>(i) * rowHeight + offset;
      const double h = chart.barHeight / 2.0;
      const bool known = std::isfinite(v);
      const double x0 = known ? std::min(x(0.0), x(v)) : x(0.0);
      const double w = known ? std::max(0.5, std::abs(x(v) - x(0.0))) : 0.5;
      svg += "<rect class=\"bar\" x=\"" + px(x0) + "\" y=\"" + px(y) + "\" width=\"" + px(w) +
             "\" height=\"" + px(h) + "\" fill=\"" + color + "\"/>";
      // Labels sit beyond the bar's outer end: right of non-negative bars, left of negative ones;
      // positive values gain a "+".
      const bool right = !known || v >= 0.0;
      svg += "<text class=\"tick\" text-anchor=\"" + std::string(right ? "start" : "end") +
             "\" x=\"" + px(right ? x0 + w + 4 : x0 - 4) + "\" y=\"" + px(y + h - 1) + "\">" +
             (known ? (v > 0 ? "+" : "") + fixed(v, chart.decimals) : std::string("no result")) +
             "</text>";
    }
    svg += "</g>";
  };
  side(chart.low, chart.lowName, chart.lowColor, 0.0);
  side(chart.high, chart.highName, chart.highColor, chart.barHeight / 2.0);
  svg += "<line class=\"frame\" x1=\"" + px(x(0.0)) + "\" x2=\"" + px(x(0.0)) + "\" y1=\"" +
         px(top - 6) + "\" y2=\"" + px(bottom) + "\"/>";
  svg += "<g class=\"legend\">";
  double lx = left;
  for (const auto& [name, color] :
       {std::pair{chart.lowName, chart.lowColor}, std::pair{chart.highName, chart.highColor}}) {
    svg += "<rect x=\"" + px(lx) + "\" y=\"6\" width=\"14\" height=\"10\" fill=\"" + color +
           "\"/><text x=\"" + px(lx + 20) + "\" y=\"15\">" + escapeXml(name) + "</text>";
    // The legend's estimated width is 40 plus 7 per character of the name.
    lx += 40.0 + 7.0 * static_cast<double>(name.size());
  }
  svg += "</g><text class=\"label\" text-anchor=\"middle\" x=\"" + px(left + span / 2) + "\" y=\"" +
         px(height - 6) + "\">" + escapeXml(chart.xLabel) + "</text>";
  return svg + "</svg>";
}

// The step is the smallest of 1, 2, 5 or 10 times a power of ten that is at least range /
// approxCount: 0 to 37 with 10 gives raw 3.7, step 5, ticks 0, 5, …, 35. An empty or non-finite
// range gives no ticks; an approxCount below 1 counts as 1.
std::vector<double> niceTicks(double min, double max, int approxCount) {
  std::vector<double> ticks;
  if (!(max > min) || !std::isfinite(min) || !std::isfinite(max)) return ticks;
  const double raw = (max - min) / std::max(1, approxCount);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * magnitude;
    if (step >= raw) break;
  }
  const double first = std::ceil(min / step - 1e-9) * step;
  for (double t = first; t <= max + step * 1e-9; t += step) ticks.push_back(t);
  return ticks;
}

// Escapes the characters that matter in text and in double-quoted attributes; every attribute
// written here is double-quoted, and single quotes are passed through.
std::string escapeXml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string fixed(double value, int decimals) {
  // Non-finite values are written as words or signs, with a typographic minus for negative
  // infinity.
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "∞" : "−∞");
  char text[400];
  std::string s(text, writeFixed(text, text + sizeof text, value, decimals));
  // A result made only of '-', '0' and '.', such as "-0.0", loses its sign.
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
  return s;
}

}  // namespace page
}  // namespace hdfe
