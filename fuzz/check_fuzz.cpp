// The input check of one vehicle (hdfe-check), in process: the lexical scan
// of every file, the diagnoses of likely mistakes (decimal commas, foreign
// separators, a specification line too few or too many, names cut at a
// slash, stale gear schedules) and both cycles.
//
// Input layout: as the whole-run harness, the vehicle's nine input files one
// after the other, each followed by a line "----8<----": spec.txt,
// transmission.txt, engine.txt, shift_param.txt, fullload.txt, motoring.txt,
// fuelmap.txt, urban_shift.txt, highway_shift.txt. A file left out is
// missing. The process works in an empty private folder.
//
// Checks: no crash, sanitizer report or exception other than the readers'
// FatalStop; every finding names a file and says something.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "check/check.h"
#include "fuzz_support.h"

namespace {

using hdfe::fuzz::finding;

constexpr std::string_view kSeparator = "----8<----\n";
constexpr std::array<std::string_view, 9> kFileNames = {
    "spec.txt",     "transmission.txt", "engine.txt",      "shift_param.txt",  "fullload.txt",
    "motoring.txt", "fuelmap.txt",      "urban_shift.txt", "highway_shift.txt"};

// Names that reach devices or the system's own files could block or read
// without end; they say nothing about the check.
bool namesOutsideTheVehicle(std::string_view input) {
  for (const std::string_view risky : {"/dev", "/proc", "/sys", ".."}) {
    if (input.find(risky) != std::string_view::npos) return true;
  }
  return false;
}

hdfe::InputFiles vehicleFiles(std::string_view input) {
  hdfe::InputFiles files;
  std::size_t start = 0;
  for (const std::string_view name : kFileNames) {
    if (start > input.size()) break;
    std::size_t end = input.find(kSeparator, start);
    while (end != std::string_view::npos && end > 0 && input[end - 1] != '\n') {
      end = input.find(kSeparator, end + 1);
    }
    if (end == std::string_view::npos) end = input.size();
    files.texts.emplace(std::string(name), std::string(input.substr(start, end - start)));
    start = end + kSeparator.size();
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const hdfe::fuzz::ScratchFolder folder("check");
  static const bool inside = (std::filesystem::current_path(folder.path()), true);
  (void)inside;

  const std::string_view input = hdfe::fuzz::bytesOf(data, size);
  if (namesOutsideTheVehicle(input)) return 0;
  const hdfe::InputFiles files = vehicleFiles(input);
  hdfe::check::Findings findings;
  if (!hdfe::fuzz::acceptedBy(
          "checkVehicle", [&] { findings = hdfe::check::checkVehicle("spec.txt", files); },
          false)) {
    return 0;
  }
  for (const hdfe::check::Finding& f : findings) {
    if (f.file.empty() && f.code != "cannot-open") finding("a finding without a file: " + f.code);
    if (f.message.empty() || f.code.empty()) finding("a finding that says nothing: " + f.file);
  }
  return 0;
}
