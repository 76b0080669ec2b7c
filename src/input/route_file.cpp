/*
 * Turns a route CSV text into a RouteTable. The text is split into physical lines; blank lines and
 * lines whose first non-blank character is '#' are skipped. The first remaining line is the
 * header, which readHeader maps to column positions, and every later line becomes a Row checked
 * for field count, second sequence and value range. Rows then fill Vtarget and Grade, with grades
 * either copied or derived from altitudes second by second. Every refusal throws FatalStop through
 * refuse with file, line and column; readRouteFile only opens and reads the file before handing
 * its text to parseRoute.
 */
#include "input/route_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>

#include "base/failure.h"
#include "base/fields.h"
#include "base/numbers.h"
#include "input/reader_support.h"

namespace hdfe {
inline namespace input {
namespace {

// The column names a route file knows.
constexpr std::string_view kSecond = "second";
// Header names must match these exactly, case included, after the blanks around them are trimmed.
constexpr std::string_view kSpeed = "speed_km_per_h";
constexpr std::string_view kGrade = "grade_pct";
constexpr std::string_view kAltitude = "altitude_m";

// Altitudes on Earth's roads lie well within this.
constexpr double kMaxAltitude = 10'000.0;  // m, either way

// A value as the message quotes it: at most 40 characters, every byte that is
// not printable ASCII as \xNN, so that no control byte reaches a console.
std::string quoted(std::string_view text) {
  // Each byte outside printable ASCII becomes \xNN, so cutting at 40 bytes never prints half of a
  // multi-byte character: a tab in "a\tb" shows as 'a\x09b'.
  std::string shown;
  const std::size_t shownLength = std::min<std::size_t>(text.size(), 40);
  for (std::size_t k = 0; k < shownLength; ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c >= 0x20 && c < 0x7f) {
      shown += static_cast<char>(c);
    } else {
      constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                         '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
      shown += "\\x";
      shown += hex[c >> 4];
      shown += hex[c & 15];
    }
  }
  if (text.size() > shownLength) shown += "…";
  return "'" + shown + "'";
}

// A blank field's column is the position just after its comma, so "0, ,3" gives the empty middle
// field column 3.
struct Field {
  std::string_view text;    // without the blanks around it
  std::int32_t column = 0;  // of its first character (of the field where it is blank), from 1
};

// Being [[noreturn]], callers such as readHeader may dereference what they checked right after
// calling it.
[[noreturn]] void refuse(const std::string& file, std::int32_t line, std::int32_t column,
                         const std::string& what, std::string_view value = {}) {
  FatalStop stop(Channel::Err,
                 {file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what},
                 InputLocation{file, line, column, std::string(value)});
  stop.problem = what;
  throw stop;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Every comma splits, with no quoting, so the result always has at least one field and a trailing
// comma adds an empty one. "0,1.5,0.8" gives fields at columns 1, 3 and 7.
std::vector<Field> splitFields(std::string_view line) {
  std::vector<Field> fields;
  std::size_t start = 0;
  for (;;) {
    // find gives npos when no comma is left; the min turns that into the end of the line, which
    // also ends the loop.
    const std::size_t end = std::min(line.find(',', start), line.size());
    std::size_t first = start;
    std::size_t last = end;
    while (first < last && isBlank(line[first])) ++first;
    while (last > first && isBlank(line[last - 1])) --last;
    fields.push_back({line.substr(first, last - first),
                      static_cast<std::int32_t>((first < last ? first : start) + 1)});
    if (end == line.size()) return fields;
    start = end + 1;
  }
}

// The columns of the header, by what they hold.
struct Columns {
  // Positions into the header's fields; count is the number of fields every row must have.
  std::optional<std::size_t> second, speed, grade, altitude;
  std::size_t count = 0;
};

Columns readHeader(const std::vector<Field>& fields, const std::string& file, std::int32_t line) {
  Columns columns;
  columns.count = fields.size();
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const Field& f = fields[k];
    // A null slot means an unknown name; the refusal throws before slot is dereferenced.
    std::optional<std::size_t>* slot = f.text == kSecond     ? &columns.second
                                       : f.text == kSpeed    ? &columns.speed
                                       : f.text == kGrade    ? &columns.grade
                                       : f.text == kAltitude ? &columns.altitude
                                                             : nullptr;
    if (slot == nullptr) {
      refuse(file, line, f.column,
             "unknown column " + quoted(f.text) +
                 "; a route has the columns second, speed_km_per_h and either grade_pct or "
                 "altitude_m",
             f.text);
    }
    if (slot->has_value()) refuse(file, line, f.column, "column " + quoted(f.text) + " twice");
    *slot = k;
  }
  if (!columns.second || !columns.speed) {
    // When both columns are missing the message names "second", since that is tested first.
    refuse(file, line, 1,
           std::string("the header lacks the column ") +
               (columns.second ? "speed_km_per_h" : "second") +
               "; a route has the columns second, speed_km_per_h and either grade_pct or "
               "altitude_m");
  }
  // Refused both when both road columns are given and when neither is; the first case points at
  // the altitude column, the second at column 1.
  if (columns.grade.has_value() == columns.altitude.has_value()) {
    refuse(file, line, columns.grade ? fields[*columns.altitude].column : 1,
           columns.grade ? "both grade_pct and altitude_m: give the road by one of them"
                         : "the header lacks the road: a column grade_pct or altitude_m");
  }
  return columns;
}

// A number as the system reads one, the same on every platform.
double numberIn(const Field& f, std::string_view column, const std::string& file,
                std::int32_t line) {
  double value = 0.0;
  const char* first = f.text.data();
  const char* last = first + f.text.size();
  // A single leading '+' is skipped so "+3" reads like "3".
  if (first != last && *first == '+') ++first;
  const auto [end, error] = readDouble(first, last, value);
  if (f.text.empty()) refuse(file, line, f.column, std::string(column) + " is empty");
  // The whole field must be consumed, so "3 km" or "1,5" fails, and infinities or NaN are refused,
  // which keeps them out of the range checks.
  if (error != std::errc() || end != last || !std::isfinite(value)) {
    refuse(file, line, f.column, std::string(column) + " is not a number: " + quoted(f.text),
           f.text);
  }
  return value;
}

void refuseOutside(double value, double low, double high, const Field& f, std::string_view column,
                   const std::string& unit, const std::string& file, std::int32_t line) {
  // Both bounds are inclusive: a speed of exactly 250 km/h is accepted.
  if (value >= low && value <= high) return;
  refuse(file, line, f.column,
         std::string(column) + " " + quoted(f.text) + " lies outside " + formatShortest(low) +
             " to " + formatShortest(high) + " " + unit,
         f.text);
}

// roadField is kept so that gradesFromAltitudes can point at the altitude that made a bad grade.
struct Row {
  double speed = 0.0;
  double road = 0.0;  // grade or altitude
  std::int32_t line = 0;
  Field roadField;
};

Row readRow(const std::vector<Field>& fields, const Columns& columns, std::int32_t expected,
            const std::string& file, std::int32_t line) {
  // Too few fields reports column 1; too many reports the first extra one, so header
  // "second,speed_km_per_h,grade_pct" and row "0,0,0,9" point at column 7.
  if (fields.size() != columns.count) {
    refuse(file, line, fields.size() < columns.count ? 1 : fields[columns.count].column,
           std::to_string(fields.size()) + " fields where the header has " +
               std::to_string(columns.count));
  }
  const Field& secondField = fields[*columns.second];
  const double second = numberIn(secondField, kSecond, file, line);
  // Row k must hold second k. The comparison is on the number read, so "1.0" or "1e0" are accepted
  // as second 1.
  if (second != static_cast<double>(expected)) {
    refuse(file, line, secondField.column,
           "second " + quoted(secondField.text) + " where second " + std::to_string(expected) +
               " follows: seconds run 0, 1, 2, … one a row",
           secondField.text);
  }
  Row row;
  row.line = line;
  const Field& speedField = fields[*columns.speed];
  row.speed = numberIn(speedField, kSpeed, file, line);
  refuseOutside(row.speed, 0.0, kMaxRouteSpeed, speedField, kSpeed, "km/h", file, line);
  row.roadField = fields[columns.grade ? *columns.grade : *columns.altitude];
  if (columns.grade) {
    row.road = numberIn(row.roadField, kGrade, file, line);
    refuseOutside(row.road, -kMaxRouteGrade, kMaxRouteGrade, row.roadField, kGrade, "%", file,
                  line);
  } else {
    row.road = numberIn(row.roadField, kAltitude, file, line);
    refuseOutside(row.road, -kMaxAltitude, kMaxAltitude, row.roadField, kAltitude, "m", file, line);
  }
  return row;
}

// The grades of an altitude profile, second by second.
void gradesFromAltitudes(RouteTable& route, const std::vector<Row>& rows) {
  // carried holds the last grade of a moving second and goes on through standstills, so a
  // standstill at the start gives 0. Entry 0 stays 0 from parseRoute's assign. Speeds 0, 0, 1.5
  // with altitudes 112.5, 112.5, 112.51 give 0, then about 4.806 %.
  double carried = 0.0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const GradeFromAltitude g =
        routeGradeFromAltitude(rows[i - 1].road, rows[i].road, rows[i - 1].speed, rows[i].speed);
    const Row& r = rows[i];
    if (!g.ok) {
      refuse(route.file, r.line, r.roadField.column,
             "altitude_m " + quoted(r.roadField.text) +
                 (g.standing ? " changes while the target speed is 0 (no distance is driven)"
                             : " rises or falls by as much as the distance driven in the second"),
             r.roadField.text);
    }
    if (!g.standing) carried = g.grade;
    // The bound is checked on the carried grade each second, so a steep grade is refused at the
    // row that made it.
    if (std::fabs(carried) > kMaxRouteGrade) {
      refuse(route.file, r.line, r.roadField.column,
             "altitude_m " + quoted(r.roadField.text) + " makes a grade steeper than 50 %",
             r.roadField.text);
    }
    route.Grade[i] = carried;
  }
}

}  // namespace

// stem drops only the last extension and each non-ASCII byte becomes one underscore, so "a.b.csv"
// gives "a_b".
std::string routeName(const std::string& fileName) {
  std::string name = std::filesystem::path(fileName).stem().string();
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) c = '_';
  }
  return name;
}

// Returns only the first problem found, in the order of fileNames. Reserved names are compared in
// lower case, but names are compared with each other as they stand, so "Hill" and "hill" both
// pass.
std::string routeNamesRefusal(const std::vector<std::string>& fileNames) {
  std::vector<std::string> names;
  for (const std::string& file : fileNames) {
    const std::string name = routeName(file);
    std::string lower = name;
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (name.empty()) return file + ": a route file needs a name (its stem names its figures)";
    for (const char* reserved : {"urban", "midtown", "highway", "average"}) {
      if (lower == reserved) {
        return file + ": the route's name '" + name + "' is the built-in " + reserved +
               " figures' own; rename the file";
      }
    }
    for (const std::string& other : names) {
      if (other == name) {
        return file + ": two routes named '" + name +
               "' (a route's figures go under its file's stem); rename one file";
      }
    }
    names.push_back(name);
  }
  return {};
}

GradeFromAltitude routeGradeFromAltitude(double altitudeBefore, double altitudeAfter,
                                         double speedBefore, double speedAfter) {
  GradeFromAltitude g;
  // Mean of two km/h speeds over one second, divided by 3.6 for metres: 36 and 36 km/h give 10 m.
  const double distance = (speedBefore + speedAfter) / 2.0 / 3.6;  // m
  const double rise = altitudeAfter - altitudeBefore;              // m
  // Speeds are never negative after readRow, so the distance is exactly 0 only when both speeds
  // are 0. Any nonzero rise then cannot be driven.
  if (distance == 0.0) {
    g.standing = true;
    g.ok = rise == 0.0;
    return g;
  }
  // Written as a negation so that a rise equal to the distance (a vertical step) also gives ok
  // false.
  if (!(std::fabs(rise) < distance)) {
    g.ok = false;
    return g;
  }
  // With 10 m driven and 1 m risen, run is √99 ≈ 9.950 m and the grade is 10.0504 %.
  const double run = std::sqrt(distance * distance - rise * rise);
  // Rounded to a ten-thousandth of a percent, far below what any altitude
  // survey resolves: a profile integrated from grades of a few decimals gives
  // back those very grades, the same doubles the decimals read as.
  g.grade = std::nearbyint(100.0 * rise / run * 10'000.0) / 10'000.0;
  return g;
}

// line counts every physical line, blank and comment lines included, so each message points at the
// line as the file shows it.
RouteTable parseRoute(std::string_view text, const std::string& fileName) {
  RouteTable route;
  route.file = fileName;
  route.name = routeName(fileName);
  std::optional<Columns> columns;
  std::vector<Row> rows;
  std::int32_t line = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    start = end + 1;
    ++line;
    // Dropping a trailing carriage return lets files with CR LF line ends read like LF ones.
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    const std::size_t first = content.find_first_not_of(" \t");
    // Only a '#' as the first non-blank character makes a comment; a '#' later in a line stays
    // part of a field.
    if (first == std::string_view::npos || content[first] == '#') continue;  // blank, comment
    const std::vector<Field> fields = splitFields(content);
    if (!columns) {
      columns = readHeader(fields, fileName, line);
      continue;
    }
    // Tested before the push, so at most kMaxRouteSeconds + 1 rows (seconds 0..kMaxRouteSeconds)
    // are taken.
    if (static_cast<std::int32_t>(rows.size()) > kMaxRouteSeconds) {
      refuse(fileName, line, 1,
             "more than " + std::to_string(kMaxRouteSeconds) + " seconds in one route");
    }
    rows.push_back(
        readRow(fields, *columns, static_cast<std::int32_t>(rows.size()), fileName, line));
  }
  // std::max keeps the line at 1 for an empty text, where line is still 0.
  if (!columns) refuse(fileName, std::max(line, 1), 1, "no header line: the file is empty");
  // Seconds must be at least 1; describeRoute divides by it.
  if (rows.size() < 2) {
    refuse(fileName, std::max(line, 1), 1,
           "a route needs second 0 and at least one second to drive");
  }
  route.fromAltitude = columns->altitude.has_value();
  route.Seconds = static_cast<std::int32_t>(rows.size()) - 1;
  route.Vtarget.resize(rows.size());
  route.Grade.assign(rows.size(), 0.0);
  for (std::size_t i = 0; i < rows.size(); ++i) route.Vtarget[i] = rows[i].speed;
  if (route.fromAltitude) {
    gradesFromAltitudes(route, rows);
  } else {
    for (std::size_t i = 0; i < rows.size(); ++i) route.Grade[i] = rows[i].road;
  }
  return route;
}

namespace {}  // namespace

// Sums run from entry 1, so row 0's speed counts in neither the distance nor the mean. low and
// high start at 0, so the reported range always includes 0.
std::string describeRoute(const RouteTable& route) {
  double speedSum = 0.0;
  double low = 0.0;
  double high = 0.0;
  double climb = 0.0;
  for (std::size_t i = 1; i < route.Vtarget.size(); ++i) {
    // Each second at v km/h covers v / 3600 km, hence the division of the sum by 3600 below.
    speedSum = speedSum + route.Vtarget[i];
    low = std::min(low, route.Grade[i]);
    high = std::max(high, route.Grade[i]);
    const double distance = (route.Vtarget[i - 1] + route.Vtarget[i]) / 2.0 / 3.6;
    const double g = route.Grade[i];
    // g / √(100² + g²) is the sine of a slope of g %, turning the distance along the road into
    // height: 10 m at 10 % climbs about 0.995 m.
    if (g > 0.0) climb = climb + distance * g / std::sqrt(100.0 * 100.0 + g * g);
  }
  return "route " + route.name + ", " + std::to_string(route.Seconds) + " s, " +
         formatFixed(speedSum / 3600.0, 2) + " km at a mean target speed of " +
         formatFixed(speedSum / route.Seconds, 1) + " km/h, grades " + formatFixed(low, 2) +
         " to " + formatFixed(high, 2) + " %" +
         (route.fromAltitude ? " (from the altitudes)" : "") + ", climbing " +
         formatFixed(climb, 0) + " m";
}

RouteTable readRouteFile(const std::string& fileName, const InputFiles& files) {
  // NamedIn::CommandLine takes the name as given; openInput applies the route bounds and drops a
  // leading UTF-8 byte order mark.
  const std::unique_ptr<std::istream> in =
      openInput(fileName, files, InputKind::Route, NamedIn::CommandLine);
  if (!in) {
    const std::string what = "the route file cannot be read (missing, unreadable or not a file)";
    // Line and column 0: the failure belongs to the whole file, not to a place in it.
    FatalStop stop(Channel::Err, {fileName + ": " + what}, InputLocation{fileName, 0, 0, {}});
    stop.problem = what;
    throw stop;
  }
  const std::string text{std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>()};
  return parseRoute(text, fileName);
}

}  // namespace input
}  // namespace hdfe
