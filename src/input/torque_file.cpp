// A torque curve file (full-load or motoring): two header lines, then one
// speed and torque per line. The points are counted, read again and sorted
// by speed.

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

[[noreturn]] void failedPoint(const std::string& name, std::int32_t dataNumber,
                              const LineCursor& cursor) {
  inputFailure(" Failed to read torque data. Data No.= " + std::to_string(dataNumber) + " in [ " +
                   name + " ]",
               recordLocation(cursor, name, -1));
}

// The two header lines hold anything, even nothing.
void skipHeaders(std::istream& in, const std::string& name) {
  std::string header;
  readWholeLineUnguarded(in, name, header);
  readWholeLineUnguarded(in, name, header);
}

// First pass: the points up to the end of the file, or one beyond the most a
// curve may hold. A line with a speed but no torque is refused, the last line
// included.
std::int32_t countPoints(std::istream& in, const std::string& name) {
  LineCursor cursor(in);
  cursor.lineNumber = 2;  // after the headers
  std::int32_t count = 0;
  double speed = 0.0;
  double torque = 0.0;
  for (;;) {
    const RecordStatus status = readRecordLine(cursor, {&speed, &torque});
    if (status == RecordStatus::EndOfFile) return count;
    if (status != RecordStatus::Ok) failedPoint(name, count + 1, cursor);
    if (++count > kMaxTorquePoints) return count;
  }
}

// Second pass over the points that the first pass found.
void readPoints(std::istream& in, const std::string& name, TorqueCurve& curve) {
  LineCursor cursor(in);
  cursor.lineNumber = 2;  // after the headers
  for (std::int32_t i = 1; i <= curve.Count; ++i) {
    const RecordStatus status = readRecordLine(cursor, {&curve.Speed[i], &curve.Torque[i]});
    if (status == RecordStatus::EndOfFile) unguardedFailure(name, ReadStatus::EndOfFile);
    if (status != RecordStatus::Ok) failedPoint(name, i, cursor);
  }
}

// The lookup extends the first and the last segment of the curve, which need
// two points of different speed each.
void refuseDegenerateCurve(const std::string& name, const TorqueCurve& curve) {
  const std::string prefix = " Invalid torque curve [ " + name + " ]: ";
  const std::int32_t n = curve.Count;
  if (n < 2) inputFailure(prefix + "fewer than two points (" + std::to_string(n) + ")");
  if (curve.Speed[1] == curve.Speed[2]) {
    inputFailure(prefix + "equal speeds in its first two points (" +
                 formatShortest(curve.Speed[1]) + ")");
  }
  if (curve.Speed[n - 1] == curve.Speed[n]) {
    inputFailure(prefix + "equal speeds in its last two points (" + formatShortest(curve.Speed[n]) +
                 ")");
  }
}

}  // namespace

void READTORQUE(std::istream& in, const std::string& name, TorqueCurve& curve) {
  curve.Count = 0;
  skipHeaders(in, name);
  const std::int32_t count = countPoints(in, name);
  if (count > kMaxTorquePoints) {
    inputFailure(" Invalid torque curve [ " + name + " ]: more than " +
                     std::to_string(kMaxTorquePoints) + " points",
                 InputLocation{name, 0, 0, {}});
  }
  curve.Count = count;
  curve.Speed.assign(static_cast<std::size_t>(count) + 1, 0.0);
  curve.Torque.assign(static_cast<std::size_t>(count) + 1, 0.0);

  rewindInput(in);
  skipHeaders(in, name);
  readPoints(in, name, curve);

  sortByKey(curve.Speed, {&curve.Torque}, 1, curve.Count);
  refuseDegenerateCurve(name, curve);
}

void READTORQUE(const std::string& fileName, TorqueCurve& curve, const InputFiles& files) {
  const std::string name = trimTrailingBlanks(fileName);
  // The first layer that holds the file gives the curve as read where it
  // holds one.
  for (const InputFiles* layer = &files; layer != nullptr; layer = layer->common) {
    if (const auto read = layer->torqueCurves.find(name); read != layer->torqueCurves.end()) {
      curve = read->second;
      return;
    }
    if (layer->texts.contains(name)) break;
  }
  curve.Count = 0;
  const std::unique_ptr<std::istream> in = openInput(name, files, InputKind::TorqueCurve);
  if (!in)
    inputFailure(" Cannot open torque data file [ " + name + " ]", InputLocation{name, 0, 0, {}});
  READTORQUE(*in, name, curve);
}

}  // namespace input
}  // namespace hdfe
