/*
 * Starts the evaluation threads one at a time and keeps the system's reason when one is refused;
 * the threads already started go on running.
 */
#include "study/workers.h"

#include <algorithm>
#include <system_error>

namespace hdfe::study {

// hardware_concurrency may return 0 when the count is unknown, so the default is never below one
// job.
unsigned defaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

void Workers::start(unsigned count, const std::function<void()>& work) {
  for (unsigned k = 0; k < count; ++k) {
    try {
      threads_.emplace_back(work);
    } catch (const std::system_error& failure) {
      // The first refusal ends the loop, so started() tells how many threads are actually sharing
      // the work.
      failure_ = failure.code().message();
      return;
    }
  }
}

}  // namespace hdfe::study
