/*
 * Decodes the run settings' vehicle name and category from Shift_JIS into UTF-8 text.
 */
#include "input/vehicle_texts.h"

#include "base/shift_jis.h"

namespace hdfe {
inline namespace input {

VehicleTexts vehicleTexts(const RunSettings& settings) {
  return {shiftJisToUtf8(settings.VehicleName), shiftJisToUtf8(settings.Category)};
}

}  // namespace input
}  // namespace hdfe
