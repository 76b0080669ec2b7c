// The stops of an evaluation described in plain English, for the tools
// other than hdfe (hdfe prints its own console lines, run/messages.cpp).

#include <string>

#include "base/fields.h"
#include "base/texts.h"
#include "eval/evaluate.h"

namespace hdfe {

namespace {

std::string number(double value, int decimals) { return formatFixed(value, decimals); }

std::string reason(const RunStop& s) {
  const std::string gear = "gear " + std::to_string(s.gear);
  switch (s.kind) {
    case StopKind::MissingGear:
      return "no gear (0) while the target is " + number(s.Vtarget, 2) + " km/h";
    case StopKind::UnknownGear:
      return gear + " is not in the gear table";
    case StopKind::SpeedUnderLimit:
      return "engine speed under the gear's minimum in " + gear + " (the speed search ends at " +
             number(s.Ne, 0) + " rpm)";
    case StopKind::EngineOverrun:
      return "engine overrun in " + gear + " (" + number(s.Ne, 0) + " rpm at " +
             number(s.Vreal, 2) + " km/h)";
    case StopKind::SpeedBelowZero:
      return "the speed search goes below 0 km/h in " + gear;
    case StopKind::TorqueAboveFullLoad:
      return "the engine torque is " + number(s.T_norm, 2) + " % of the full-load torque in " +
             gear;
    case StopKind::ScheduleRefused:
    case StopKind::FuelRateFailed:
      break;
  }
  return {};
}

}  // namespace

std::string_view stopKindText(StopKind kind) {
  switch (kind) {
    case StopKind::MissingGear:
      return "no gear (0) while the target is above standstill";
    case StopKind::UnknownGear:
      return "a gear that is not in the gear table";
    case StopKind::SpeedUnderLimit:
      return "engine speed under the gear's minimum";
    case StopKind::EngineOverrun:
      return "engine overrun";
    case StopKind::SpeedBelowZero:
      return "the speed search goes below 0 km/h";
    case StopKind::TorqueAboveFullLoad:
      return "engine torque above the full-load torque";
    case StopKind::ScheduleRefused:
      return "the gear schedule is refused";
    case StopKind::FuelRateFailed:
      break;
  }
  return "the fuel rate cannot be interpolated in the fuel map";
}

std::string_view eventText(SolverEventKind kind) {
  switch (kind) {
    case SolverEventKind::SlowConvergence:
      return "speed search slow to converge (iterations from the 996th on)";
    case SolverEventKind::SpeedCapped:
      return "speed capped where the engine reaches Nex in the top gear";
    case SolverEventKind::LackOfTorque:
      break;
  }
  return "lack of torque: the speed is searched below the target";
}

std::string readableText(const std::string& text) {
  std::string readable = text;
  for (const texts::JapaneseText& japanese : texts::kAll) {
    for (std::size_t pos = readable.find(japanese.cp932); pos != std::string::npos;
         pos = readable.find(japanese.cp932, pos + japanese.readable.size())) {
      readable.replace(pos, japanese.cp932.size(), japanese.readable);
    }
  }
  std::string line;
  bool blank = true;  // drops leading blanks and collapses runs
  for (const char c : readable) {
    const bool isBlank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (isBlank && blank) continue;
    line += isBlank ? ' ' : c;
    blank = isBlank;
  }
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string describeFailure(const FatalStop& failure) {
  std::string text;
  for (const std::string& line : failure.lines) text += line + " ";
  return readableText(text);
}

std::string describeStop(const RunStop& s, std::string_view cycleLabel) {
  const std::string cycle(cycleLabel.empty() ? cycleName(s.cycle) : cycleLabel);
  if (s.failure) return cycle + ": " + describeFailure(*s.failure);
  return cycle + " second " + std::to_string(s.second) +
         (s.preparatory ? " (preparatory step)" : "") + ": " + reason(s);
}

}  // namespace hdfe
