// The functions the what-if page calls in the evaluation compiled to
// WebAssembly (built only into that module, never into a native library).
// The page hands over the carried files one by one, opens the vehicle once,
// then asks for one variant at a time; every answer is a JSON text owned
// here until the next call.

#include <emscripten/emscripten.h>

#include <optional>
#include <string>

#include "base/failure.h"
#include "eval/evaluate.h"
#include "whatif/session.h"

namespace {

hdfe::whatif::CarriedVehicle carried;
std::optional<hdfe::study::BaseFiles> base;
std::string answer;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void hdfe_carry_file(const char* name, const char* bytes, int size) {
  carried.texts.insert_or_assign(name, std::string(bytes, static_cast<std::size_t>(size)));
}

// An empty text once the vehicle is open, else why it cannot be.
EMSCRIPTEN_KEEPALIVE const char* hdfe_open(const char* specName) {
  carried.specName = specName;
  answer.clear();
  try {
    base = hdfe::whatif::openVehicle(carried);
  } catch (const hdfe::FatalStop& stop) {
    answer = hdfe::describeFailure(stop);
  }
  return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* hdfe_vehicle() {
  answer = hdfe::whatif::vehicleJson(*base);
  return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* hdfe_evaluate(const char* changes) {
  answer = hdfe::whatif::evaluateChangesJson(*base, changes);
  return answer.c_str();
}
}
