// hdfe-check SPECIFICATION_FILE [--json]: every problem of a vehicle's input
// files at once, with file, line and column.

#include <iostream>
#include <string>
#include <vector>

#include "check/check.h"
#include "run/top_level.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return hdfe::runGuarded(std::cout, std::cerr,
                          [&] { return hdfe::check::runCheck(args, std::cout, std::cerr); });
}
