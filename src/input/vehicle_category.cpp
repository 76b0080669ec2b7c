// The vehicle category table and everything derived at load time: body data,
// test weight, running resistances, the floor engine speeds from the shift
// parameter file and the gear table.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "base/output.h"
#include "input/category_table.h"
#include "input/file_items.h"
#include "input/freeformat.h"
#include "input/reader_support.h"
#include "input/readers.h"

namespace hdfe {
inline namespace input {
namespace {

void upperCaseInPlace(std::string& code) {
  for (char& c : code) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

const CategoryRow& findCategory(const std::string& category) {
  const std::string code = trimTrailingBlanks(category);
  for (const CategoryRow& row : kCategories) {
    if (row.code == code) return row;
  }
  inputFailure(" Category Error : [ " + code + " ] is not defined.");
}

void copyBodyData(const CategoryRow& row, VehicleSpec& vehicle) {
  vehicle.Wcurb = row.Wcurb;
  vehicle.Wpayload = row.Wpayload;
  vehicle.Crew = row.Crew;
  vehicle.Height = row.Height;
  vehicle.Width = row.Width;
  vehicle.HighwayRatio = row.HighwayRatio;
  vehicle.LoadFactor = row.LoadFactor;
  vehicle.Inertia = row.Inertia;
}

// The body values set instead of the table's, each within what a vehicle
// can have.
void applyBodyOverride(const BodyOverride& body, VehicleSpec& vehicle) {
  const auto refuse = [](const char* key, const std::string& value, const char* why) {
    inputFailure(std::string(" Invalid load [ ") + key + " ]: " + value + " " + why);
  };
  if (body.Wcurb) {
    if (!(*body.Wcurb > 0.0 && *body.Wcurb <= 1.0e6))
      refuse("curb_weight", formatShortest(*body.Wcurb), "kg is not above 0 and up to 1000000");
    vehicle.Wcurb = *body.Wcurb;
  }
  if (body.Wpayload) {
    if (!(*body.Wpayload >= 0.0 && *body.Wpayload <= 1.0e6))
      refuse("payload", formatShortest(*body.Wpayload), "kg is not 0 to 1000000");
    vehicle.Wpayload = *body.Wpayload;
  }
  if (body.Crew) {
    if (*body.Crew < 0 || *body.Crew > 10000)
      refuse("riders", std::to_string(*body.Crew), "is not 0 to 10000");
    vehicle.Crew = *body.Crew;
  }
  if (body.LoadFactor) {
    if (!(*body.LoadFactor >= 0.0 && *body.LoadFactor <= 1.0))
      refuse("load_factor", formatShortest(*body.LoadFactor), "is not 0 to 1");
    vehicle.LoadFactor = *body.LoadFactor;
  }
}

// Weights (55 kg a person), tire circumference and running resistances.
void deriveBody(bool isTruck, const RunSettings& settings, VehicleSpec& vehicle) {
  vehicle.GVW = (vehicle.Wcurb + vehicle.Wpayload) + 55 * vehicle.Crew;
  vehicle.TireCircumference = 6.28 * vehicle.TireRadius;
  if (isTruck) {
    // Driver aboard plus the loaded share of the payload.
    vehicle.Wtest = (vehicle.Wcurb + 55) + vehicle.Wpayload * vehicle.LoadFactor;
  } else {
    // The loaded share of the riding capacity.
    vehicle.Wtest = vehicle.Wcurb + (55 * vehicle.Crew) * vehicle.LoadFactor;
  }
  // 6.7 and 0.00023 are carried at single precision.
  vehicle.MuRoll =
      (6.699999809265137 / vehicle.Wtest + 0.0002300000051036477 + settings.RollAddend) * 9.8;
  vehicle.MuAir = (settings.AirCoefficient * vehicle.Height) * vehicle.Width;
}

// The shift parameter file's messages always call it AMT_val.txt. A factor
// places a floor speed between Nidle and Nrate; a negative one would put it
// below idle.
ShiftParameters readShiftParameters(std::istream& in, const std::string& name,
                                    std::vector<InputNote>* notes) {
  ValueReader reader{
      .in = in, .name = name, .failure = " Failed to read [ AMT_val.txt] ", .notes = notes};
  ShiftParameters factors;
  std::array<InputLocation, kShiftParamItemCount> places;
  for (std::size_t k = 0; k < kShiftParamItems.size(); ++k) {
    places[k] = readValue(reader, &(factors.*kShiftParamItems[k].field));
  }
  for (std::size_t k = 0; k < kShiftParamItems.size(); ++k) {
    const double value = factors.*kShiftParamItems[k].field;
    if (value >= 0.0) continue;  // a NaN fails this too
    inputFailure(" Invalid shift parameter file [ " + name +
                     " ]: " + std::string(kShiftParamItems[k].what) + " " + formatShortest(value) +
                     " is negative",
                 places[k]);
  }
  return factors;
}

void deriveEngineSpeeds(const ShiftParameters& factors, EngineSpec& engine) {
  engine.Nes = factors.NesFactor * (engine.Nrate - engine.Nidle) + engine.Nidle;
  engine.Nec = factors.NecFactor * (engine.Nrate - engine.Nidle) + engine.Nidle;
}

// The gear count is the product of two counts of the transmission file; the
// gear table and every gear's data are allocated for it, so it stays within
// what a gearbox has.
std::int32_t countGears(const RunSettings& settings, const GearboxSpec& gearbox) {
  const std::int64_t gears =
      static_cast<std::int64_t>(gearbox.MainRatioCount) * gearbox.SubRatioCount;
  if (gears > kMaxGears) {
    const std::string name = trimTrailingBlanks(settings.TransmissionFile);
    inputFailure(" Invalid transmission file [ " + name + " ]: too many gears (" +
                     std::to_string(gearbox.MainRatioCount) + " x " +
                     std::to_string(gearbox.SubRatioCount) + "), more than " +
                     std::to_string(kMaxGears),
                 InputLocation{name, 0, 0, {}});
  }
  return static_cast<std::int32_t>(gears);
}

// Torque margin by main gear: the low gears get the most, the gear just above
// them less, the rest the least; heavy vehicles get less in the low gears.
double torqueMargin(std::int32_t k, std::int32_t lowGearCount, double GVW) {
  const bool light = GVW < 8000;
  if (k <= lowGearCount) return light ? 2.4 : 2.0;
  if (k == lowGearCount + 1) return 1.7;
  return light ? 1.6 : 1.3;
}

// Gears run main gear by main gear, and within one through the sub-steps in
// file order. A direct main gear (ratio exactly 1) runs at 0.98.
void buildGearTable(const VehicleSpec& vehicle, double gearMinSpeed, GearboxSpec& gearbox,
                    EngineSpec& engine) {
  const std::int32_t N1 = gearbox.MainRatioCount;
  const std::int32_t N2 = gearbox.SubRatioCount;
  for (std::int32_t k = 1; k <= N1; ++k) {
    for (std::int32_t j = 1; j <= N2; ++j) {
      const std::int32_t g = (k - 1) * N2 + j;
      GearEntry& gear = gearbox.Gears[g];
      gear.Ratio = gearbox.MainRatios[k] * gearbox.SubRatios[j];
      gear.DW = vehicle.Inertia * gearbox.FinalRatio * gearbox.FinalRatio * gear.Ratio *
                    gear.Ratio / (vehicle.TireRadius * vehicle.TireRadius) +
                0.05 * vehicle.Wcurb;
      gear.Efficiency = gearbox.MainRatios[k] == 1.0 ? 0.98 : 0.95;
      gear.TorqueMargin = torqueMargin(k, gearbox.LowGearCount, vehicle.GVW);
      engine.GearMinSpeed[g] = gearMinSpeed;
    }
  }
}

}  // namespace

void SETVEHICLE(std::istream& shiftParam, const std::string& name, RunSettings& settings,
                VehicleSpec& vehicle, EngineSpec& engine, GearboxSpec& gearbox,
                std::vector<InputNote>* notes, const BodyOverride* body) {
  upperCaseInPlace(settings.Category);
  const CategoryRow& row = findCategory(settings.Category);
  copyBodyData(row, vehicle);
  if (body != nullptr) applyBodyOverride(*body, vehicle);
  deriveBody(row.code.front() == 'T', settings, vehicle);

  const ShiftParameters factors = readShiftParameters(shiftParam, name, notes);
  deriveEngineSpeeds(factors, engine);

  gearbox.StartGearLimit = isTorqueConverter(gearbox) ? 1 : gearbox.SubRatioCount + 1;
  gearbox.GearCount = countGears(settings, gearbox);
  gearbox.FinalEfficiency = 0.95;
  const auto entries = static_cast<std::size_t>(gearbox.GearCount > 0 ? gearbox.GearCount : 0) + 1;
  gearbox.Gears.assign(entries, GearEntry{});
  engine.GearMinSpeed.assign(entries, 0.0);
  const double gearMinSpeed = factors.GearMinFactor * (engine.Nrate - engine.Nidle) + engine.Nidle;
  buildGearTable(vehicle, gearMinSpeed, gearbox, engine);
}

void SETVEHICLE(RunSettings& settings, VehicleSpec& vehicle, EngineSpec& engine,
                GearboxSpec& gearbox, const InputFiles& files) {
  // The category is checked before the shift parameter file is opened.
  upperCaseInPlace(settings.Category);
  findCategory(settings.Category);
  const std::string name = trimTrailingBlanks(settings.ShiftParamFile);
  const std::unique_ptr<std::istream> in = openInput(name, files, InputKind::Values);
  if (!in) {
    throw FatalStop(Channel::Err,
                    {" Cannot open data file [ AMT_val.txt] ", " Failed to read [ AMT_val.txt] "},
                    InputLocation{name, 0, 0, {}});
  }
  SETVEHICLE(*in, name, settings, vehicle, engine, gearbox, notesOf(files),
             files.body ? &*files.body : nullptr);
}

}  // namespace input
}  // namespace hdfe
