#pragma once
// The sections the vehicle page (html_report) and the comparison page share:
// a page of one vehicle, or of A and B, with its figures, summary, plots of
// both cycles, messages and inputs. A is blue and B orange throughout.

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/report_vehicle.h"

namespace hdfe {
inline namespace analysis {
namespace vehicle_page {

struct Page {
  std::vector<const ReportVehicle*> vehicles;
  ReportOptions options;
  std::string html;
  void add(const std::string& text) { html += text; }
};

// The vehicle's name as the page calls it: the specification file's, else its label.
std::string title(const ReportVehicle& v);
// A figure as the results file prints it (its field without the padding).
std::string printed(double value, int width, int decimals);

// A cell or heading of vehicle A's (0) or B's (1) column, tinted in its colour.
std::string cellOf(std::size_t vehicle, const std::string& text, bool left = false);
std::string headOf(std::size_t vehicle, const std::string& text, bool left = false);
// The letter A or B on the vehicle's colour.
std::string tag(std::size_t vehicle);

// The figure table and the vehicle's summary tables.
std::string figuresTable(const ReportVehicle& v);
std::string summaryTables(const ReportVehicle& v);
// Sections 2 to 6: speed, engine speed and gear, the fuel map, the fuel rate
// and the energy audit, of every vehicle of the page.
void cycleSections(Page& page);
// The target and real speed over each own route, of every vehicle of the page.
std::string routeSpeedPlots(const Page& page);
std::string messagesSection(const ReportVehicle& v);
std::string inputsTable(const ReportVehicle& v);

}  // namespace vehicle_page
}  // namespace analysis
}  // namespace hdfe
