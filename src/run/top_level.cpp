#include "run/top_level.h"

#include <exception>
#include <string>

#include "base/failure.h"
#include "base/output.h"

namespace hdfe {

int runGuarded(std::ostream& out, std::ostream& err, const std::function<int()>& work) {
  try {
    return work();
  } catch (const FatalStop& stop) {
    std::ostream& stream = stop.channel == Channel::Err ? err : out;
    for (const std::string& line : stop.lines) writeFixed(stream, line);
  } catch (const std::exception& failure) {
    // Not a condition of the evaluation itself (out of memory, for example):
    // still a failed run, reported as such.
    writeFixed(err, std::string(" Run stopped: ") + failure.what());
  } catch (...) {
    writeFixed(err, " Run stopped: unknown failure");
  }
  out.flush();
  err.flush();
  return 1;
}

}  // namespace hdfe
