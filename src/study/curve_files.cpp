#include "study/curve_files.h"

#include <cmath>
#include <cstddef>

#include "base/fields.h"

namespace hdfe::study {
namespace {

// Numbers as the shortest text that reads back as the same double: the
// readers round decimal text to the nearest double, so the value survives.
void appendNumber(std::string& text, double value) { text += formatShortest(value); }

}  // namespace

// The readers sort by speed (and a fuel map within a speed by torque) with an
// insertion sort that exchanges only strictly greater neighbours: points
// written in the order it left them come back in that order.
std::string renderTorqueCurve(const TorqueCurve& curve) {
  std::string text = "speed torque\nrpm N m, rendered by the study\n";
  for (std::size_t k = 1; k <= static_cast<std::size_t>(curve.Count); ++k) {
    appendNumber(text, curve.Speed[k]);
    text += ' ';
    appendNumber(text, curve.Torque[k]);
    text += '\n';
  }
  return text;
}

std::string renderFuelMap(const FuelMap& map) {
  std::string text = "fuel\nmap\n0 0 ";
  appendNumber(text, map.IdleFuel);
  text += '\n';
  for (std::size_t k = 1; k <= static_cast<std::size_t>(map.Count); ++k) {
    appendNumber(text, map.Speed[k]);
    text += ' ';
    appendNumber(text, map.Torque[k]);
    text += ' ';
    appendNumber(text, map.Fuel[k]);
    text += '\n';
  }
  return text;
}

bool readsBackAsRendered(const FuelMap& map) {
  if (!std::isfinite(map.IdleFuel) || !(map.IdleFuel >= 0.0)) return false;
  for (std::size_t k = 1; k <= static_cast<std::size_t>(map.Count); ++k) {
    if (!std::isfinite(map.Speed[k]) || !std::isfinite(map.Torque[k]) ||
        !std::isfinite(map.Fuel[k]) || !(map.Fuel[k] >= 0.0)) {
      return false;
    }
  }
  return true;
}

void scaleTorques(TorqueCurve& curve, double scale) {
  for (std::size_t k = 1; k <= static_cast<std::size_t>(curve.Count); ++k) {
    curve.Torque[k] = curve.Torque[k] * scale;
  }
}

void scaleFuelRates(FuelMap& map, double scale) {
  map.IdleFuel = map.IdleFuel * scale;
  for (std::size_t k = 1; k <= static_cast<std::size_t>(map.Count); ++k) {
    map.Fuel[k] = map.Fuel[k] * scale;
  }
}

}  // namespace hdfe::study
