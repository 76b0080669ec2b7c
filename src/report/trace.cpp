#include <stdexcept>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/output.h"
#include "report/reports.h"

namespace hdfe {
inline namespace report {

namespace {

constexpr std::string_view kHeader =
    "time(s)\tVtarget(km/h)\tVreal(km/h)\tNe(rpm)\tTe(N-m)\tN_norm(%)\tT_norm(%)\tShift\tFC(l/h)";

// Every array read for seconds 1..n must hold n + 1 entries; a shorter one is
// a fault of the caller, stopped here rather than read past its end.
template <typename Sequence>
void requireSeconds(const Sequence& values, std::int32_t seconds, const char* what) {
  if (seconds < 0 || values.size() < static_cast<std::size_t>(seconds) + 1) {
    throw std::length_error(std::string(what) + " holds fewer entries than the cycle's seconds");
  }
}

// The most characters of one data line: two integers, seven reals, eight
// tabs and the line end.
constexpr std::size_t kDataLineRoom = 2 * fieldRoom(0) + 7 * fieldRoom(0) + 8 + 2;

// Writes the data line of second t, with its line end, at `out`, which has
// room for kDataLineRoom characters; returns the end of the line.
char* putDataLine(char* out, std::int32_t t, const DriveCycle& cycle, const ModeTrace& trace) {
  const auto second = static_cast<std::size_t>(t);
  out = putI(out, t, 0);
  *out++ = '\t';
  out = putF(out, cycle.Vtarget[second], 0, 4);
  *out++ = '\t';
  out = putF(out, trace.Vreal[second], 0, 4);
  *out++ = '\t';
  out = putF(out, trace.Ne[second], 0, 1);
  *out++ = '\t';
  out = putF(out, trace.Te[second], 0, 1);
  *out++ = '\t';
  out = putF(out, trace.N_norm[second], 0, 2);
  *out++ = '\t';
  out = putF(out, trace.T_norm[second], 0, 2);
  *out++ = '\t';
  out = putI(out, trace.Shift[second], 0);
  *out++ = '\t';
  out = putF(out, trace.FC[second], 0, 6);
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

std::string_view withoutTrailingBlanks(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

}  // namespace

void WRITETRACE(std::ostream& file, const DriveCycle& cycle, const ModeTrace& trace,
                std::string_view cycleName) {
  const std::int32_t n = cycle.Seconds;
  requireSeconds(cycle.Vtarget, n, "Vtarget");
  requireSeconds(trace.Shift, n, "Shift");
  requireSeconds(trace.Vreal, n, "Vreal");
  requireSeconds(trace.Ne, n, "Ne");
  requireSeconds(trace.Te, n, "Te");
  requireSeconds(trace.N_norm, n, "N_norm");
  requireSeconds(trace.T_norm, n, "T_norm");
  requireSeconds(trace.FC, n, "FC");

  writeFree(file, {});
  writeFixed(file, withoutTrailingBlanks(cycleName));
  writeFixed(file, kHeader);
  // The data lines are laid out in one buffer and handed to the file in
  // large pieces; no line allocates.
  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<char> buffer(kChunk + kDataLineRoom);
  char* const start = buffer.data();
  char* end = start;
  for (std::int32_t t = 1; t <= n; ++t) {
    end = putDataLine(end, t, cycle, trace);
    if (static_cast<std::size_t>(end - start) >= kChunk || t == n) {
      file.write(start, static_cast<std::streamsize>(end - start));
      end = start;
    }
  }
}

}  // namespace report
}  // namespace hdfe
