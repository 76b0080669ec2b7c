#include <iostream>
#include <string>
#include <vector>

#include "run/driver.h"
#include "run/output_files.h"
#include "run/platform.h"

int main(int argc, char** argv) {
  hdfe::useBinaryConsole();
  std::ios::sync_with_stdio(false);
  hdfe::installOutputSignalHandling();
  std::vector<std::string> args(argv + 1, argv + argc);
  hdfe::Console console{std::cin, std::cout, std::cerr};
  const int status = hdfe::runHdfe(args, console);
  std::cout.flush();
  std::cerr.flush();
  return status;
}
