/*
 * Builds one report for several vehicles at once. Vehicles come first from the command line and
 * then from an optional line-up CSV, and category targets come from an optional targets CSV. Each
 * vehicle is checked, loaded and analysed in turn, and the keyed values that differ between
 * vehicles are collected. The page, and the JSON if asked for, is rendered into memory and written
 * only at the end. Every rejection goes through refuse and throws FatalStop, so an input problem
 * found anywhere before the write leaves no file behind.
 */
#include "tools/report_lineup.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

#include "analysis/lineup.h"
#include "base/failure.h"
#include "base/fields.h"
#include "base/numbers.h"
#include "base/shift_jis.h"
#include "check/check.h"
#include "input/category_table.h"
#include "input/file_names.h"
#include "input/reader_support.h"
#include "input/vehicle_texts.h"
#include "services/output_files.h"
#include "services/safe_output.h"
#include "sim/limits.h"
#include "study/csv.h"
#include "study/vehicle_values.h"

namespace hdfe::tools::report_command {
namespace {

namespace fs = std::filesystem;

// Every refusal in this file ends here; since writing happens only at the end of runLineup, the
// thrown stop always precedes any output.
[[noreturn]] void refuse(const std::string& message) {
  // File names and fields as given: Shift_JIS or UTF-8, decoded for the
  // UTF-8 console, control bytes escaped.
  throw FatalStop(Channel::Err, {messageToUtf8(message) + "; no file written"});
}

[[noreturn]] void refuseAt(const study::CsvField& field, const std::string& file,
                           const std::string& what) {
  // Points at the offending field as file:line:column, so an editor can jump to it.
  refuse(file + ":" + std::to_string(field.line) + ":" + std::to_string(field.column) + ": " +
         what);
}

// A CSV table read whole within the bounds of a variants table: its header
// by column name, and its rows.
struct Table {
  // The first record is the header; data rows start at index 1.
  std::vector<study::CsvRecord> records;
  // Maps each header text to its position in the header, so a row's field is found by name.
  std::map<std::string, std::size_t> columns;
};

// Only names in required or optional may appear in the header, each once; every required name must
// be present, and every row must have the header's field count.
Table readTable(const std::string& file, const std::vector<std::string>& required,
                const std::vector<std::string>& optional) {
  const std::unique_ptr<std::istream> in =
      openInput(file, InputFiles{}, InputKind::Variants, NamedIn::CommandLine);
  if (!in) refuse(file + ": cannot be read (missing, unreadable or not a file)");
  Table table;
  table.records = study::readCsv(*in, file);
  // An empty file yields no records at all, so it is refused here before the header is read.
  if (table.records.empty()) refuse(file + ":1:1: no header line: the file is empty");
  for (const study::CsvField& f : table.records.front()) {
    const bool known = std::find(required.begin(), required.end(), f.text) != required.end() ||
                       std::find(optional.begin(), optional.end(), f.text) != optional.end();
    if (!known) refuseAt(f, file, "unknown column '" + messageToUtf8(f.text) + "'");
    // emplace is given the current map size as the position, so the first header field gets 0 and
    // the second gets 1. It returns false for a repeated name, which refuses that second
    // occurrence.
    if (!table.columns.emplace(f.text, table.columns.size()).second) {
      refuseAt(f, file, "column '" + messageToUtf8(f.text) + "' twice");
    }
  }
  for (const std::string& name : required) {
    if (!table.columns.contains(name)) refuse(file + ":1:1: the header lacks the column " + name);
  }
  for (std::size_t r = 1; r < table.records.size(); ++r) {
    // For example, a header of 2 columns and a row of 3 fields gives "3 fields where the header
    // has 2", reported at the row's first field.
    if (table.records[r].size() != table.columns.size()) {
      refuseAt(table.records[r].front(), file,
               std::to_string(table.records[r].size()) + " fields where the header has " +
                   std::to_string(table.columns.size()));
    }
  }
  return table;
}

// The whole text must parse as a finite number. With positive set, the value must be above 0;
// otherwise only negatives are refused, and 0 passes. For example, "12.5x" fails because end stops
// short of last.
double numberAt(const study::CsvField& f, const std::string& file, const std::string& what,
                bool positive) {
  double value = 0.0;
  const char* first = f.text.data();
  const char* last = first + f.text.size();
  const auto [end, error] = readDouble(first, last, value);
  if (f.text.empty() || error != std::errc() || end != last || !std::isfinite(value)) {
    refuseAt(f, file, what + " is not a number: '" + messageToUtf8(f.text) + "'");
  }
  if (positive ? !(value > 0.0) : value < 0.0) {
    refuseAt(f, file, what + " " + f.text + (positive ? " is not above 0" : " is negative"));
  }
  return value;
}

// Only ASCII a to z are changed; every other byte is kept as it is.
std::string upper(std::string text) {
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

// An empty file name means no targets. Category codes match case-insensitively against
// kCategories, each code at most once, and every target must be above 0.
std::vector<LineupTarget> readTargets(const std::string& file) {
  std::vector<LineupTarget> targets;
  if (file.empty()) return targets;
  const Table table = readTable(file, {"category", "target_km_per_l"}, {});
  for (std::size_t r = 1; r < table.records.size(); ++r) {
    const study::CsvField& code = table.records[r][table.columns.at("category")];
    const std::string category = upper(code.text);
    const bool known = std::any_of(std::begin(kCategories), std::end(kCategories),
                                   [&](const CategoryRow& row) { return row.code == category; });
    if (!known) refuseAt(code, file, "'" + messageToUtf8(code.text) + "' is no category code");
    for (const LineupTarget& t : targets) {
      if (t.category == category) refuseAt(code, file, "a second target for " + category);
    }
    targets.push_back({category, numberAt(table.records[r][table.columns.at("target_km_per_l")],
                                          file, "target_km_per_l", true)});
  }
  return targets;
}

struct Entry {
  std::string spec;
  // Set only for rows of a line-up file that has a shipments column.
  std::optional<double> shipments;
};

// Command-line specifications come first and carry no shipments. withShipments reports whether the
// line-up file has a shipments column, and it is false when no file is given.
std::vector<Entry> entriesOf(const LineupArguments& args, bool& withShipments) {
  std::vector<Entry> entries;
  for (const std::string& spec : args.specs) entries.push_back({spec, std::nullopt});
  withShipments = false;
  if (args.lineupFile.empty()) return entries;
  const Table table = readTable(args.lineupFile, {"specification"}, {"shipments"});
  withShipments = table.columns.contains("shipments");
  // Names in the line-up file are taken in its folder.
  const fs::path folder = fs::path(args.lineupFile).parent_path();
  for (std::size_t r = 1; r < table.records.size(); ++r) {
    const study::CsvField& spec = table.records[r][table.columns.at("specification")];
    if (spec.text.empty()) refuseAt(spec, args.lineupFile, "the specification is empty");
    const fs::path path(spec.text);
    // For example, the line-up file "data/l.csv" naming "a.spec" gives "data/a.spec"; absolute
    // names are kept unchanged.
    Entry entry{path.is_absolute() ? spec.text : (folder / path).string(), std::nullopt};
    if (withShipments) {
      entry.shipments = numberAt(table.records[r][table.columns.at("shipments")], args.lineupFile,
                                 "shipments", false);
    }
    entries.push_back(entry);
  }
  // Counts the command-line specifications as well, so only a line-up with no vehicle anywhere is
  // refused.
  if (entries.empty()) refuse(args.lineupFile + ": the line-up names no vehicle");
  return entries;
}

// The input check first, as for one vehicle: an error refuses the line-up.
void checkVehicle(const std::string& spec, const InputFiles& files) {
  // Every finding is printed to stderr, but only errors refuse; warnings alone let the vehicle go
  // on.
  check::Findings findings = check::checkVehicle(spec, files, nullptr);
  check::placeFindings(findings, spec, files);
  for (const check::Finding& f : findings) std::cerr << check::formatFinding(f) << "\n";
  if (check::countOf(findings, check::Severity::Error) > 0) {
    refuse("the input check found " + check::summaryLine(findings) + " in " + spec +
           " (see above)");
  }
}

// Only a stop from analyseVehicle is caught and kept as the vehicle's result. A refusal from
// checkVehicle propagates and ends the whole line-up.
LineupVehicle evaluateVehicle(const Entry& entry) {
  LineupVehicle v;
  v.spec = messageToUtf8(entry.spec);  // as shown on the console, the page and in JSON
  v.shipments = entry.shipments;
  const InputFiles files = filesBeside(entry.spec);
  checkVehicle(entry.spec, files);
  LoadedVehicle loaded;
  loaded.settings.InputName = entry.spec;
  loadVehicle(loaded, files);
  const VehicleTexts texts = vehicleTexts(loaded.settings);
  v.name = texts.name;
  v.category = texts.category;
  v.limits = drivetrainLimits(loaded.vehicle, loaded.engine, loaded.gearbox, loaded.fullLoad);
  try {
    v.analysis = analyseVehicle(entry.spec, files);
  } catch (const FatalStop& stop) {
    // A stop of the run is the vehicle's result: its row says why.
    v.stop = messageToUtf8(describeFailure(stop));
  }
  return v;
}

// Only the first vehicle's keys are compared. For each key, every vehicle's value is taken, with
// an empty string where the key is absent. The key is kept only if some neighbouring pair differs:
// "A","A","B" is kept, while "A","A" is dropped.
std::vector<LineupDifference> differencesOf(const std::vector<Entry>& entries) {
  std::vector<std::vector<study::KeyedValue>> values;
  for (const Entry& e : entries) values.push_back(study::keyedValues(e.spec, filesBeside(e.spec)));
  std::vector<LineupDifference> differences;
  for (const study::KeyedValue& first : values.front()) {
    LineupDifference d{first.key, {}};
    for (const auto& vehicle : values) {
      const auto found = std::find_if(vehicle.begin(), vehicle.end(),
                                      [&](const study::KeyedValue& v) { return v.key == d.key; });
      d.values.push_back(found == vehicle.end() ? std::string() : messageToUtf8(found->value));
    }
    if (std::adjacent_find(d.values.begin(), d.values.end(), std::not_equal_to<>()) !=
        d.values.end()) {
      differences.push_back(std::move(d));
    }
  }
  return differences;
}

void printConsole(const Lineup& lineup) {
  for (const LineupVehicle& v : lineup.vehicles) {
    std::cout << "  " << v.name << " (" << v.category << ", " << v.spec << "): ";
    // A vehicle without an average prints its stop text instead; a positive margin gets an
    // explicit "+".
    if (const std::optional<double> average = lineupAverage(v)) {
      std::cout << "AVERAGE " << formatFixed(*average, 4) << " km/l";
      if (const std::optional<double> margin = lineupMargin(lineup, v)) {
        std::cout << ", margin " << (*margin > 0 ? "+" : "") << formatFixed(*margin, 4);
      }
    } else {
      std::cout << "stops: " << v.stop;
    }
    std::cout << "\n";
  }
  for (const LineupCategory& c : lineupCategories(lineup)) {
    // Categories without a shipment-weighted harmonic mean are skipped on the console.
    if (!c.weightedHarmonicMean) continue;
    std::cout << "  " << c.category << ": shipment-weighted harmonic mean "
              << formatFixed(*c.weightedHarmonicMean, 4) << " km/l";
    if (c.margin)
      std::cout << ", margin " << (*c.margin > 0 ? "+" : "") << formatFixed(*c.margin, 4);
    std::cout << "\n";
  }
}

}  // namespace

int runLineup(const LineupArguments& args) {
  if (!args.cycles.empty()) {
    // Routes are refused before any file is read.
    refuse("--cycle shows one vehicle's own routes; run hdfe-report on each vehicle for them");
  }
  Lineup lineup;
  lineup.co2Factor = args.co2Factor;
  bool withShipments = false;
  const std::vector<Entry> entries = entriesOf(args, withShipments);
  lineup.withShipments = withShipments;
  lineup.targets = readTargets(args.targetsFile);
  for (const Entry& e : entries) lineup.vehicles.push_back(evaluateVehicle(e));
  for (LineupVehicle& v : lineup.vehicles) {
    // Applied after evaluation, to analysed vehicles only; a stopped vehicle has no analysis to
    // carry the factor.
    if (v.analysis) v.analysis->vehicle.figures.co2Factor = args.co2Factor;
  }
  lineup.differences = differencesOf(entries);

  const std::string page = lineupPage(lineup);
  // With no -o, the page goes to lineup_report.html.
  const std::string html = args.html.empty() ? "lineup_report.html" : args.html;
  std::vector<OutputFile> files;
  // Captures page by reference, which stays valid because the writes happen before this function
  // returns.
  files.push_back({html, [&](std::ostream& out) { out << page; }});
  if (!args.json.empty()) {
    const std::string json = lineupJson(lineup);
    files.push_back({args.json, [json](std::ostream& out) { out << json; }});
  }
  std::vector<NamedInput> inputs;
  // Vehicles were pushed in entry order, so index k pairs each entry with its result. A stopped
  // vehicle contributes only its specification file.
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (const auto& analysis = lineup.vehicles[k].analysis) {
      for (const InputFile& f : analysis->vehicle.inputs) {
        inputs.push_back({f.role + " file", f.name});
      }
    }
    inputs.push_back({"specification file", entries[k].spec});
  }
  if (!args.lineupFile.empty()) inputs.push_back({"line-up file", args.lineupFile});
  if (!args.targetsFile.empty()) inputs.push_back({"targets file", args.targetsFile});
  // Receives every output and every named input, including the line-up and targets files, before
  // anything is written.
  checkOutputs(files, inputs, "report output");
  writeAllOrNothing(files, "report output");
  // The console summary comes only after every file has been written.
  std::cout << "Line-up of " << lineup.vehicles.size() << " vehicles:\n";
  printConsole(lineup);
  for (const OutputFile& f : files) std::cout << "wrote " << f.name << "\n";
  return 0;
}

}  // namespace hdfe::tools::report_command
