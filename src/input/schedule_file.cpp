// A gear schedule ("AMT shift") file: a header, then one line per second of
// the cycle holding a time, which is not used, and the gear number.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "input/freeformat.h"
#include "input/reader_support.h"
#include "input/readers.h"
#include "input/schedule_line.h"

namespace hdfe {
inline namespace input {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The header is a one-item text read: an empty first line is passed over.
void skipHeader(LineCursor& cursor, const std::string& name) {
  std::string header;
  const RecordStatus status = readRecordLine(cursor, {&header});
  if (status == RecordStatus::EndOfFile) unguardedFailure(name, ReadStatus::EndOfFile);
  if (status != RecordStatus::Ok) {
    inputFailure(" Failed to read AMT shift file [ " + name + " ]",
                 recordLocation(cursor, name, -1));
  }
}

// The gear of one second. The time is read as a word and never compared with
// the line's position. A line without a gear number would take it from the
// next line and shift every later second, so it is refused, unless the read
// across lines fails anyway and keeps its own diagnostic.
std::int32_t readGear(LineCursor& cursor, const std::string& name) {
  std::int32_t gear = 0;
  RecordStatus status = takeRecordLine(cursor);
  if (status == RecordStatus::Ok && readUsualScheduleLine(cursor.recordText, gear)) return gear;
  std::string time;
  if (status == RecordStatus::Ok) status = readTakenLine(cursor, {&time, &gear});
  if (status == RecordStatus::Ok) return gear;
  if (status == RecordStatus::EndOfFile) unguardedFailure(name, ReadStatus::EndOfFile);
  if (status == RecordStatus::ReadError) {
    const InputLocation at = recordLocation(cursor, name, -1);
    unguardedFailure(name, ReadStatus::ReadError, at.line, at.column, at.text);
  }
  const std::int32_t lineNumber = cursor.lineNumber;
  const std::string lineText(cursor.recordText);
  const ReadStatus across = rereadAcrossLines(cursor, {&time, &gear});
  if (across != ReadStatus::Ok) unguardedFailure(name, across);
  inputFailure(" Invalid AMT shift file [ " + name + " ]: line " + std::to_string(lineNumber) +
                   " holds no gear number",
               InputLocation{name, lineNumber, 0, lineText});
}

}  // namespace

// Read without the general free-format machinery. Left to the general read:
// a quote, repeat count, slash or null value before the gear, a time longer
// than a text field, a sign or anything but digits in the gear, more than
// nine digits. What follows the gear is never looked at, as in the general
// read.
bool readUsualScheduleLine(std::string_view line, std::int32_t& gear, UsualScheduleWords* words) {
  const char* pos = line.data();
  const char* const end = pos + line.size();
  while (pos != end && isBlank(*pos)) ++pos;
  const char* const time = pos;
  for (; pos != end; ++pos) {
    const char c = *pos;
    if (isBlank(c) || c == ',') break;
    if (c == '/' || c == '\'' || c == '"' || c == '*') return false;
  }
  if (pos == time || pos == end || static_cast<std::size_t>(pos - time) > kTextFieldLength)
    return false;
  const char* const timeEnd = pos;
  while (pos != end && isBlank(*pos)) ++pos;
  if (pos != end && *pos == ',') {
    ++pos;
    while (pos != end && isBlank(*pos)) ++pos;
  }
  std::int32_t value = 0;
  const char* const digits = pos;
  for (; pos != end && *pos >= '0' && *pos <= '9'; ++pos) {
    if (pos - digits == 9) return false;
    value = value * 10 + (*pos - '0');
  }
  if (pos == digits || (pos != end && !isBlank(*pos) && *pos != ',' && *pos != '/')) return false;
  gear = value;
  if (words != nullptr) {
    *words = {{time, static_cast<std::size_t>(timeEnd - time)},
              {digits, static_cast<std::size_t>(pos - digits)}};
  }
  return true;
}

void READSHIFT(std::istream& in, const std::string& name, std::int32_t seconds,
               std::vector<std::int32_t>& shift) {
  LineCursor cursor(in);
  skipHeader(cursor, name);
  if (seconds > 0 && shift.size() < static_cast<std::size_t>(seconds) + 1) {
    shift.resize(static_cast<std::size_t>(seconds) + 1, 0);
  }
  // Lines after the last second of the cycle are never read.
  for (std::int32_t i = 1; i <= seconds; ++i) shift[i] = readGear(cursor, name);
}

void READSHIFT(const std::string& fileName, std::int32_t seconds, std::vector<std::int32_t>& shift,
               const InputFiles& files) {
  const std::string name = trimTrailingBlanks(fileName);
  const std::unique_ptr<std::istream> in = openInput(name, files, InputKind::GearSchedule);
  if (!in)
    inputFailure(" Cannot open AMT shift file [ " + name + " ]", InputLocation{name, 0, 0, {}});
  READSHIFT(*in, name, seconds, shift);
}

}  // namespace input
}  // namespace hdfe
