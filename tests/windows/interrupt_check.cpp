// Run under Wine by scripts/test-windows.sh, in a terminal: checks that Ctrl-C
// removes the scratch file of an unfinished output even while the writer
// still holds it open, and ends the process.
//
//   interrupt-check pending   Ctrl-C while scratch.tmp is pending: the file
//                             must be gone and "not interrupted" never printed
//   interrupt-check cleared   Ctrl-C after the name was cleared: the file stays
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "run/platform.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  {
    std::ofstream file("scratch.tmp", std::ios::binary | std::ios::trunc);
    file << "half an output";
    file.flush();
    hdfe::removeOnInterrupt("scratch.tmp");
    if (mode == "cleared") hdfe::removeOnInterrupt({});
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
      std::printf("no console to interrupt (error %lu)\n", GetLastError());
      return 2;
    }
    Sleep(300);  // the writer goes on for a while before it closes the file
  }
  Sleep(3000);
  std::printf("not interrupted\n");
  return 3;
}
