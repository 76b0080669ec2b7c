#pragma once
// The evaluation threads of the study and the optimiser: a few threads that
// share one piece of work, each running the same function until it finds
// nothing left to take. A system out of threads (the per-user limit of
// processes, ulimit -u, or memory for their stacks) starts fewer than asked
// for; the work is then shared among those that did start.

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hdfe::study {

// One evaluation thread per processor, the tools' default.
unsigned defaultJobs();

class Workers {
 public:
  Workers() = default;
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  // Waits for every thread started.
  ~Workers() { join(); }

  // Starts up to `count` threads running `work`; stops at the first one the
  // system refuses and keeps its reason.
  void start(unsigned count, const std::function<void()>& work);
  void join() { threads_.clear(); }

  unsigned started() const { return static_cast<unsigned>(threads_.size()); }
  // Why fewer threads than asked for could be started, when so.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  std::vector<std::jthread> threads_;
  std::optional<std::string> failure_;
};

}  // namespace hdfe::study
