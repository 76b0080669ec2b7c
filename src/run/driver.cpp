#include "run/driver.h"

#include <cstdio>
#include <ctime>
#include <sstream>

#include "base/failure.h"
#include "eval/evaluate.h"
#include "input/freeformat.h"
#include "input/records.h"
#include "report/reports.h"
#include "run/messages.h"
#include "run/typed_name.h"
#include "services/platform.h"
#include "services/safe_output.h"
#include "services/top_level.h"

namespace hdfe {
inline namespace run {

namespace {

constexpr std::string_view kInputPrompt = " TYPE FILENAME FOR INPUT : ";
constexpr std::string_view kOutputPrompt = " TYPE FILENAME FOR OUTPUT : ";
constexpr std::string_view kConsoleName = "console";

void printUsage(std::ostream& out) {
  writeFixed(out, "Usage: hdfe [SPECIFICATION_FILE [OUTPUT_NAME]]");
  writeFixed(out, "");
  writeFixed(out, "Evaluates the fuel economy of a heavy-duty truck or bus over the URBAN");
  writeFixed(out, "(JE05 with idle stop) and HIGHWAY cycles and writes OUTPUT_NAME (the");
  writeFixed(out, "results file) and OUTPUT_NAME_info.txt. Names not given on the command");
  writeFixed(out, "line are asked for on the console.");
  writeFixed(out, "");
  writeFixed(out, "  --help     print this text");
  writeFixed(out, "  --version  print the version");
  writeFixed(out, "");
  writeFixed(out, "Exit status: 0 when the run completes, 1 when it stops on a failure.");
  writeFixed(out, "When a run stops or the figures look wrong: hdfe-check SPECIFICATION_FILE");
}

// A name must fit its 1024-character text field. A longer one is refused:
// cut, it would name a different file.
void checkFieldLength(const std::string& name) {
  if (name.size() > kTextFieldLength) {
    throw FatalStop(Channel::Err, {" Name longer than " + std::to_string(kTextFieldLength) +
                                   " characters (" + std::to_string(name.size()) + "): " + name});
  }
}

// A command-line argument as a 1024-character text field.
std::string argumentName(const std::vector<std::string>& args, std::size_t index) {
  if (index >= args.size()) return {};
  std::string name = trimTrailingBlanks(args[index]);
  checkFieldLength(name);
  return name;
}

// Asks for a name until the console gives a non-blank one; a null value or a
// slash leaves it blank and brings the prompt again.
void askWhileBlank(std::string& name, std::string_view prompt, Console& console) {
  while (name.empty()) {
    writeNoAdvance(console.out, prompt);
    console.out.flush();  // the read below is not tied to the console's output
    TypedName typed(console.in);
    readFreeUnguarded(typed.in(), kConsoleName, {WholeText{&name}});
    // A slash cuts the name silently; the prompt stays as it is, standard
    // error says what became of the name.
    if (const std::string note = slashNote(typed.typed()); !note.empty()) {
      console.err << note << "\r\n";
    }
    checkFieldLength(name);
  }
}

// The info file and the results file, both written or neither; never over a
// file the run reads.
void writeOutputs(const LoadedVehicle& v, const Evaluation& e) {
  const RunSettings& settings = v.settings;
  const std::string info = infoText();
  const std::vector<OutputFile> outputs = {
      {settings.OutputName + "_info.txt", [&](std::ostream& file) { file << info; }},
      {settings.OutputName, [&](std::ostream& file) { writeResultsFile(file, v, e); }}};
  std::vector<NamedInput> inputs = vehicleInputs(settings);
  inputs.push_back({"URBAN gear schedule file", settings.UrbanScheduleFile});
  inputs.push_back({"HIGHWAY gear schedule file", settings.HighwayScheduleFile});
  checkOutputs(outputs, inputs, "output file");
  writeAllOrNothing(outputs, "output file");
}

int evaluateAndWrite(const std::vector<std::string>& args, Console& console) {
  LoadedVehicle v;
  RunSettings& settings = v.settings;
  settings.InputName = argumentName(args, 0);
  settings.OutputName = argumentName(args, 1);
  askWhileBlank(settings.InputName, kInputPrompt, console);
  askWhileBlank(settings.OutputName, kOutputPrompt, console);

  // The value files' numbers that a comma cut are noted as they are read.
  std::vector<InputNote> notes;
  InputFiles files;
  files.notes = &notes;
  const Evaluation e = evaluateVehicle(v, console, files);

  writeFree(console.out, {});
  writeFixed(console.out, " OUTPUT FILE : " + settings.OutputName);
  // The console carries the run's warnings: a run whose console output was
  // lost (a full disk, a file-size limit) writes no results either.
  if (streamWriteFailure(console.out)) {
    throw FatalStop(Channel::Err, {" Output files not written: the console output was lost."});
  }
  writeOutputs(v, e);
  writeFree(console.out, {" complete."});
  return 0;
}

}  // namespace

Evaluation evaluateVehicle(LoadedVehicle& v, Console& console, const InputFiles& files) {
  loadVehicle(v, files);
  // The run takes such a number as the free-format read gives it; standard
  // error says what became of it.
  if (const std::vector<InputNote>* notes = notesOf(files)) {
    for (const InputNote& note : *notes) console.err << commaNote(note) << "\r\n";
  }
  const RunSettings& settings = v.settings;
  PRINTSPEC(console.out, v.vehicle, v.engine, v.gearbox, settings.VehicleName, settings.Category);

  EvaluateOptions options;
  options.files = &files;
  options.counts = false;
  Evaluation e = evaluate(v, options);
  renderEvaluation(e, v, console);
  return e;
}

std::string infoText() {
  std::ostringstream info;
  writeFree(info, {kVersionText});
  const std::string dateTime = localDateTime();
  writeFree(info, {std::string_view(dateTime)});
  return info.str();
}

std::string localDateTime() {
  static constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm local = localTime(std::time(nullptr));
  char text[96];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %4d", kWeekdays[local.tm_wday % 7],
                kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, local.tm_year + 1900);
  return text;
}

int runHdfe(const std::vector<std::string>& args, Console& console) {
  if (!args.empty() && args[0] == "--help") {
    printUsage(console.out);
    return 0;
  }
  if (!args.empty() && args[0] == "--version") {
    writeFixed(console.out, std::string("hdfe ") + kVersionText);
    return 0;
  }
  return runGuarded(console.out, console.err, [&] { return evaluateAndWrite(args, console); });
}

}  // namespace run
}  // namespace hdfe
