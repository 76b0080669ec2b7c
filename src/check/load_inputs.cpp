// Reads every input file twice over: the lexical pass locates each value and
// finds how it is written; the evaluation's own reader then decides what it
// accepts. A reader's refusal is reported only when the lexical pass has not
// already pointed at the fault in that file.

#include <algorithm>
#include <functional>
#include <optional>

#include "base/failure.h"
#include "check/inputs.h"
#include "check/spec_lines.h"
#include "eval/evaluate.h"
#include "input/category_table.h"
#include "input/readers.h"
#include "sim/cycles.h"

namespace hdfe::check {
namespace {

bool hasErrorIn(const Findings& findings, const std::string& file) {
  return std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
    return f.severity == Severity::Error && f.file == file;
  });
}

}  // namespace

std::string stopMessage(const FatalStop& stop) {
  const std::string text = describeFailure(stop);
  return text.empty() ? std::string("the reader stopped") : text;
}

namespace {

// Runs one reader; a refusal becomes an error of `file` unless that file
// already has one. `context` goes before the reader's own message.
bool runReader(const std::string& file, Findings& findings, const std::function<void()>& read,
               const std::string& context = "") {
  const bool known = hasErrorIn(findings, file);
  try {
    read();
    return !known;
  } catch (const FatalStop& stop) {
    if (!known) {
      // The reader knows where the value stood when it can say.
      const InputLocation& at = stop.where;
      findings.push_back({.file = at.file.empty() ? file : at.file,
                          .line = at.line,
                          .column = at.column,
                          .severity = Severity::Error,
                          .code = "refused",
                          .message = context + printable(stopMessage(stop))});
    }
    return false;
  }
}

std::string nameOr(bool loaded, const std::string& fromReader,
                   const std::optional<std::string>& fromScan) {
  if (loaded) return fromReader;
  return fromScan.value_or(std::string());
}

// Scans a file named at `where` in `referrer`; nullopt (reported) when it
// cannot be read.
// Its bytes are held from then on, so its reader sees exactly what was scanned.
std::optional<ScannedFile> open(CheckedInputs& in, const std::string& name, const std::string& what,
                                const std::string& referrer, Location where, Findings& findings,
                                InputKind kind = InputKind::Values) {
  if (trimTrailingBlanks(name).empty()) {
    // A name read as empty ('', a quote left open, blanks in quotes) opens no
    // file in the run; an unknown name (a line that did not read) is
    // reported where it stands.
    if ((referrer.empty() && what == "specification file") ||
        (!referrer.empty() && where.line > 0)) {
      findings.push_back(
          {.file = referrer.empty() ? std::string("(command line)") : referrer,
           .line = where.line,
           .column = where.column,
           .severity = Severity::Error,
           .code = "cannot-open",
           .message = "cannot open the " + what + " " + inQuotes(name) + ": the name is empty"});
    }
    return std::nullopt;
  }
  ScannedFile file;
  try {
    // Only the specification file is named on the command line.
    file =
        scanFile(name, in.held, kind, referrer.empty() ? NamedIn::CommandLine : NamedIn::InputFile);
  } catch (const FatalStop& stop) {
    // Beyond the bounds of its kind: refused before it is read whole.
    findings.push_back({.file = name,
                        .line = stop.where.line,
                        .severity = Severity::Error,
                        .code = "too-large",
                        .message = printable(stopMessage(stop))});
    return std::nullopt;
  }
  if (!file.opened) {
    reportUnopened(file, what, referrer, where, findings);
    return std::nullopt;
  }
  in.held.texts.insert_or_assign(name, file.content);
  return file;
}

// The category table and the shift parameter file, through SETVEHICLE. When
// the files before it did not load, it still runs on the category code alone,
// so an unknown code is found at once.
void deriveVehicle(CheckedInputs& in, bool shiftParamsRead, Findings& findings) {
  const bool ready = in.specLoaded && in.transmissionLoaded && in.engineLoaded && shiftParamsRead;
  LoadedVehicle scratch;
  LoadedVehicle& target = ready ? in.run : scratch;
  if (!ready) {
    const auto& category = in.spec.text[indexOf(SpecItemId::Category)];
    if (!category) return;
    scratch.settings.Category = *category;
    scratch.settings.ShiftParamFile = in.shiftParamFile;
    scratch.vehicle.TireRadius = 1.0;
  }
  try {
    SETVEHICLE(target.settings, target.vehicle, target.engine, target.gearbox, in.held);
    in.vehicleDerived = ready;
  } catch (const FatalStop& stop) {
    // Which file stopped it, by the category table and the stop's place:
    // SETVEHICLE has upper-cased the code it looked up.
    const std::string text = stopMessage(stop);
    const std::string shiftParams = trimTrailingBlanks(target.settings.ShiftParamFile);
    if (!isCategoryCode(trimTrailingBlanks(target.settings.Category))) {
      const Location at = in.spec.where[indexOf(SpecItemId::Category)];
      findings.push_back(
          {.file = in.specFile,
           .line = at.line,
           .column = at.column,
           .severity = Severity::Error,
           .code = "unknown-category",
           .message = "the category code " + inQuotes(target.settings.Category) +
                      " is not in the category table (TT1, TT2, T1 to T11, BR1 to BR5, "
                      "B1 to B7)"});
    } else if (ready && !hasErrorIn(findings, in.shiftParamFile) && !shiftParams.empty() &&
               stop.where.file == shiftParams) {
      findings.push_back({.file = in.shiftParamFile,
                          .severity = Severity::Error,
                          .code = "refused",
                          .message = printable(text)});
    } else if (ready && !hasErrorIn(findings, in.transmissionFile)) {
      findings.push_back({.file = in.transmissionFile,
                          .severity = Severity::Error,
                          .code = "refused",
                          .message = printable(text)});
    }
  }
}

// The specification file's values; when a line too few or too many explains
// its errors, that one finding stands for them, and the files it names are
// read under the names it was meant to give.
SpecFileValues checkSpecLines(const ScannedFile& file, Findings& findings) {
  Findings own;
  SpecFileValues values = checkSpecFile(file, own);
  if (const std::optional<SpecLineDiagnosis> diagnosis = diagnoseSpecLines(file)) {
    findings.push_back(diagnosis->finding);
    std::erase_if(own, [](const Finding& f) { return f.severity == Severity::Error; });
    values = diagnosis->values;
  }
  findings.insert(findings.end(), own.begin(), own.end());
  return values;
}

void loadSpecAndGearbox(CheckedInputs& in, Findings& findings) {
  RunSettings& settings = in.run.settings;
  if (const auto file = open(in, in.specFile, "specification file", "", {}, findings)) {
    in.spec = checkSpecLines(*file, findings);
    in.specLoaded = runReader(in.specFile, findings, [&] {
      READSPEC(in.specFile, settings, in.run.vehicle, in.run.gearbox, in.held);
    });
  } else {
    return;
  }
  in.transmissionFile = nameOr(in.specLoaded, settings.TransmissionFile,
                               in.spec.text[indexOf(SpecItemId::TransmissionFile)]);
  in.engineFile =
      nameOr(in.specLoaded, settings.EngineFile, in.spec.text[indexOf(SpecItemId::EngineFile)]);
  in.shiftParamFile = nameOr(in.specLoaded, settings.ShiftParamFile,
                             in.spec.text[indexOf(SpecItemId::ShiftParamFile)]);
  in.urbanFile = nameOr(in.specLoaded, settings.UrbanScheduleFile,
                        in.spec.text[indexOf(SpecItemId::UrbanScheduleFile)]);
  in.highwayFile = nameOr(in.specLoaded, settings.HighwayScheduleFile,
                          in.spec.text[indexOf(SpecItemId::HighwayScheduleFile)]);

  if (const auto file = open(in, in.transmissionFile, "transmission file", in.specFile,
                             in.spec.where[indexOf(SpecItemId::TransmissionFile)], findings)) {
    in.transmission = checkTransmissionFile(*file, findings);
    in.transmissionLoaded = runReader(in.transmissionFile, findings, [&] {
      READTRANS(in.transmissionFile, in.run.gearbox, in.held);
    });
  }
  if (const auto file = open(in, in.engineFile, "engine file", in.specFile,
                             in.spec.where[indexOf(SpecItemId::EngineFile)], findings)) {
    in.engine = checkEngineFile(*file, findings);
    in.engineLoaded = runReader(in.engineFile, findings, [&] {
      READENGINE(in.engineFile, settings, in.run.engine, in.held);
    });
  }
  bool shiftParamsRead = false;
  if (const auto file = open(in, in.shiftParamFile, "shift parameter file", in.specFile,
                             in.spec.where[indexOf(SpecItemId::ShiftParamFile)], findings)) {
    in.shiftParams = checkShiftParamFile(*file, findings);
    shiftParamsRead = !hasErrorIn(findings, in.shiftParamFile);
  }
  deriveVehicle(in, shiftParamsRead, findings);
}

void loadEngineData(CheckedInputs& in, Findings& findings) {
  const RunSettings& settings = in.run.settings;
  in.fullLoadFile = nameOr(in.engineLoaded, settings.FullLoadCurveFile,
                           in.engine.text[indexOf(EngineItemId::FullLoadCurveFile)]);
  in.motoringFile = nameOr(in.engineLoaded, settings.MotoringCurveFile,
                           in.engine.text[indexOf(EngineItemId::MotoringCurveFile)]);
  in.fuelMapFile = nameOr(in.engineLoaded, settings.FuelMapFile,
                          in.engine.text[indexOf(EngineItemId::FuelMapFile)]);

  if (const auto file = open(in, in.fullLoadFile, "full-load torque curve file", in.engineFile,
                             in.engine.where[indexOf(EngineItemId::FullLoadCurveFile)], findings,
                             InputKind::TorqueCurve)) {
    in.fullLoadPoints = checkTorqueFile(*file, findings);
    in.fullLoadLoaded = runReader(in.fullLoadFile, findings,
                                  [&] { READTORQUE(in.fullLoadFile, in.run.fullLoad, in.held); });
  }
  if (const auto file = open(in, in.motoringFile, "motoring torque curve file", in.engineFile,
                             in.engine.where[indexOf(EngineItemId::MotoringCurveFile)], findings,
                             InputKind::TorqueCurve)) {
    in.motoringPoints = checkTorqueFile(*file, findings);
    in.motoringLoaded = runReader(in.motoringFile, findings,
                                  [&] { READTORQUE(in.motoringFile, in.run.motoring, in.held); });
  }
  if (const auto file =
          open(in, in.fuelMapFile, "fuel map file", in.engineFile,
               in.engine.where[indexOf(EngineItemId::FuelMapFile)], findings, InputKind::FuelMap)) {
    in.fuelMapPoints = checkFuelMapFile(*file, findings);
    in.fuelMapLoaded = runReader(in.fuelMapFile, findings,
                                 [&] { READFMAP(in.fuelMapFile, in.run.fuelMap, in.held); });
  }
  if (in.fuelMapLoaded && in.motoringLoaded) {
    in.gridBuilt = runReader(
        in.fuelMapFile, findings, [&] { FCGRID(in.run.grid, in.run.fuelMap, in.run.motoring); },
        "the map cannot be gridded (along each speed line the motoring torque and the measured "
        "torques must increase strictly): ");
  }
}

void loadSchedule(const std::string& name, const DriveCycle& cycle, Location namedAt,
                  CheckedInputs& in, ScheduleValues& values, std::vector<std::int32_t>& shift,
                  bool& loaded, Findings& findings) {
  const std::string what =
      std::string(cycle.Name == "URBAN" ? "urban" : "highway") + " gear schedule file";
  const auto file = open(in, name, what, in.specFile, namedAt, findings, InputKind::GearSchedule);
  if (!file) return;
  values = checkScheduleFile(*file, cycle.Seconds, std::string(cycle.Name), findings);
  shift.assign(static_cast<std::size_t>(cycle.Seconds) + 1, 0);
  loaded = runReader(name, findings, [&] { READSHIFT(name, cycle.Seconds, shift, in.held); });
}

}  // namespace

CheckedInputs loadInputs(const std::string& specName, const InputFiles& files, Findings& findings) {
  CheckedInputs in;
  in.held = files;
  in.specFile = specName;
  in.run.settings.InputName = specName;
  // The results file echoes the name as given on the command line.
  checkResultsText(specName, {}, "specification file name", specName, findings);
  loadSpecAndGearbox(in, findings);
  loadEngineData(in, findings);
  loadSchedule(in.urbanFile, urbanCycle(), in.spec.where[indexOf(SpecItemId::UrbanScheduleFile)],
               in, in.urbanSchedule, in.urbanShift, in.urbanLoaded, findings);
  loadSchedule(in.highwayFile, highwayCycle(),
               in.spec.where[indexOf(SpecItemId::HighwayScheduleFile)], in, in.highwaySchedule,
               in.highwayShift, in.highwayLoaded, findings);
  return in;
}

}  // namespace hdfe::check
