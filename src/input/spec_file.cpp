// The specification file: twenty values, one per read, then the idle stop
// defaults and the flat-road correction of the rolling resistance addend.

#include <cmath>
#include <string>

#include "base/failure.h"
#include "base/output.h"
#include "input/freeformat.h"
#include "input/reader_support.h"
#include "input/readers.h"

namespace hdfe {
namespace {

// Where the values that are checked after the read stood.
struct SpecPlaces {
  InputLocation FinalRatio, TireRadius, FlatTireRadius, RollAddend, AirCoefficient, IdleStopWait,
      StartIdleStopTime, EngineStartTiming, Kf1, Kf2;
};

// A value no vehicle can have, refused with where it stood. Every check is
// written so that a NaN fails it.
void refuseUnless(bool sound, const std::string& name, const char* what, const std::string& value,
                  const char* condition, const InputLocation& where) {
  if (sound) return;
  inputFailure(" Invalid spec-file [ " + name + " ]: " + what + " " + value + " " + condition,
               where);
}

void refuseImpossibleValues(const std::string& name, const RunSettings& s, const VehicleSpec& v,
                            const GearboxSpec& g, const SpecPlaces& at) {
  // The square root of the flat-road correction needs FlatTireRadius + 1 > 0.
  refuseUnless(v.FlatTireRadius > -1.0, name, "flat-road tire radius",
               formatShortest(v.FlatTireRadius), "is not above -1", at.FlatTireRadius);
  refuseUnless(g.FinalRatio > 0.0, name, "final ratio", formatShortest(g.FinalRatio),
               "is not above 0", at.FinalRatio);
  refuseUnless(v.TireRadius > 0.0, name, "tire radius", formatShortest(v.TireRadius),
               "is not above 0", at.TireRadius);
  refuseUnless(s.RollAddend >= 0.0, name, "rolling resistance addend", formatShortest(s.RollAddend),
               "is negative", at.RollAddend);
  refuseUnless(s.AirCoefficient >= 0.0, name, "air resistance coefficient",
               formatShortest(s.AirCoefficient), "is negative", at.AirCoefficient);
  refuseUnless(s.Kf1 > 0.0, name, "Kf1", formatShortest(s.Kf1), "is not above 0", at.Kf1);
  refuseUnless(s.Kf2 > 0.0, name, "Kf2", formatShortest(s.Kf2), "is not above 0", at.Kf2);
}

// An idle stop that is not fitted never stops the engine: 999 s is longer
// than any standstill of the cycle.
void applyIdleStopDefaults(RunSettings& settings) {
  if (settings.IdleStop == 0) settings.IdleStopWait = 999;
  if (settings.StartIdleStop == 0) settings.StartIdleStopTime = 999;
}

// Times in effect (an idle stop not fitted has its own) cannot be negative.
void refuseNegativeTimes(const std::string& name, const RunSettings& s, const SpecPlaces& at) {
  refuseUnless(s.IdleStopWait >= 0, name, "idle stop wait", std::to_string(s.IdleStopWait),
               "is negative", at.IdleStopWait);
  refuseUnless(s.StartIdleStopTime >= 0, name, "start idle stop time",
               std::to_string(s.StartIdleStopTime), "is negative", at.StartIdleStopTime);
  refuseUnless(s.EngineStartTiming >= 0, name, "engine start timing",
               std::to_string(s.EngineStartTiming), "is negative", at.EngineStartTiming);
}

}  // namespace

void READSPEC(std::istream& in, const std::string& name, RunSettings& settings,
              VehicleSpec& vehicle, GearboxSpec& gearbox) {
  ValueReader reader{in, name, " Failed to read spec_data file ", 0};
  const auto read = [&](FreeItem item) { return readValue(reader, item); };
  SpecPlaces at;
  read(&settings.VehicleName);
  read(&settings.Category);
  read(&settings.EngineFile);
  read(&settings.TransmissionFile);
  at.FinalRatio = read(&gearbox.FinalRatio);
  at.TireRadius = read(&vehicle.TireRadius);
  at.FlatTireRadius = read(&vehicle.FlatTireRadius);
  read(&settings.TraceOutput);
  at.RollAddend = read(&settings.RollAddend);
  at.AirCoefficient = read(&settings.AirCoefficient);
  read(&settings.IdleStop);
  at.IdleStopWait = read(&settings.IdleStopWait);
  read(&settings.StartIdleStop);
  at.StartIdleStopTime = read(&settings.StartIdleStopTime);
  at.EngineStartTiming = read(&settings.EngineStartTiming);
  at.Kf1 = read(&settings.Kf1);
  at.Kf2 = read(&settings.Kf2);
  read(&settings.UrbanScheduleFile);
  read(&settings.HighwayScheduleFile);
  read(&settings.ShiftParamFile);

  refuseImpossibleValues(name, settings, vehicle, gearbox, at);
  applyIdleStopDefaults(settings);
  refuseNegativeTimes(name, settings, at);
  // The rolling resistance addend is given for a representative tire radius.
  settings.RollAddend = settings.RollAddend * std::sqrt(1.0 / (vehicle.FlatTireRadius + 1.0));
}

void READSPEC(const std::string& inputName, RunSettings& settings, VehicleSpec& vehicle,
              GearboxSpec& gearbox, const InputFiles& files) {
  const std::string name = trimTrailingBlanks(inputName);
  const std::unique_ptr<std::istream> in =
      openInput(name, files, InputKind::Values, NamedIn::CommandLine);
  if (!in)
    inputFailure(formatFree({" Cannot open spec-file : ", name}), InputLocation{name, 0, 0, {}});
  READSPEC(*in, name, settings, vehicle, gearbox);
}

}  // namespace hdfe
