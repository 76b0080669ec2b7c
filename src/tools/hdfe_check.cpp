// hdfe-check SPECIFICATION_FILE [--json]: every problem of a vehicle's input
// files at once, with file, line and column.

#include <iostream>
#include <string>
#include <vector>

#include "check/check.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return hdfe::check::runCheck(args, std::cout, std::cerr);
  } catch (const std::exception& failure) {
    std::cerr << "hdfe-check: " << failure.what() << '\n';
    return 1;
  }
}
