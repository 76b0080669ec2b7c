#pragma once
// The one top-level handler of every executable: whatever ends the work
// early is printed and becomes exit status 1, never an abort.

#include <functional>
#include <ostream>

namespace hdfe {

// Runs `work` and returns its exit status. A FatalStop prints its lines on
// `out` or `err` as its channel says; any other exception prints one line on
// `err`; both return 1.
int runGuarded(std::ostream& out, std::ostream& err, const std::function<int()>& work);

}  // namespace hdfe
