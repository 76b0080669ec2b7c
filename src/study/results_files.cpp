#include "study/results_files.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "base/failure.h"
#include "base/output.h"
#include "report/reports.h"
#include "run/driver.h"
#include "services/output_files.h"
#include "services/safe_output.h"

namespace hdfe::study {
namespace {

// The table of scratch files that a signal removes is one per process and
// not made for several writers at once: variants write their files in turn.
std::mutex& writingInTurn() {
  static std::mutex mutex;
  return mutex;
}

// A file name as Windows tells names apart: ASCII letters in one case,
// trailing dots and blanks dropped.
std::string comparable(std::string name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// The comparable last part of `name` when it is a file in `folder`.
std::optional<std::string> nameInFolder(const std::string& name, const FileIdentity& folder) {
  const std::optional<OutputPlace> place = outputPlace(name);
  if (!place || !(place->folder == folder)) return std::nullopt;
  return comparable(std::filesystem::path(resolvedOutputName(name)).filename().string());
}

}  // namespace

void checkResultsFolder(const StudyPlan& plan, const std::filesystem::path& folder,
                        const std::string& tableName, const std::vector<NamedInput>& inputs) {
  // A folder that cannot take a new file fails here, not in every row.
  const std::optional<std::string> probe = createScratchFile((folder / "probe").string());
  if (!probe) {
    inputFailure("cannot write into the results folder " + folder.string() + ": " +
                 std::strerror(errno));
  }
  removeScratchFile(*probe);
  const std::optional<FileIdentity> folderIdentity = fileIdentity((folder / ".").string());
  if (!folderIdentity) inputFailure("cannot find the results folder " + folder.string());

  // Every file in the folder that the study writes or reads, by its
  // comparable name: what it is and its name as written.
  struct Taken {
    std::string what;
    std::string name;
  };
  std::unordered_map<std::string, Taken> taken;
  const auto addFile = [&](const std::string& name, const std::string& what) {
    if (std::optional<std::string> key = nameInFolder(name, *folderIdentity)) {
      taken.emplace(*key, Taken{what, std::filesystem::path(name).filename().string()});
    }
  };
  if (!tableName.empty()) addFile(tableName, "the study table " + tableName);
  for (const NamedInput& input : inputs) {
    if (!input.name.empty()) addFile(input.name, "the " + input.role + " " + input.name);
  }
  for (std::size_t index = 0; index < plan.size(); ++index) {
    const std::string variant = plan.variant(index).name;
    for (const std::string& file : {variant, variant + "_info.txt"}) {
      const auto [place, added] =
          taken.emplace(comparable(file), Taken{"the results of variant " + variant, file});
      if (added) continue;
      inputFailure("the results of variant " + variant + " would be written to " +
                   (folder / file).string() + ", over " + place->second.what +
                   (place->second.name == file ? ""
                                               : " (Windows does not tell " + place->second.name +
                                                     " and " + file + " apart)"));
    }
  }
}

void writeVariantResults(const LoadedVehicle& v, const Evaluation& e,
                         const std::filesystem::path& folder, const std::string& name) {
  // Both contents are made before the turn to write, on the variant's thread.
  const std::string resultsText = hdfe::resultsText(v, e);
  const std::string infoText = hdfe::infoText();
  const std::vector<OutputFile> outputs{
      {(folder / (name + "_info.txt")).string(), [&](std::ostream& out) { out << infoText; }},
      {(folder / name).string(), [&](std::ostream& out) { out << resultsText; }}};
  const std::lock_guard turn(writingInTurn());
  std::vector<NamedInput> inputs = vehicleInputs(v.settings);
  inputs.push_back({"URBAN gear schedule file", v.settings.UrbanScheduleFile});
  inputs.push_back({"HIGHWAY gear schedule file", v.settings.HighwayScheduleFile});
  checkOutputs(outputs, inputs, "output file");
  writeAllOrNothing(outputs, "output file");
}

}  // namespace hdfe::study
