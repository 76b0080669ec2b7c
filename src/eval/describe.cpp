// The stops of an evaluation described in plain English, for the tools
// other than hdfe (hdfe prints its own console lines, run/messages.cpp).

#include <string>

#include "base/fields.h"
#include "base/texts.h"
#include "eval/evaluate.h"

namespace hdfe {
inline namespace eval {

namespace {

// Strips trailing spaces only, so a category of all spaces becomes empty and leading spaces stay
// in the text.
std::string trimmedCategory(const LoadedVehicle& v) {
  std::string category = v.settings.Category;
  while (!category.empty() && category.back() == ' ') category.pop_back();
  return category;
}

// Builds the stop's own sentence from its fields. ScheduleRefused and FuelRateFailed give an empty
// string: the evaluation makes those two through failureStop with a FatalStop, which whatStopped
// describes instead.
std::string reason(const RunStop& s) {
  const std::string gear = "gear " + std::to_string(s.gear);
  switch (s.kind) {
    case StopKind::MissingGear:
      return "no gear (0) while the target is " + formatFixed(s.Vtarget, 2) + " km/h";
    case StopKind::UnknownGear:
      return gear + " is not in the gear table";
    case StopKind::SpeedUnderLimit:
      return "engine speed under the gear's minimum in " + gear + " (the speed search ends at " +
             formatFixed(s.Ne, 0) + " rpm)";
    case StopKind::EngineOverrun:
      return "engine overrun in " + gear + " (" + formatFixed(s.Ne, 0) + " rpm at " +
             formatFixed(s.Vreal, 2) + " km/h)";
    case StopKind::SpeedBelowZero:
      return "the speed search goes below 0 km/h in " + gear;
    case StopKind::TorqueAboveFullLoad:
      return "the engine torque is " + formatFixed(s.T_norm, 2) + " % of the full-load torque in " +
             gear;
    case StopKind::ScheduleRefused:
    case StopKind::FuelRateFailed:
      break;
  }
  return {};
}

// Whole numbers for the messages: engine speeds and torques are shown with zero decimals.
std::string rpm(double value) { return formatFixed(value, 0) + " rpm"; }
std::string newtonMetres(double value) { return formatFixed(value, 0) + " N\u00b7m"; }

// "the target of 4.19 km/h needs 414 N·m at 972 rpm, where the full load
// gives 360 N·m"
std::string torqueShort(const RunStop& s) {
  return "the target of " + formatFixed(s.Vtarget, 2) + " km/h needs " + newtonMetres(s.Tneeded) +
         " at " + rpm(s.NeDemand) + ", where the full load gives " + newtonMetres(s.Tfull);
}

std::string forThisMass(const LoadedVehicle& v) {
  return "the engine lacks torque for this mass (category " + trimmedCategory(v) +
         ", test weight " + formatShortest(v.vehicle.Wtest) + " kg)";
}

// With no command to show, the advice falls back to naming hdfe-schedule.
std::string regenerate(const std::string& command) {
  return command.empty() ? std::string("make the schedules anew with hdfe-schedule")
                         : "regenerate the schedules: " + command;
}

// The stops the solver makes where the engine lacks torque.
std::string lackOfTorqueCause(const RunStop& s, const LoadedVehicle& v, MadeSchedules made,
                              const std::string& command) {
  // GearMinSpeed is indexed by the raw gear without a range test. The only caller, likelyCause,
  // reaches here just when demandKnown is set for a kind other than TorqueAboveFullLoad, and
  // addDemand sets it only for gears 1..GearCount.
  const auto g = static_cast<std::size_t>(s.gear);
  const std::string gear = "gear " + std::to_string(s.gear);
  const std::string finalRatio = formatFixed(v.gearbox.FinalRatio, 3);
  // Start gears are 1..StartGearLimit; gear 0 or a negative gear never counts.
  const bool startGear = s.gear >= 1 && s.gear <= v.gearbox.StartGearLimit;
  // Here addDemand placed NeDemand at Nes, because the target's own speed falls under the gear's
  // minimum. torqueShort therefore reports the torque needed at the floor speed, which the minimum
  // rule then forbids.
  if (s.kind == StopKind::SpeedUnderLimit && startGear && v.engine.GearMinSpeed[g] > v.engine.Nes) {
    return "the gear's minimum speed rule: " + gear + " may not run the engine below " +
           rpm(v.engine.GearMinSpeed[g]) + ", but a start gear pulls from the floor speed Nes " +
           rpm(v.engine.Nes) + ": " + torqueShort(s) +
           "; the search for a speed it can reach ends under the minimum and stops the run "
           "instead of falling behind. Underneath, " +
           forThisMass(v) + ". Change the final ratio (" + finalRatio +
           "; a larger one needs less torque), the start gear's ratio, the category or the "
           "full-load curve";
  }
  // The advice depends on the schedules: StopToo means schedules made by the hdfe-schedule rule
  // stop as well. In that case a lower gear is not offered as a way out.
  if (s.kind == StopKind::SpeedUnderLimit) {
    return forThisMass(v) + " in " + gear + ": " + torqueShort(s) +
           ", and a lower speed would run the engine under the gear's minimum speed " +
           rpm(v.engine.GearMinSpeed[g]) + ". " +
           (made == MadeSchedules::StopToo
                ? std::string("No gear of the schedule rule pulls it either: change")
                : "A lower gear there may pull it (" + regenerate(command) + "); else change") +
           " the category, the full-load curve or the final ratio (" + finalRatio + ")";
  }
  // Only overruns whose demand speed lies under Nex arrive here; likelyCause answers the others
  // itself. The overrun therefore comes from the speed the search ends at, not from the target.
  if (s.kind == StopKind::EngineOverrun) {
    return forThisMass(v) + " in " + gear + ": " + torqueShort(s) +
           ", and the speed the search ends at turns the engine at or above Nex " +
           rpm(v.engine.Nex) + " (the floor speed Nes " + rpm(v.engine.Nes) +
           ", the gear's minimum speed " + rpm(v.engine.GearMinSpeed[g]) +
           "). Change the shift parameters that place those speeds, the category or the full-load "
           "curve";
  }
  // Of the kinds likelyCause passes on, only SpeedBelowZero is left for this return.
  return forThisMass(v) + ": " + torqueShort(s) +
         ", and no speed above standstill meets it. Change the category, the full-load curve or "
         "the final ratio (" +
         finalRatio + "; a larger one needs less torque)";
}

}  // namespace

// RunThrough is tested before the stop's kind: schedules made for this drivetrain complete both
// cycles. Any stop is then put down to the given schedules, whatever its kind.
std::string likelyCause(const RunStop& s, const LoadedVehicle& v, MadeSchedules made,
                        const std::string& command) {
  if (made == MadeSchedules::RunThrough) {
    return "the gear schedules do not fit this drivetrain: schedules made for it by the "
           "hdfe-schedule rule run both cycles through; " +
           regenerate(command);
  }
  switch (s.kind) {
    case StopKind::MissingGear:
    case StopKind::UnknownGear:
      return "the gear schedule does not fit this gearbox; " + regenerate(command);
    case StopKind::ScheduleRefused:
      return "the gear schedule file does not read; " + regenerate(command);
    case StopKind::FuelRateFailed:
      return "the fuel map cannot give the fuel rate there; hdfe-check shows where";
    case StopKind::TorqueAboveFullLoad:
      return "gear " + std::to_string(s.gear) + " asks the engine for " + newtonMetres(s.Tneeded) +
             " at " + rpm(s.Ne) + ", where the full-load curve gives " + newtonMetres(s.Tfull) +
             ": the gear schedule does not fit this drivetrain (" + regenerate(command) +
             ") or the full-load curve is too low there";
    case StopKind::EngineOverrun:
      // For example, NeDemand 2500 rpm against Nex 2400 rpm means the target speed alone overruns
      // the engine in this gear. The gear is too low, whatever the torque.
      if (s.demandKnown && s.NeDemand >= v.engine.Nex) {
        // The stop's own text gives the engine speed.
        const std::string low = "gear " + std::to_string(s.gear) + " is too low for " +
                                formatFixed(s.Vtarget, 2) + " km/h";
        return made == MadeSchedules::StopToo
                   ? low +
                         ", and even schedules made by the hdfe-schedule rule stop: a smaller "
                         "final ratio (" +
                         formatFixed(v.gearbox.FinalRatio, 3) + ") or a higher Nex"
                   : low + ": the gear schedule does not fit this drivetrain; " +
                         regenerate(command);
      }
      break;
    case StopKind::SpeedUnderLimit:
    case StopKind::SpeedBelowZero:
      break;
  }
  // Without a demand there is no torque to compare with the full load. addDemand leaves it unset
  // for a gear outside the table, a second outside the grade table, or a target not above 0 km/h.
  if (!s.demandKnown) return "the gear schedule; " + regenerate(command);
  return lackOfTorqueCause(s, v, made, command);
}

// One fixed label for each kind, without the stop's numbers. The text after the switch serves
// FuelRateFailed and any value outside the listed enumerators.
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

// As in stopKindText, LackOfTorque and any unlisted value share the text after the switch.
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

// First replaces every known CP932 byte sequence in the text with its readable form, then folds
// blanks into single spaces. The search resumes after the inserted text, so a replacement that
// contains its own pattern is not replaced again.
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
  // For example, "  a\t\n b " becomes "a b ", and the step after the loop drops the final space.
  for (const char c : readable) {
    const bool isBlank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (isBlank && blank) continue;
    line += isBlank ? ' ' : c;
    blank = isBlank;
  }
  // Runs of blanks are already folded, so at most one trailing space can remain.
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Lines that read as empty after readableText are skipped, so no "; " ever stands at the start or
// doubled.
std::string describeFailure(const FatalStop& failure) {
  std::string text;
  for (const std::string& line : failure.lines) {
    const std::string readable = readableText(line);
    if (readable.empty()) continue;
    if (!text.empty()) text += "; ";
    text += readable;
  }
  return text;
}

// A FatalStop carries its own wording; a solver stop is worded from its fields by reason.
std::string whatStopped(const RunStop& s) {
  return s.failure ? describeFailure(*s.failure) : reason(s);
}

// An empty label falls back to the cycle's name. A stop with a FatalStop has no second to show,
// giving e.g. "URBAN: ..."; the others read e.g. "HIGHWAY second 12: engine overrun in gear 3
// (...)".
std::string describeStop(const RunStop& s, std::string_view cycleLabel) {
  const std::string cycle(cycleLabel.empty() ? cycleName(s.cycle) : cycleLabel);
  if (s.failure) return cycle + ": " + whatStopped(s);
  return cycle + " second " + std::to_string(s.second) +
         (s.preparatory ? " (preparatory step)" : "") + ": " + whatStopped(s);
}

}  // namespace eval
}  // namespace hdfe
