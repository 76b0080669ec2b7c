// hdfe.Vehicle: a vehicle loaded once, changed by study keys, evaluated,
// written out as a folder of files, and pickled whole (every file it reads
// travels with it, so a worker on another machine needs none of them).

#include <pybind11/stl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "base/shift_jis.h"
#include "input/file_names.h"
#include "input/freeformat.h"
#include "input/reader_support.h"
#include "python/bindings.h"
#include "python/evaluation.h"
#include "run/driver.h"
#include "schedule/gear_schedule.h"
#include "services/safe_output.h"
#include "study/keys.h"

namespace hdfe::python {
namespace {

namespace fs = std::filesystem;

// A key's value of the vehicle: the file that holds it, read as the
// vehicle's files give it.
study::Value valueOf(const Vehicle& vehicle, const study::StudyKey& key) {
  for (const auto& [changed, value] : vehicle.changes) {
    if (changed == &key) return value;
  }
  const study::BaseFiles& base = *vehicle.base;
  if (key.file == study::KeyFile::Specification) {
    return base.spec[static_cast<std::size_t>(key.slot)];
  }
  // The scale factors are no file's values: the base holds them (1, and the
  // map's own idle fuel).
  if (key.file == study::KeyFile::Curves) return base.curves[static_cast<std::size_t>(key.slot)];
  // A load the vehicle keeps is its category's.
  if (key.file == study::KeyFile::Body) {
    study::FileValues spec = base.spec;
    spec[static_cast<std::size_t>(keyNamed("category").slot)] =
        valueOf(vehicle, keyNamed("category"));
    if (const auto load = study::categoryLoad(spec, key.name)) return *load;
    throw py::value_error("the " + std::string(key.name) +
                          " of this vehicle has no value: its "
                          "category is not in the table");
  }
  const InputFiles files = vehicle.files();
  const study::Value& named = valueOf(
      vehicle, keyNamed(key.file == study::KeyFile::Engine ? "engine_file" : "transmission_file"));
  const std::string name = trimTrailingBlanks(std::get<std::string>(named));
  const std::unique_ptr<std::istream> in = openInput(name, files, InputKind::Values);
  study::FileValues values;
  if (in == nullptr || !study::readFileValues(key.file, *in, values)) {
    throw py::value_error(messageToUtf8("the " + std::string(key.name) +
                                        " of this vehicle cannot be read: " +
                                        resolvedPath(name, vehicle.folder()) + " does not read"));
  }
  return values[static_cast<std::size_t>(key.slot)];
}

// Texts decoded from Shift_JIS, as the files hold them.
py::object pythonValue(const study::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return readable(*text);
  return std::visit([](const auto& v) -> py::object { return py::cast(v); }, value);
}

Vehicle loadVehicleFiles(const std::string& specPath) {
  // The specification by its absolute path, the names inside its files in
  // its folder, as the tools other than hdfe read them.
  const std::string specName = fs::absolute(specPath).lexically_normal().string();
  const InputFiles source = filesBeside(specName);
  Vehicle vehicle;
  std::optional<FatalStop> refused;
  {
    py::gil_scoped_release unlocked;
    try {
      // Loaded first for the readers' own refusals, with their places.
      LoadedVehicle checked;
      checked.settings.InputName = specName;
      loadVehicle(checked, source);
      vehicle.base = std::make_shared<const study::BaseFiles>(study::readBaseFiles(specName));
    } catch (const FatalStop& stop) {
      refused = stop;
    }
  }
  if (refused) {
    const CheckedFiles checked{specName, source};
    raiseInputError(*refused, source.folder, {}, &checked);
  }
  return vehicle;
}

Vehicle varied(const Vehicle& vehicle, const py::dict& changes) {
  Vehicle result = vehicle;
  for (const auto& [name, value] : changes) {
    const study::StudyKey& key = keyNamed(py::cast<std::string>(name));
    const std::string text = valueText(key, value);
    study::Value parsed;
    if (const std::string problem = study::parseValue(key, text, parsed); !problem.empty()) {
      throw py::value_error(messageToUtf8(std::string(key.name) + ": " + problem));
    }
    const auto same = [&](const auto& change) { return change.first == &key; };
    std::erase_if(result.changes, same);
    std::erase_if(result.changeTexts, [&](const auto& change) { return change.first == key.name; });
    result.changes.emplace_back(&key, std::move(parsed));
    result.changeTexts.emplace_back(std::string(key.name), text);
  }
  return result;
}

// The keys that name the other files, in the file that holds each name.
constexpr std::string_view kNameKeys[] = {
    "engine_file",          "transmission_file", "urban_schedule", "highway_schedule",
    "shift_parameter_file", "fuel_map_file",     "full_load_file", "motoring_file"};

// The kind of file a name key names, for the bounds of its read.
InputKind kindNamedBy(std::string_view keyName) {
  if (keyName == "urban_schedule" || keyName == "highway_schedule") return InputKind::GearSchedule;
  if (keyName == "fuel_map_file") return InputKind::FuelMap;
  if (keyName == "full_load_file" || keyName == "motoring_file") return InputKind::TorqueCurve;
  return InputKind::Values;
}

struct FolderName {
  std::string plain;  // the name in the written folder
  InputKind kind;
};

// A file name of the written folder for each file the vehicle names: its
// own name without folders, made unique where two files share one.
// The tools keep the names of the form .hdfe-* in every folder they write
// into for their own lock and scratch files, which they remove behind the
// run's back: a vehicle file of such a name is written under the name with
// an underscore in front, which the written files then give.
std::string clearOfTheTools(std::string plain) {
  std::string lower = plain;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.rfind(".hdfe-", 0) == 0 ? "_" + plain : plain;
}

std::map<std::string, FolderName> folderNames(const Vehicle& vehicle, const std::string& specName) {
  std::map<std::string, FolderName> names;
  std::set<std::string> taken{specName};
  for (const std::string_view keyName : kNameKeys) {
    const std::string name =
        trimTrailingBlanks(std::get<std::string>(valueOf(vehicle, keyNamed(std::string(keyName)))));
    if (names.contains(name)) continue;
    const fs::path path(clearOfTheTools(fs::path(name).filename().string()));
    std::string plain = path.string();
    for (int k = 2; taken.contains(plain); ++k) {
      plain = path.stem().string() + "_" + std::to_string(k) + path.extension().string();
    }
    taken.insert(plain);
    names.emplace(name, FolderName{plain, kindNamedBy(keyName)});
  }
  return names;
}

std::string textOf(const std::string& name, const InputFiles& files, const std::string& folder,
                   InputKind kind = InputKind::Values) {
  const std::unique_ptr<std::istream> in = openInput(name, files, kind);
  if (in == nullptr) {
    throw FatalStop(Channel::Err, {"cannot read " + resolvedPath(name, folder)},
                    InputLocation{name, 0, 0, {}});
  }
  std::ostringstream text;
  text << in->rdbuf();
  return text.str();
}

std::string scheduleText(const DriveCycle& cycle, const LoadedVehicle& loaded) {
  std::ostringstream text;
  writeGearSchedule(text, cycle, makeGearSchedule(cycle, loaded));
  return text.str();
}

std::mutex& writingInTurn() {
  static std::mutex mutex;
  return mutex;
}

// Writes every file the vehicle reads into `folder`, under plain names, the
// changed files as the readers read them and, when the schedules are made,
// both made schedules: hdfe run in that folder evaluates this very vehicle.
void writeFolder(const Vehicle& vehicle, const std::string& target, const py::object& schedules) {
  refuseLoads(vehicle, LoadsDropped::Folder);
  const study::ScheduleSource source = scheduleSource(vehicle, schedules);
  const std::string specName =
      clearOfTheTools(fs::path(vehicle.base->specName).filename().string());
  const std::map<std::string, FolderName> names = folderNames(vehicle, specName);
  py::dict renamed;
  for (const std::string_view keyName : kNameKeys) {
    const std::string name =
        trimTrailingBlanks(std::get<std::string>(valueOf(vehicle, keyNamed(std::string(keyName)))));
    if (names.at(name).plain != name) renamed[py::str(std::string(keyName))] = names.at(name).plain;
  }
  const Vehicle written = varied(vehicle, renamed);
  std::optional<FatalStop> refused;
  {
    py::gil_scoped_release unlocked;
    try {
      const InputFiles original = vehicle.files();
      const InputFiles relocated = written.files();
      LoadedVehicle loaded;
      loaded.settings.InputName = vehicle.base->specName;
      loadVehicle(loaded, relocated);
      std::map<std::string, std::string> texts;
      texts[specName] = textOf(vehicle.base->specName, relocated, vehicle.folder());
      for (const auto& [name, written] : names) {
        texts[written.plain] = textOf(name, original, vehicle.folder(), written.kind);
      }
      // The engine file names the curves and the map: its renamed text.
      const std::string engine =
          trimTrailingBlanks(std::get<std::string>(valueOf(written, keyNamed("engine_file"))));
      texts[engine] = textOf(engine, relocated, vehicle.folder());
      if (source == study::ScheduleSource::Made) {
        const auto scheduleName = [&](const char* key) {
          return names
              .at(trimTrailingBlanks(std::get<std::string>(valueOf(vehicle, keyNamed(key)))))
              .plain;
        };
        texts[scheduleName("urban_schedule")] = scheduleText(urbanCycle(), loaded);
        texts[scheduleName("highway_schedule")] = scheduleText(highwayCycle(), loaded);
      }
      std::vector<OutputFile> outputs;
      for (const auto& [plain, text] : texts) {
        outputs.push_back(
            {(fs::path(target) / plain).string(), [&text](std::ostream& out) { out << text; }});
      }
      // Never over a file the vehicle is read from.
      std::vector<NamedInput> inputs{
          {"specification file", resolvedPath(vehicle.base->specName, vehicle.folder())}};
      for (const auto& entry : names) {
        inputs.push_back({"input file", resolvedPath(entry.first, vehicle.folder())});
      }
      const std::lock_guard turn(writingInTurn());
      std::error_code error;
      fs::create_directories(target, error);
      if (!fs::is_directory(target)) {
        throw FatalStop(Channel::Err, {"cannot make the folder " + target +
                                       (error ? ": " + error.message() : std::string())});
      }
      checkOutputs(outputs, inputs, "vehicle file");
      writeAllOrNothing(outputs, "vehicle file");
    } catch (const FatalStop& stop) {
      refused = stop;
    }
  }
  if (refused) raiseInputError(*refused, vehicle.folder());
}

const char* scheduleName(const std::optional<study::ScheduleSource>& source) {
  if (!source) return nullptr;
  return *source == study::ScheduleSource::Made ? "auto" : "files";
}

// What a pickled vehicle carries: the base's names and every text it read,
// as bytes, its changes and its own schedule choice.
py::tuple stateOf(const Vehicle& vehicle) {
  py::dict texts;
  for (const auto& [name, text] : vehicle.base->held.texts)
    texts[py::bytes(name)] = py::bytes(text);
  py::list changes;
  for (const auto& [key, text] : vehicle.changeTexts) {
    changes.append(py::make_tuple(key, py::bytes(text)));
  }
  const char* schedules = scheduleName(vehicle.schedules);
  return py::make_tuple(py::bytes(vehicle.base->specName), py::bytes(vehicle.folder()), texts,
                        changes, schedules ? py::object(py::str(schedules)) : py::none());
}

Vehicle fromState(const py::tuple& state) {
  if (state.size() != 5) throw py::value_error("not the state of an hdfe.Vehicle");
  InputFiles source;
  source.folder = state[1].cast<std::string>();
  for (const auto& [name, text] : state[2].cast<py::dict>()) {
    source.texts.emplace(name.cast<std::string>(), text.cast<std::string>());
  }
  Vehicle vehicle;
  try {
    vehicle.base = std::make_shared<const study::BaseFiles>(
        study::readBaseFiles(state[0].cast<std::string>(), &source));
  } catch (const FatalStop& stop) {
    raiseInputError(stop, source.folder);
  }
  py::dict changes;
  for (const auto& change : state[3].cast<py::list>()) {
    const auto pair = change.cast<py::tuple>();
    changes[pair[0]] = py::bytes(pair[1].cast<std::string>());
  }
  Vehicle result = varied(vehicle, changes);
  if (!state[4].is_none()) {
    result.schedules = state[4].cast<std::string>() == "auto" ? study::ScheduleSource::Made
                                                              : study::ScheduleSource::Files;
  }
  return result;
}

std::string integerText(const py::handle& value) {
  return py::str(py::int_(py::reinterpret_borrow<py::object>(value))).cast<std::string>();
}

}  // namespace

void refuseLoads(const Vehicle& vehicle, LoadsDropped where) {
  for (const auto& change : vehicle.changes) {
    if (change.first->file != study::KeyFile::Body) continue;
    const std::string name(change.first->name);
    throw py::value_error(
        name + " sets a load instead of the category's, and no file holds a load: " +
        (where == LoadsDropped::Study
             ? "a study or a search starts from the vehicle's files; vary " + name +
                   " in the study instead (vary={'" + name + "': [...]})"
             : "the written folder would evaluate at the category's loads; write the vehicle "
               "without " +
                   name));
  }
}

const study::StudyKey& keyNamed(const std::string& name) {
  if (const study::StudyKey* key = study::findKey(name)) return *key;
  throw py::value_error("'" + name + "' is not a study key (hdfe.keys() lists them)");
}

std::string valueText(const study::StudyKey& key, const py::handle& value) {
  // Texts are written into the files as they hold them: Shift_JIS.
  if (py::isinstance<py::str>(value)) {
    try {
      return value.attr("encode")("cp932").cast<std::string>();
    } catch (const py::error_already_set&) {
      throw py::value_error(std::string(key.name) + ": " + py::repr(value).cast<std::string>() +
                            " cannot be written in Shift_JIS, as the input files hold texts");
    }
  }
  // Bytes are the text as a file holds it.
  if (py::isinstance<py::bytes>(value)) return value.cast<std::string>();
  const std::string name(key.name);
  if (py::isinstance<py::bool_>(value)) {
    throw py::type_error(name + ": a number or a text, not True or False");
  }
  switch (key.kind) {
    case ValueKind::Text:
      throw py::type_error(name + ": a text (str), not " +
                           py::str(py::type::of(value).attr("__name__")).cast<std::string>());
    case ValueKind::Integer:
      if (PyIndex_Check(value.ptr())) return integerText(value);
      throw py::type_error(name + ": a whole number (int), not " +
                           py::str(py::repr(value)).cast<std::string>());
    case ValueKind::Real:
      if (PyIndex_Check(value.ptr())) return integerText(value);
      if (PyFloat_Check(value.ptr()) || py::hasattr(value, "__float__")) {
        // The shortest text that reads back as the same double.
        return py::repr(py::float_(py::reinterpret_borrow<py::object>(value))).cast<std::string>();
      }
      throw py::type_error(name + ": a number, not " +
                           py::str(py::repr(value)).cast<std::string>());
    case ValueKind::RealList: {
      if (!py::isinstance<py::sequence>(value) && !py::hasattr(value, "__iter__")) {
        throw py::type_error(name + ": a list of numbers or a blank-separated text");
      }
      static const study::StudyKey element{.name = "",
                                           .file = study::KeyFile::Transmission,
                                           .slot = 0,
                                           .kind = ValueKind::Real,
                                           .drivetrain = false,
                                           .meaning = ""};
      std::string text;
      for (const py::handle item : py::iter(value)) {
        if (!text.empty()) text += ' ';
        text += valueText(element, item);
      }
      return text;
    }
  }
  return {};
}

void bindVehicle(py::module_& m) {
  py::class_<Vehicle>(m, "Vehicle")
      .def_static("load", &loadVehicleFiles, py::arg("spec_file"))
      .def("vary", &varied, py::arg("changes"))
      .def("value",
           [](const Vehicle& vehicle, const std::string& key) {
             return pythonValue(valueOf(vehicle, keyNamed(key)));
           })
      .def("changes",
           [](const Vehicle& vehicle) {
             py::list changes;
             for (const auto& [key, text] : vehicle.changeTexts) {
               changes.append(py::make_tuple(key, readable(text)));
             }
             return changes;
           })
      .def_property_readonly(
          "spec_file",
          [](const Vehicle& vehicle) {
            return py::bytes(resolvedPath(vehicle.base->specName, vehicle.folder()));
          })
      .def_property_readonly("schedules",
                             [](const Vehicle& vehicle) -> py::object {
                               const char* name = scheduleName(vehicle.schedules);
                               return name ? py::object(py::str(name)) : py::none();
                             })
      .def("evaluate", &evaluateVehicle, py::arg("schedules") = py::none(),
           py::arg("cycles") = std::vector<std::string>{},
           py::arg("co2_factor") = kDieselCo2GramsPerLitre)
      .def("write", &writeFolder, py::arg("folder"), py::arg("schedules") = py::none())
      .def("state", &stateOf);
  m.def("vehicle_from_state", &fromState, py::arg("state"));
}

}  // namespace hdfe::python
