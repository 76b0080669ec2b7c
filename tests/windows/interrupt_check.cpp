// Run under Wine by scripts/test-windows.sh, in a terminal: checks that Ctrl-C
// removes the scratch file of an unfinished output even while the writer
// still holds it open, and ends the process.
//
//   interrupt-check pending   Ctrl-C while the scratch file of "result" is
//                             being written: no file may be left and "not
//                             interrupted" never printed
//   interrupt-check replaced  Ctrl-C after the scratch file replaced "result":
//                             "result" stays
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "services/output_files.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  hdfe::installOutputSignalHandling();
  const std::optional<std::string> scratch = hdfe::createScratchFile("result");
  if (!scratch) {
    std::printf("no scratch file\n");
    return 2;
  }
  {
    std::ofstream file(*scratch, std::ios::binary | std::ios::trunc);
    file << "an output";
    file.flush();
    if (mode == "replaced") {
      file.close();
      if (!hdfe::replaceByScratch(*scratch, "result")) {
        std::printf("not replaced\n");
        return 2;
      }
    }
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
