// The specification file: twenty values (input/spec_items.h), one per read,
// then the idle stop defaults and the flat-road correction of the rolling
// resistance addend.

#include <array>
#include <cmath>
#include <string>

#include "base/failure.h"
#include "base/output.h"
#include "input/freeformat.h"
#include "input/reader_support.h"
#include "input/readers.h"
#include "input/spec_items.h"

namespace hdfe {
inline namespace input {
namespace {

// Where each value stood, for the checks after the read.
struct SpecPlaces {
  std::array<InputLocation, kSpecItemCount> item;
  const InputLocation& operator[](SpecItemId id) const { return item[indexOf(id)]; }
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
               formatShortest(v.FlatTireRadius), "is not above -1", at[SpecItemId::FlatTireRadius]);
  refuseUnless(g.FinalRatio > 0.0, name, "final ratio", formatShortest(g.FinalRatio),
               "is not above 0", at[SpecItemId::FinalRatio]);
  refuseUnless(v.TireRadius > 0.0, name, "tire radius", formatShortest(v.TireRadius),
               "is not above 0", at[SpecItemId::TireRadius]);
  refuseUnless(s.RollAddend >= 0.0, name, "rolling resistance addend", formatShortest(s.RollAddend),
               "is negative", at[SpecItemId::RollAddend]);
  refuseUnless(s.AirCoefficient >= 0.0, name, "air resistance coefficient",
               formatShortest(s.AirCoefficient), "is negative", at[SpecItemId::AirCoefficient]);
  refuseUnless(s.Kf1 > 0.0, name, "Kf1", formatShortest(s.Kf1), "is not above 0",
               at[SpecItemId::Kf1]);
  refuseUnless(s.Kf2 > 0.0, name, "Kf2", formatShortest(s.Kf2), "is not above 0",
               at[SpecItemId::Kf2]);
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
               "is negative", at[SpecItemId::IdleStopWait]);
  refuseUnless(s.StartIdleStopTime >= 0, name, "start idle stop time",
               std::to_string(s.StartIdleStopTime), "is negative",
               at[SpecItemId::StartIdleStopTime]);
  refuseUnless(s.EngineStartTiming >= 0, name, "engine start timing",
               std::to_string(s.EngineStartTiming), "is negative",
               at[SpecItemId::EngineStartTiming]);
}

}  // namespace

void READSPEC(std::istream& in, const std::string& name, RunSettings& settings,
              VehicleSpec& vehicle, GearboxSpec& gearbox, std::vector<InputNote>* notes) {
  ValueReader reader{
      .in = in, .name = name, .failure = " Failed to read spec_data file ", .notes = notes};
  SpecPlaces at;
  for (std::size_t k = 0; k < kSpecItemCount; ++k) {
    at.item[k] = readValue(reader, kSpecItems[k].field(settings, vehicle, gearbox));
  }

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
  READSPEC(*in, name, settings, vehicle, gearbox, notesOf(files));
}

}  // namespace input
}  // namespace hdfe
