#include "study/results_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "input/failure.h"
#include "report/output.h"
#include "report/reports.h"

namespace hdfe::study {
namespace {

[[noreturn]] void cannotWrite(const std::filesystem::path& file, int error) {
  throw FatalStop(Channel::Err, {"cannot write " + file.string() + ": " + std::strerror(error)});
}

// The content goes to a scratch file beside the target and replaces it only
// once complete.
void writeWhole(const std::filesystem::path& target, const std::string& content) {
  std::filesystem::path scratch = target;
  scratch += ".partial-" + std::to_string(::getpid());
  {
    std::ofstream file(scratch, std::ios::binary | std::ios::trunc);
    if (!file) cannotWrite(target, errno);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    file.close();
    if (!file) {
      const int error = errno;
      std::remove(scratch.c_str());
      cannotWrite(target, error);
    }
  }
  if (std::rename(scratch.c_str(), target.c_str()) != 0) {
    const int error = errno;
    std::remove(scratch.c_str());
    cannotWrite(target, error);
  }
}

}  // namespace

void writeVariantResults(const Evaluation& run, const std::filesystem::path& folder,
                         const std::string& name) {
  std::ostringstream info;
  writeFree(info, {kVersionText});
  const std::string dateTime = localDateTime();
  writeFree(info, {std::string_view(dateTime)});
  std::ostringstream results;
  WRITERESULT(results, run.settings, run.vehicle, run.gearbox, run.urbanFigures, run.midTownFigures,
              run.highwayFigures);
  if (run.settings.TraceOutput == 1) {
    WRITETRACE(results, run.urban, run.urbanTrace, run.urban.Name);
    WRITETRACE(results, run.highway, run.highwayTrace, run.highway.Name);
  }
  writeWhole(folder / (name + "_info.txt"), info.str());
  writeWhole(folder / name, results.str());
}

}  // namespace hdfe::study
