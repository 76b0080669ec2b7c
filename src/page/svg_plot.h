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
  std::string Name;  // legend text; empty: not in the legend
  std::string Color;
  std::vector<double> X;
  std::vector<double> Y;
  bool RightAxis = false;
  bool Dots = false;      // one dot per point instead of a line
  double Width = 1.3;     // line width or dot diameter, px
  std::string Dash = {};  // stroke-dasharray of a line
  double Opacity = 1.0;
  // Decimals of the hover read-out; below 0: four significant digits. The
  // read-out comes from the drawn line, so whole-number series (the gear)
  // say so here.
  int ReadoutDecimals = -1;
  // One bar per point instead of a line: from 0 (or the axis's end nearest
  // to it) up to Y, BarWidth wide in x units, centred on X. A histogram.
  bool Bars = false;
  double BarWidth = 0.0;
};

// A shaded interval of the x axis, e.g. the seconds at standstill.
struct PlotBand {
  double X0 = 0.0;
  double X1 = 0.0;
  std::string Color;
};

struct PlotLegendEntry {
  std::string Name;
  std::string Color;
};

// The mapping from data to pixels of a drawn plot.
struct PlotFrame {
  double Left, Top, Width, Height;
  double XMin, XMax, YMin, YMax;
  double px(double x) const { return Left + (x - XMin) / (XMax - XMin) * Width; }
  double py(double y) const { return Top + Height - (y - YMin) / (YMax - YMin) * Height; }
};

struct Plot {
  std::string Id;  // names the plot for hover read-outs and tests
  std::string XLabel;
  std::string YLabel;
  std::string Y2Label;  // empty: no right axis
  double XMin = 0.0, XMax = 1.0, YMin = 0.0, YMax = 1.0, Y2Min = 0.0, Y2Max = 1.0;
  // Step of the left axis's ticks; 0: a tidy step for about six ticks. A
  // whole-number quantity (the gear) is ticked at every value with step 1.
  double YTickStep = 0.0;
  double Width = 1000.0;
  double Height = 300.0;
  std::vector<PlotSeries> Series;
  std::vector<PlotBand> Bands;
  std::vector<PlotLegendEntry> BandLegend;
  std::function<std::string(const PlotFrame&)> Underlay;  // SVG drawn under the series
  bool Hover = true;                                      // time read-out on hover
};

std::string renderPlot(const Plot& plot);

// A horizontal bar chart: one bar per label with its value and a text beside.
struct BarChart {
  std::string Id;
  std::string XLabel;
  std::vector<std::string> Labels;
  std::vector<double> Values;
  std::vector<std::string> Colors;  // one per bar, or one for all
  std::string Series;               // the name of the bar series
  double Width = 480.0;
  double BarHeight = 18.0;
  int Decimals = 1;  // of the value written beside each bar
};

std::string renderBars(const BarChart& chart);

// A tornado chart: one row per label, the change of a result when the label's
// input is moved down (Low) and up (High), drawn as bars either side of 0,
// rows in the order given (largest first, as a reader expects). A NaN (a side
// that has no result) draws no bar and says so beside the row.
struct TornadoChart {
  std::string Id;
  std::string XLabel;
  std::vector<std::string> Labels;
  std::vector<double> Low;
  std::vector<double> High;
  std::string LowName = "low";  // the series' names, also in the legend
  std::string HighName = "high";
  std::string LowColor = palette::kLightBlue;
  std::string HighColor = palette::kBlue;
  double Width = 900.0;
  double BarHeight = 24.0;  // of a row: both bars
  int Decimals = 3;         // of the values written beside each bar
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
