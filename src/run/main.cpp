/*
 * Sets up the console streams and the output signal handling, then runs hdfe on the arguments
 * after the program name and returns the status settled by finishing standard output.
 */
#include <iostream>
#include <string>
#include <vector>

#include "base/output.h"
#include "run/driver.h"
#include "services/output_files.h"
#include "services/platform.h"
#include "services/top_level.h"

int main(int argc, char** argv) {
  hdfe::useBinaryConsole();
  std::ios::sync_with_stdio(false);
  hdfe::StandardStreams streams;
  hdfe::installOutputSignalHandling();
  std::vector<std::string> args(argv + 1, argv + argc);
  hdfe::Console console{std::cin, std::cout, std::cerr};
  const int status = hdfe::runHdfe(args, console);
  // The lambda writes the standard-error line that gives the reason standard output could not be
  // written.
  return streams.finish(status, [](std::ostream& err, const std::string& reason) {
    hdfe::writeFixed(err, " Cannot write standard output: " + reason);
  });
}
