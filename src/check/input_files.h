#pragma once
// The lexical check of each input file, laid out as its reader reads it: the
// location of every value the reader takes, the values it cannot convert
// (errors) and the ways of writing that it accepts but that are almost
// certainly mistakes (warnings). The values themselves are read by the
// readers; this pass only knows where they stand and how they are written.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/findings.h"
#include "check/scan.h"
#include "input/file_items.h"
#include "input/spec_items.h"

namespace hdfe::check {

// Where a value stands in its file.
struct Location {
  std::int32_t line = 0;
  std::int32_t column = 0;
};

// The values of the specification, engine, transmission and shift parameter
// files are those of their one descriptions (input/spec_items.h,
// input/file_items.h): their kinds, what they are and whether the results
// file carries them.

struct SpecFileValues {
  std::array<std::optional<std::string>, kSpecItemCount>
      text;  // the text values, by number 1..20 (index - 1)
  std::array<Location, kSpecItemCount> where;
};

// By EngineItemId.
struct EngineFileValues {
  std::array<std::optional<std::string>, kEngineItemCount> text;  // the file names
  std::array<Location, kEngineItemCount> where;
};

// By TransmissionItemId: where the whole number or a list's count stands
// (entry 0), then a list's values (1..count).
struct TransmissionFileValues {
  std::array<std::vector<Location>, kTransmissionItemCount> where;
};

struct ShiftParamValues {
  std::array<std::optional<double>, kShiftParamItemCount> factor;  // by kShiftParamItems
  std::array<Location, kShiftParamItemCount> where;
};

// One data point of a torque curve or fuel map, in file order.
struct PointAt {
  Location where;
  double speed = 0.0;
  double torque = 0.0;
};

struct ScheduleValues {
  std::vector<Location> where;     // per second 1..n, entry 0 unused; line 0 = not read
  std::vector<std::int32_t> gear;  // per second 1..n, entry 0 unused
  std::int32_t secondsRead = 0;
};

SpecFileValues checkSpecFile(const ScannedFile& file, Findings& findings);
EngineFileValues checkEngineFile(const ScannedFile& file, Findings& findings);
TransmissionFileValues checkTransmissionFile(const ScannedFile& file, Findings& findings);
ShiftParamValues checkShiftParamFile(const ScannedFile& file, Findings& findings);
std::vector<PointAt> checkTorqueFile(const ScannedFile& file, Findings& findings);
std::vector<PointAt> checkFuelMapFile(const ScannedFile& file, Findings& findings);
ScheduleValues checkScheduleFile(const ScannedFile& file, std::int32_t seconds,
                                 const std::string& cycleName, Findings& findings);

// Texts that the results file carries must be Shift_JIS: a warning for UTF-8
// text or bytes that are not valid Shift_JIS.
void checkResultsText(const std::string& file, Location where, const std::string& what,
                      const std::string& text, Findings& findings);

// A file that cannot be read, reported where it is named (`referrer` at
// `where`; the command line when the referrer is empty).
void reportUnopened(const ScannedFile& file, const std::string& what, const std::string& referrer,
                    Location where, Findings& findings);

}  // namespace hdfe::check
