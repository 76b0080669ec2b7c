// The route file reader over arbitrary bytes.
//
// Checks: no crash or sanitizer report; a refusal is a FatalStop with one
// line that starts with "route.csv:LINE:COLUMN: " and carries that place; an
// accepted route has at least one second to drive, n + 1 entries of finite
// speeds and grades within the route's bounds.

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "input/route_file.h"

namespace {

void checkRefusal(const std::string& input) {
  try {
    hdfe::parseRoute(input, "route.csv");
  } catch (const hdfe::FatalStop& stop) {
    if (stop.lines.size() != 1) hdfe::fuzz::finding("a refusal of more or less than one line");
    const std::string place = "route.csv:" + std::to_string(stop.where.line) + ":" +
                              std::to_string(stop.where.column) + ": ";
    if (stop.where.line < 1 || stop.where.column < 1 || stop.lines[0].rfind(place, 0) != 0) {
      hdfe::fuzz::finding("a refusal without its place: " + stop.lines[0]);
    }
    for (const char c : stop.lines[0]) {
      if (static_cast<unsigned char>(c) < 0x20) hdfe::fuzz::finding("a control byte in a refusal");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(hdfe::fuzz::bytesOf(data, size));
  hdfe::RouteTable route;
  if (!hdfe::fuzz::acceptedBy("parseRoute",
                              [&] { route = hdfe::parseRoute(input, "route.csv"); })) {
    checkRefusal(input);
    return 0;
  }
  if (route.Seconds < 1 || route.Seconds > hdfe::kMaxRouteSeconds) {
    hdfe::fuzz::finding("a route of " + std::to_string(route.Seconds) + " seconds");
  }
  hdfe::fuzz::requireEntries(route.Vtarget.size(), route.Seconds, "Vtarget");
  hdfe::fuzz::requireEntries(route.Grade.size(), route.Seconds, "Grade");
  for (std::size_t i = 0; i < route.Vtarget.size(); ++i) {
    if (!(route.Vtarget[i] >= 0.0 && route.Vtarget[i] <= hdfe::kMaxRouteSpeed)) {
      hdfe::fuzz::finding("a speed outside the bounds at entry " + std::to_string(i));
    }
    if (!(std::fabs(route.Grade[i]) <= hdfe::kMaxRouteGrade)) {
      hdfe::fuzz::finding("a grade outside the bounds at entry " + std::to_string(i));
    }
  }
  return 0;
}
