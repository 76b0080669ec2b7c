// The fuel map file: two header words, the idle line, then one measured
// point (speed, torque, fuel rate) per line. The points are counted, read
// again, sorted by speed and, within one speed, by torque.

#include <cstdint>
#include <string>

#include "base/failure.h"
#include "base/output.h"
#include "input/freeformat.h"
#include "input/reader_support.h"
#include "input/readers.h"

namespace hdfe {
inline namespace input {
namespace {

struct MapInput {
  LineCursor cursor;
  const std::string& name;
  std::string failure;
};

InputLocation failedAt(const MapInput& input) {
  return recordLocation(input.cursor, input.name, -1);
}

// A header is a one-item text read: it ends on the first line that holds a
// word, and an empty header line is passed over.
void skipHeader(MapInput& input) {
  std::string header;
  const RecordStatus status = readRecordLine(input.cursor, {&header});
  if (status == RecordStatus::EndOfFile) unguardedFailure(input.name, ReadStatus::EndOfFile);
  if (status != RecordStatus::Ok) inputFailure(input.failure, failedAt(input));
}

// The idle line: two numbers not used, then the fuel rate at idle. Its three
// numbers must stand on the line itself, or the second pass, which passes
// over it as one line, would not find the points where the first pass did.
void readIdleLine(MapInput& input, FuelMap& map) {
  double unused1 = 0.0;
  double unused2 = 0.0;
  const RecordStatus status = readRecordLine(input.cursor, {&unused1, &unused2, &map.IdleFuel});
  if (status == RecordStatus::Ok) {
    // Written so that a NaN fails it too.
    if (map.IdleFuel >= 0.0) return;
    inputFailure(" Invalid fuel map [ " + input.name + " ]: idle fuel rate " +
                     formatShortest(map.IdleFuel) + " is negative",
                 recordLocation(input.cursor, input.name, 2));
  }
  if (status == RecordStatus::EndOfFile) unguardedFailure(input.name, ReadStatus::EndOfFile);
  if (status == RecordStatus::ReadError) inputFailure(input.failure, failedAt(input));
  // A short line: the values that follow decide which failure it is.
  const std::string shortLine = trimTrailingBlanks(input.cursor.recordText);
  const std::int32_t lineNumber = input.cursor.lineNumber;
  double spread = 0.0;
  const ReadStatus across = rereadAcrossLines(input.cursor, {&unused1, &unused2, &spread});
  if (across == ReadStatus::EndOfFile) unguardedFailure(input.name, across);
  if (across == ReadStatus::ReadError)
    inputFailure(input.failure, InputLocation{input.name, 0, 0, {}});
  inputFailure(" Invalid fuel map [ " + input.name + " ]: line " + std::to_string(lineNumber) +
                   " holds fewer than three numbers (" + shortLine + ")",
               InputLocation{input.name, lineNumber, 1, shortLine});
}

// First pass: the points up to the end of the file, or one beyond the most a
// map may hold. A point missing a value is refused, on the last line too.
std::int32_t countPoints(MapInput& input) {
  std::int32_t count = 0;
  double speed = 0.0;
  double torque = 0.0;
  double fuel = 0.0;
  for (;;) {
    const RecordStatus status = readRecordLine(input.cursor, {&speed, &torque, &fuel});
    if (status == RecordStatus::EndOfFile) return count;
    if (status != RecordStatus::Ok) inputFailure(input.failure, failedAt(input));
    if (++count > kMaxFuelMapPoints) return count;
  }
}

// A negative fuel rate has no physical meaning and would give the cycles a
// fuel economy of any size, even a negative one; it is refused where it
// stands, like the idle fuel rate. Written so that a NaN fails it too.
void readPoints(MapInput& input, FuelMap& map) {
  for (std::int32_t i = 1; i <= map.Count; ++i) {
    const RecordStatus status =
        readRecordLine(input.cursor, {&map.Speed[i], &map.Torque[i], &map.Fuel[i]});
    if (status == RecordStatus::EndOfFile) unguardedFailure(input.name, ReadStatus::EndOfFile);
    if (status != RecordStatus::Ok) inputFailure(input.failure, failedAt(input));
    if (map.Fuel[i] >= 0.0) continue;
    inputFailure(" Invalid fuel map [ " + input.name + " ]: fuel rate " +
                     formatShortest(map.Fuel[i]) + " at line " +
                     std::to_string(input.cursor.lineNumber) + " is negative",
                 recordLocation(input.cursor, input.name, 2));
  }
}

// Speed lines are runs of exactly equal speed; each is put in torque order.
// The result is ordered by speed and within a speed by torque; only points
// of equal speed and torque can come out in another order with another sort.
void sortEachSpeedByTorque(FuelMap& map) {
  std::int32_t s = 1;
  for (std::int32_t i = 1; i <= map.Count; ++i) {
    if (map.Speed[i] != map.Speed[s]) {
      gappedInsertionSort(map.Torque, {&map.Speed, &map.Fuel}, s, i - 1);
      s = i;
    } else if (i == map.Count) {
      gappedInsertionSort(map.Torque, {&map.Speed, &map.Fuel}, s, map.Count);
    }
  }
}

// The points by speed, then within a speed by torque. When no two points
// share both speed and torque that order is unique and a fast sort gives it;
// otherwise the gapped insertion sorts decide where equal points go.
void sortPoints(FuelMap& map) {
  if (sortDistinctPairs(map.Speed, map.Torque, {&map.Fuel}, 1, map.Count)) return;
  gappedInsertionSort(map.Speed, {&map.Torque, &map.Fuel}, 1, map.Count);
  sortEachSpeedByTorque(map);
}

// The grid holds every speed line at the length of the longest: both are
// bounded so that it stays within reason.
void refuseOversizedGrid(const std::string& name, const FuelMap& map) {
  const std::string prefix = " Invalid fuel map [ " + name + " ]: ";
  std::int32_t lines = 0;
  for (std::int32_t s = 1; s <= map.Count;) {
    std::int32_t e = s;
    while (e < map.Count && map.Speed[e + 1] == map.Speed[s]) ++e;
    if (e - s + 1 > kMaxPointsPerSpeedLine) {
      inputFailure(prefix + std::to_string(e - s + 1) + " points at speed " +
                       formatShortest(map.Speed[s]) + ", more than " +
                       std::to_string(kMaxPointsPerSpeedLine) + " on one speed line",
                   InputLocation{name, 0, 0, {}});
    }
    ++lines;
    s = e + 1;
  }
  if (lines > kMaxSpeedLines) {
    inputFailure(prefix + std::to_string(lines) + " speed lines, more than " +
                     std::to_string(kMaxSpeedLines),
                 InputLocation{name, 0, 0, {}});
  }
}

}  // namespace

void READFMAP(std::istream& in, const std::string& name, FuelMap& map) {
  map.Count = 0;
  MapInput first{LineCursor(in), name, " Failed to read fuel map [ " + name + " ]"};
  skipHeader(first);
  skipHeader(first);
  readIdleLine(first, map);
  const std::int32_t count = countPoints(first);
  if (count == 0)
    inputFailure(" Invalid fuel map [ " + name + " ]: no measured points",
                 InputLocation{name, 0, 0, {}});
  if (count > kMaxFuelMapPoints) {
    inputFailure(" Invalid fuel map [ " + name + " ]: more than " +
                     std::to_string(kMaxFuelMapPoints) + " points",
                 InputLocation{name, 0, 0, {}});
  }
  map.Count = count;
  const auto entries = static_cast<std::size_t>(count) + 1;
  map.Speed.assign(entries, 0.0);
  map.Torque.assign(entries, 0.0);
  map.Fuel.assign(entries, 0.0);

  // Second pass: the headers and the idle line, each passed over as one word.
  rewindInput(in);
  MapInput second{LineCursor(in), name, first.failure};
  skipHeader(second);
  skipHeader(second);
  skipHeader(second);
  readPoints(second, map);

  sortPoints(map);
  refuseOversizedGrid(name, map);
}

void READFMAP(const std::string& fileName, FuelMap& map, const InputFiles& files) {
  const std::string name = trimTrailingBlanks(fileName);
  // The first layer that holds the file gives the map as read where it holds
  // one.
  for (const InputFiles* layer = &files; layer != nullptr; layer = layer->common) {
    if (const auto read = layer->fuelMaps.find(name); read != layer->fuelMaps.end()) {
      map = read->second;
      return;
    }
    if (layer->texts.contains(name)) break;
  }
  map.Count = 0;
  const std::unique_ptr<std::istream> in = openInput(name, files, InputKind::FuelMap);
  if (!in)
    inputFailure(" Cannot open map data file [ " + name + " ]", InputLocation{name, 0, 0, {}});
  READFMAP(*in, name, map);
}

}  // namespace input
}  // namespace hdfe
