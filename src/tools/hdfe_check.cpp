// hdfe-check SPECIFICATION_FILE [--json]: every problem of a vehicle's input
// files at once, with file, line and column.

#include <iostream>
#include <string>
#include <vector>

#include "check/check.h"
#include "run/output_files.h"
#include "run/top_level.h"

int main(int argc, char** argv) {
  // A file-size limit on the output is then a write failure to report.
  hdfe::installOutputSignalHandling();
  hdfe::StandardStreams streams;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = hdfe::runGuarded(
      std::cout, std::cerr, [&] { return hdfe::check::runCheck(args, std::cout, std::cerr); });
  return streams.finish(status, "hdfe-check");
}
