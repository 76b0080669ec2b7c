#pragma once
// Plots drawn as inline SVG: axes with ticks, units and legends, line series,
// dot series, shaded time bands and an optional underlay drawn in the plot's
// own coordinates. Every series carries its name and its number of points, so
// a reader (or a test) can check what is drawn.

#include <functional>
#include <string>
#include <vector>

#include "page/palette.h"

namespace hdfe {
inline namespace page {

struct PlotSeries {
  std::string name;  // legend text; empty: not in the legend
  std::string color;
  std::vector<double> x;
  std::vector<double> y;
  bool rightAxis = false;
  bool dots = false;      // one dot per point instead of a line
  double width = 1.3;     // line width or dot diameter, px
  std::string dash = {};  // stroke-dasharray of a line
  double opacity = 1.0;
  // Decimals of the hover read-out; below 0: four significant digits. The
  // read-out comes from the drawn line, so whole-number series (the gear)
  // say so here.
  int readoutDecimals = -1;
  // One bar per point instead of a line: from 0 (or the axis's end nearest
  // to it) up to y, barWidth wide in x units, centred on x. A histogram.
  bool bars = false;
  double barWidth = 0.0;
};

// A shaded interval of the x axis, e.g. the seconds at standstill.
struct PlotBand {
  double x0 = 0.0;
  double x1 = 0.0;
  std::string color;
};

struct PlotLegendEntry {
  std::string name;
  std::string color;
};

// The mapping from data to pixels of a drawn plot.
struct PlotFrame {
  double left, top, width, height;
  double xMin, xMax, yMin, yMax;
  double px(double x) const { return left + (x - xMin) / (xMax - xMin) * width; }
  double py(double y) const { return top + height - (y - yMin) / (yMax - yMin) * height; }
};

struct Plot {
  std::string id;  // names the plot for hover read-outs and tests
  std::string xLabel;
  std::string yLabel;
  std::string y2Label;  // empty: no right axis
  double xMin = 0.0, xMax = 1.0, yMin = 0.0, yMax = 1.0, y2Min = 0.0, y2Max = 1.0;
  // Step of the left axis's ticks; 0: a tidy step for about six ticks. A
  // whole-number quantity (the gear) is ticked at every value with step 1.
  double yTickStep = 0.0;
  double width = 1000.0;
  double height = 300.0;
  std::vector<PlotSeries> series;
  std::vector<PlotBand> bands;
  std::vector<PlotLegendEntry> bandLegend;
  std::function<std::string(const PlotFrame&)> underlay;  // SVG drawn under the series
  bool hover = true;                                      // time read-out on hover
};

std::string renderPlot(const Plot& plot);

// A horizontal bar chart: one bar per label with its value and a text beside.
struct BarChart {
  std::string id;
  std::string xLabel;
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<std::string> colors;  // one per bar, or one for all
  std::string series;               // the name of the bar series
  double width = 480.0;
  double barHeight = 18.0;
  int decimals = 1;  // of the value written beside each bar
};

std::string renderBars(const BarChart& chart);

// A tornado chart: one row per label, the change of a result when the label's
// input is moved down (low) and up (high), drawn as bars either side of 0,
// rows in the order given (largest first, as a reader expects). A NaN (a side
// that has no result) draws no bar and says so beside the row.
struct TornadoChart {
  std::string id;
  std::string xLabel;
  std::vector<std::string> labels;
  std::vector<double> low;
  std::vector<double> high;
  std::string lowName = "low";  // the series' names, also in the legend
  std::string highName = "high";
  std::string lowColor = palette::kLightBlue;
  std::string highColor = palette::kBlue;
  double width = 900.0;
  double barHeight = 24.0;  // of a row: both bars
  int decimals = 3;         // of the values written beside each bar
};

std::string renderTornado(const TornadoChart& chart);

// Tick positions at 1, 2 or 5 times a power of ten covering [min, max].
std::vector<double> niceTicks(double min, double max, int approxCount);

// Text escaped for HTML and SVG.
std::string escapeXml(const std::string& text);

// A number with a fixed count of decimals, locale-independent.
std::string fixed(double value, int decimals);

}  // namespace page
}  // namespace hdfe
