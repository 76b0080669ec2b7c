/*
 * Builds the best design's folder as texts in memory, checks that it evaluates to the same
 * figures, and only then writes it. makeBestFolder loads the variant and uses one FolderNames to
 * give every file the vehicle names a distinct name in the folder. It rewrites the specification
 * and engine files so their file keys hold those names, copies the data files unchanged and makes
 * both gear schedules anew. It then reads those texts as hdfe in the folder would, evaluates them
 * and stops unless the figures match `expected` bit for bit; the results files are added after
 * that check. writeBestFolder then writes every file or none.
 */
#include "optimize/best_folder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <variant>

#include "base/failure.h"
#include "input/file_names.h"
#include "input/freeformat.h"
#include "input/reader_support.h"
#include "report/reports.h"
#include "run/driver.h"
#include "schedule/gear_schedule.h"
#include "services/output_files.h"
#include "services/safe_output.h"
#include "sim/cycles.h"
#include "study/columns.h"
#include "study/results_files.h"

namespace hdfe::optimize {
namespace {

namespace fs = std::filesystem;
using study::KeyFile;
using study::Value;

// The results file of the folder, as `hdfe SPEC results` names it.
constexpr const char* kResultsName = "results";

// Trailing blanks are dropped first, then the prefix folderOf reports is cut off, so only what
// follows the folder remains.
std::string lastPart(const std::string& name) {
  const std::string trimmed = trimTrailingBlanks(name);
  return trimmed.substr(folderOf(trimmed).size());
}

// Opens the file through openInput with trailing blanks dropped and reads all of its bytes into
// one string; a file that does not open stops the run with a message naming it.
std::string textOf(const std::string& name, const InputFiles& files, InputKind kind,
                   NamedIn namedIn = NamedIn::InputFile) {
  const std::unique_ptr<std::istream> in =
      openInput(trimTrailingBlanks(name), files, kind, namedIn);
  if (!in) inputFailure("cannot read " + name + " for the best folder");
  return std::string(std::istreambuf_iterator<char>(*in), {});
}

// The file names of the folder: each file under the last part of its name,
// a second file of the same last part under a numbered one.
// Names the tools keep for their own files (the lock file, the scratch
// files) are never taken, nor those of the other outputs in the folder.
class FolderNames {
 public:
  // The specification's name and every avoided name are claimed before any file is placed, so no
  // placed file can land on them.
  FolderNames(std::string specName, const std::vector<std::string>& avoid) {
    taken_.insert(comparable(specName));
    for (const std::string& name : avoid) taken_.insert(comparable(name));
  }
  // The name in the folder of the file the vehicle names `name`.
  std::string place(const std::string& name) {
    // Keyed by the trimmed name, so the same vehicle name always gets the same folder name;
    // makeBestFolder depends on this because it calls place twice for each file, once to set the
    // key and once to name the file.
    const std::string original = trimTrailingBlanks(name);
    if (const auto found = placed_.find(original); found != placed_.end()) return found->second;
    std::string wanted = lastPart(original);
    // Tries the last part first, then stem_2.ext, stem_3.ext and so on, until the name is neither
    // reserved nor already taken. For example, two files ending in curve.csv become curve.csv and
    // curve_2.csv. A reserved name is rejected before insert runs, so it is never recorded, while
    // insert claims a free name as a side effect.
    for (int k = 2;
         !reservedNameReason(wanted).empty() || !taken_.insert(comparable(wanted)).second; ++k) {
      const fs::path part(lastPart(original));
      wanted = part.stem().string() + "_" + std::to_string(k) + part.extension().string();
    }
    placed_.emplace(original, wanted);
    return wanted;
  }

 private:
  // Names as Windows tells them apart.
  static std::string comparable(std::string name) {
    // Only ASCII A to Z is folded to lower case, so Engine.TXT and engine.txt count as one name;
    // all other bytes, Shift_JIS ones included, stay as they are.
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
  }
  // Every name claimed so far, in comparable form.
  std::set<std::string> taken_;
  // Trimmed vehicle name to its folder name.
  std::map<std::string, std::string> placed_;
};

// The values of one file of the design, by slot.
study::FileValues valuesOf(const study::BaseFiles& base, KeyFile file,
                           const study::Assignment& changes) {
  // Picks the study keys that belong to `file`, then asks valuesUsed for their values with the
  // design's changes applied; any value that does not read stops the whole folder.
  std::vector<const study::StudyKey*> keys;
  for (const study::StudyKey& key : study::studyKeys()) {
    if (key.file == file) keys.push_back(&key);
  }
  study::FileValues values;
  for (const auto& value : study::valuesUsed(base, keys, changes)) {
    if (!value) inputFailure("the best design's files do not read");
    values.push_back(*value);
  }
  return values;
}

void setText(study::FileValues& values, std::string_view key, const std::string& text) {
  // findKey's result is used without a check, so `key` must be a name it knows; every caller
  // passes one of the file keys.
  values[static_cast<std::size_t>(study::findKey(key)->slot)] = text;
}

// Compares each result column's raw bytes with memcmp instead of ==, so equality is bit for bit:
// 0.0 and -0.0 differ, and two NaNs with identical bits are equal. The completeness flags must
// match as well.
bool sameFigures(const study::VariantResult& a, const study::VariantResult& b) {
  for (const study::ResultColumn& column : study::resultColumns()) {
    const double x = column.value(a);
    const double y = column.value(b);
    if (std::memcmp(&x, &y, sizeof x) != 0) return false;
  }
  return a.complete == b.complete;
}

// The keys whose values name the files the folder holds.
constexpr std::string_view kFileKeys[] = {
    "engine_file",          "transmission_file", "urban_schedule", "highway_schedule",
    "shift_parameter_file", "fuel_map_file",     "full_load_file", "motoring_file"};

}  // namespace

// Starts with the specification's last part and the two results names. It then adds the last part
// of each text value the base gives a file key, and of each text value a dimension on a file key
// offers. Values that are not text are skipped, and repeated names are kept.
std::vector<std::string> knownFolderNames(const study::BaseFiles& base, const DesignSpace& space) {
  std::vector<std::string> names{lastPart(base.specName), kResultsName,
                                 std::string(kResultsName) + "_info.txt"};
  const auto add = [&](const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) names.push_back(lastPart(*text));
  };
  std::vector<const study::StudyKey*> keys;
  for (const std::string_view key : kFileKeys) keys.push_back(study::findKey(key));
  for (const auto& used : study::valuesUsed(base, keys, {})) {
    if (used) add(*used);
  }
  for (const Dimension& dimension : space.dimensions) {
    // Only dimensions on file keys, such as a --choose over transmission files, can bring in
    // further file names.
    if (std::find(keys.begin(), keys.end(), dimension.key) == keys.end()) continue;
    for (const Value& value : dimension.values) add(value);
  }
  return names;
}

// Adds the two gear schedule files to what vehicleInputs lists, so writeBestFolder also refuses to
// write over them.
std::vector<NamedInput> baseInputs(const std::string& specName) {
  LoadedVehicle vehicle;
  vehicle.settings.InputName = specName;
  const InputFiles files = filesBeside(specName);
  loadVehicle(vehicle, files);
  std::vector<NamedInput> inputs = vehicleInputs(vehicle.settings, files);
  inputs.push_back(
      {"URBAN gear schedule file", inputPath(vehicle.settings.UrbanScheduleFile, files)});
  inputs.push_back(
      {"HIGHWAY gear schedule file", inputPath(vehicle.settings.HighwayScheduleFile, files)});
  return inputs;
}

BestFolder makeBestFolder(const study::BaseFiles& base, const study::Assignment& changes,
                          const study::VariantResult& expected, const std::string& folder,
                          const std::vector<std::string>& avoid) {
  // The variant's texts, with the changes applied, are loaded as the base specification would be,
  // so `s` holds the file names this design actually uses.
  const InputFiles files = study::variantFiles(base, changes);
  LoadedVehicle vehicle;
  vehicle.settings.InputName = base.specName;
  loadVehicle(vehicle, files);
  const RunSettings& s = vehicle.settings;

  BestFolder best;
  best.specName = lastPart(base.specName);
  best.resultsName = kResultsName;
  FolderNames names(best.specName, avoid);
  // The results names are claimed before any vehicle file is placed, so no vehicle file can take
  // them.
  names.place(kResultsName);
  names.place(std::string(kResultsName) + "_info.txt");
  // Every name inside the files becomes the file's name in the folder.
  study::FileValues spec = valuesOf(base, KeyFile::Specification, changes);
  // Each call fixes that file's folder name; the place calls that name best.files get the same
  // name back from placed_.
  setText(spec, "engine_file", names.place(s.EngineFile));
  setText(spec, "transmission_file", names.place(s.TransmissionFile));
  setText(spec, "urban_schedule", names.place(s.UrbanScheduleFile));
  setText(spec, "highway_schedule", names.place(s.HighwayScheduleFile));
  setText(spec, "shift_parameter_file", names.place(s.ShiftParamFile));
  study::FileValues engine;
  {
    // The engine file is parsed into its values so that its three data file keys can be renamed;
    // its other values are rendered as read.
    std::istringstream text(textOf(s.EngineFile, files, InputKind::Values));
    if (!study::readFileValues(KeyFile::Engine, text, engine))
      inputFailure("the engine file does not read");
  }
  setText(engine, "fuel_map_file", names.place(s.FuelMapFile));
  setText(engine, "full_load_file", names.place(s.FullLoadCurveFile));
  setText(engine, "motoring_file", names.place(s.MotoringCurveFile));

  const DriveCycle urban = urbanCycle();
  const DriveCycle highway = highwayCycle();
  std::ostringstream urbanSchedule, highwaySchedule;
  // The schedules are made from the loaded vehicle for both cycles and stored under the names the
  // specification now gives them.
  writeGearSchedule(urbanSchedule, urban, makeGearSchedule(urban, vehicle));
  writeGearSchedule(highwaySchedule, highway, makeGearSchedule(highway, vehicle));

  // The specification comes first, as BestFolder promises. The transmission, shift parameter and
  // curve files are copied as text, unchanged.
  best.files = {
      {best.specName, study::renderFile(KeyFile::Specification, spec)},
      {names.place(s.EngineFile), study::renderFile(KeyFile::Engine, engine)},
      {names.place(s.TransmissionFile), textOf(s.TransmissionFile, files, InputKind::Values)},
      {names.place(s.ShiftParamFile), textOf(s.ShiftParamFile, files, InputKind::Values)},
      {names.place(s.FuelMapFile), textOf(s.FuelMapFile, files, InputKind::FuelMap)},
      {names.place(s.FullLoadCurveFile),
       textOf(s.FullLoadCurveFile, files, InputKind::TorqueCurve)},
      {names.place(s.MotoringCurveFile),
       textOf(s.MotoringCurveFile, files, InputKind::TorqueCurve)},
      {names.place(s.UrbanScheduleFile), urbanSchedule.str()},
      {names.place(s.HighwayScheduleFile), highwaySchedule.str()},
  };
  // One file may serve twice (both curves in one file): written once.
  std::set<std::string> written;
  // insert fails for a name already seen, so erase_if drops every later entry with that name and
  // keeps the first.
  std::erase_if(best.files,
                [&](const FolderFile& file) { return !written.insert(file.name).second; });

  // The folder as hdfe run in it reads it: these texts, by these names.
  InputFiles inFolder = filesBeside((fs::path(folder) / best.specName).string());
  // The texts sit under their folder names, so the evaluation reads these texts, not the base's
  // files, with names resolved beside the specification in `folder`.
  for (const FolderFile& file : best.files) inFolder.texts[file.name] = file.text;
  LoadedVehicle inFolderVehicle;
  Evaluation evaluation;
  // Reads the schedules from the files just made, as hdfe in the folder would; `evaluation` keeps
  // what resultsText needs afterwards.
  best.result = study::evaluateVariant(inFolderVehicle, best.specName, inFolder,
                                       study::ScheduleSource::Files, nullptr, &evaluation);
  // The CO2 figures follow the factor the search was given (--co2-factor),
  // which no file of the folder holds.
  best.result.co2Factor = expected.co2Factor;
  // When the evaluation did not complete, the message quotes its own reason; otherwise it just
  // says the figures differ.
  if (!sameFigures(best.result, expected)) {
    inputFailure("the best design's folder does not evaluate to the figures found for it (" +
                 (best.result.complete ? std::string("other figures") : best.result.message) +
                 "); nothing is written");
  }
  // The results files are added only after the check, so they describe a folder that has been
  // verified; they were not among the texts evaluated.
  best.files.push_back({best.resultsName, resultsText(inFolderVehicle, evaluation)});
  best.files.push_back({best.resultsName + "_info.txt", infoText()});
  return best;
}

void writeBestFolder(const BestFolder& best, const std::string& folder,
                     const std::vector<NamedInput>& inputs) {
  // The error from create_directories is used only in the message. The real test is whether the
  // folder exists afterwards, so a folder that already exists passes.
  std::error_code error;
  fs::create_directories(folder, error);
  if (!fs::is_directory(folder)) {
    inputFailure("cannot make the best folder " + folder + (error ? ": " + error.message() : ""));
  }
  std::vector<OutputFile> outputs;
  for (const FolderFile& file : best.files) {
    // Each writer captures the FolderFile by reference, so `best` must outlive the writing, which
    // it does within this call.
    outputs.push_back({(fs::path(folder) / file.name).string(),
                       [&file](std::ostream& out) { out << file.text; }});
  }
  // The base vehicle's own files are never written over.
  checkOutputs(outputs, inputs, "best folder file");
  // Runs after checkOutputs, so a clash with an input stops the run before any file is written.
  writeAllOrNothing(outputs, "best folder file");
}

}  // namespace hdfe::optimize
