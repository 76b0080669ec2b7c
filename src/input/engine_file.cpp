// The engine file: the fuel map and torque curve file names and the idle,
// rated and overrun limit speeds, one value per read (input/file_items.h).

#include <array>
#include <string>

#include "base/failure.h"
#include "base/output.h"
#include "input/file_items.h"
#include "input/freeformat.h"
#include "input/reader_support.h"
#include "input/readers.h"

namespace hdfe {
inline namespace input {

void READENGINE(std::istream& in, const std::string& name, RunSettings& settings,
                EngineSpec& engine, std::vector<InputNote>* notes) {
  ValueReader reader{.in = in,
                     .name = name,
                     .failure = " Failed to read engine file [ " + name + " ]",
                     .notes = notes};
  std::array<InputLocation, kEngineItemCount> at;
  for (std::size_t k = 0; k < kEngineItems.size(); ++k) {
    at[k] = readValue(reader, kEngineItems[k].field(settings, engine));
  }
  const InputLocation& idleAt = at[indexOf(EngineItemId::Nidle)];
  const InputLocation& rateAt = at[indexOf(EngineItemId::Nrate)];
  const InputLocation& overrunAt = at[indexOf(EngineItemId::Nex)];

  // Normalised engine speeds and the derived floor speeds divide by or scale
  // with Nrate - Nidle. The checks are written so that a NaN fails them.
  const std::string prefix = " Invalid engine file [ " + name + " ]: ";
  if (!(engine.Nrate > engine.Nidle)) {
    inputFailure(prefix + "rated speed " + formatShortest(engine.Nrate) +
                     " is not above idle speed " + formatShortest(engine.Nidle),
                 rateAt);
  }
  if (!(engine.Nidle > 0.0)) {
    inputFailure(prefix + "idle speed " + formatShortest(engine.Nidle) + " is not above 0", idleAt);
  }
  if (!(engine.Nex > engine.Nidle)) {
    inputFailure(prefix + "overrun limit speed " + formatShortest(engine.Nex) +
                     " is not above idle speed " + formatShortest(engine.Nidle),
                 overrunAt);
  }
}

void READENGINE(const std::string& engineFile, RunSettings& settings, EngineSpec& engine,
                const InputFiles& files) {
  const std::string name = trimTrailingBlanks(engineFile);
  const std::unique_ptr<std::istream> in = openInput(name, files, InputKind::Values);
  if (!in) inputFailure(" Cannot open engine file [ " + name + " ]", InputLocation{name, 0, 0, {}});
  READENGINE(*in, name, settings, engine, notesOf(files));
}

}  // namespace input
}  // namespace hdfe
