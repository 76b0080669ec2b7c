// The transmission file: low gear count, main ratios, auxiliary ratios and
// kind, one value per read (input/file_items.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/output.h"
#include "input/file_items.h"
#include "input/freeformat.h"
#include "input/reader_support.h"
#include "input/readers.h"

namespace hdfe {
inline namespace input {
namespace {

std::int32_t readCount(ValueReader& reader, std::string_view what) {
  std::int32_t count = 0;
  const InputLocation where = readValue(reader, &count);
  // A negative count would leave the gear table unfilled while the gear count,
  // the product of the two counts, could still come out positive; a negative
  // number of low gears gives no gear the low gears' torque margin, which no
  // gearbox has.
  if (count < 0) {
    inputFailure(" Invalid transmission file [ " + reader.name + " ]: negative " +
                     std::string(what) + " (" + std::to_string(count) + ")",
                 where);
  }
  return count;
}

// Ratios 1..count, one per read. The sequence grows with each value read, so
// a count far beyond the file's lines ends at the end of the file rather than
// in one huge allocation. A ratio must be above 0: the engine speed and
// torque of a gear are divided and multiplied by it.
std::vector<double> readRatios(ValueReader& reader, std::int32_t count, std::string_view what) {
  std::vector<double> ratios(1, 0.0);
  std::vector<InputLocation> places(1);
  for (std::int32_t k = 1; k <= count; ++k) {
    double ratio = 0.0;
    places.push_back(readValue(reader, &ratio));
    ratios.push_back(ratio);
  }
  for (std::int32_t k = 1; k <= count; ++k) {
    if (ratios[k] > 0.0) continue;
    inputFailure(" Invalid transmission file [ " + reader.name + " ]: " + std::string(what) + " " +
                     std::to_string(k) + " " + formatShortest(ratios[k]) + " is not above 0",
                 places[k]);
  }
  return ratios;
}

}  // namespace

void READTRANS(std::istream& in, const std::string& name, GearboxSpec& gearbox,
               std::vector<InputNote>* notes) {
  ValueReader reader{.in = in,
                     .name = name,
                     .failure = " Failed to read transmission file [ " + name + " ]",
                     .notes = notes};
  for (const TransmissionItem& item : kTransmissionItems) {
    std::int32_t& whole = gearbox.*item.whole;
    if (!item.count) {
      readValue(reader, &whole);
    } else if (item.list == nullptr) {
      whole = readCount(reader, item.what);
    } else {
      whole = readCount(reader, item.countWhat);
      gearbox.*item.list = readRatios(reader, whole, item.what);
    }
  }
}

void READTRANS(const std::string& transmissionFile, GearboxSpec& gearbox, const InputFiles& files) {
  const std::string name = trimTrailingBlanks(transmissionFile);
  const std::unique_ptr<std::istream> in = openInput(name, files, InputKind::Values);
  if (!in)
    inputFailure(" Cannot open transmission file [ " + name + " ]", InputLocation{name, 0, 0, {}});
  READTRANS(*in, name, gearbox, notesOf(files));
}

}  // namespace input
}  // namespace hdfe
