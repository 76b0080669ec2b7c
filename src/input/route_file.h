#pragma once
// An own route: a drive cycle the user gives as a CSV table, one row a
// second, to simulate beside the two built-in cycles.
//
//   second,speed_km_per_h,grade_pct        second,speed_km_per_h,altitude_m
//   0,0,0                                  0,0,112.5
//   1,0,0                                  1,0,112.5
//   2,1.5,0.8                              2,1.5,112.51
//
// Seconds run 0, 1, 2, … without a gap; row 0 is the state before the first
// second, as entry 0 of the built-in tables (its speed is never a target).
// Either column of the road: the grade in percent (100 × rise / horizontal
// run), or the altitude, from which the grade of second i follows over the
// distance driven in it at the target speed (routeGradeFromAltitude).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/input_files.h"

namespace hdfe {
inline namespace input {

// Bounds of a route, far beyond any real one, so that memory and time stay
// bounded whatever the file holds.
inline constexpr std::int32_t kMaxRouteSeconds = 172'800;  // two days
inline constexpr double kMaxRouteSpeed = 250.0;            // km/h
inline constexpr double kMaxRouteGrade = 50.0;             // %, either way

struct RouteTable {
  std::string name;  // the figures' prefix: the file's stem (see routeName)
  std::string file;  // as given
  bool fromAltitude = false;
  std::int32_t Seconds = 0;
  std::vector<double> Vtarget;  // km/h, entries 0..Seconds
  std::vector<double> Grade;    // %, entries 0..Seconds (entry 0 is 0)
};

// The name a route's figures go under: the file's stem, every character
// other than an ASCII letter, digit or underscore made an underscore
// ("hilly-delivery.csv" gives "hilly_delivery").
std::string routeName(const std::string& fileName);

// Why a set of routes cannot be evaluated together, by their names: a name
// that is a built-in span's (urban, midtown, highway, average: its figures
// would take their columns), an empty one, or one name twice. Empty when
// they can.
std::string routeNamesRefusal(const std::vector<std::string>& fileNames);

// The grade of a second from the altitudes at its start and end (m) and the
// target speeds at its start and end (km/h): the distance driven is the
// mean of the two speeds over one second, the rise the altitude difference,
// and the grade 100 × rise / √(distance² − rise²), rounded to 0.0001 %.
// Refuses nothing itself: `ok` false where the rise is not below the
// distance (a standstill that climbs, a cliff).
struct GradeFromAltitude {
  double grade = 0.0;  // %
  bool ok = true;
  bool standing = false;  // no distance driven: the grade carries on
};
GradeFromAltitude routeGradeFromAltitude(double altitudeBefore, double altitudeAfter,
                                         double speedBefore, double speedAfter);

// One line about a route that read: its seconds, distance at the target
// speeds, mean target speed, grades and climb.
std::string describeRoute(const RouteTable& route);

// Reads the route file `fileName` (held in `files` or on disk). A malformed
// or implausible file throws FatalStop with one line
// "FILE:LINE:COLUMN: what is wrong (the value)" and its location.
RouteTable readRouteFile(const std::string& fileName, const InputFiles& files = {});

// The same from a text in memory.
RouteTable parseRoute(std::string_view text, const std::string& fileName);

}  // namespace input
}  // namespace hdfe
