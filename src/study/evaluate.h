#pragma once
// One variant evaluated in-process exactly as hdfe evaluates the vehicle
// whose files say the same: the same readers and derivation, the same cycle
// simulation, fuel rates, idle stop, figures and trace checks. Nothing is
// written and the console is never read.

#include <cstdint>
#include <string>

#include "run/driver.h"
#include "run/figures.h"
#include "study/file_values.h"

namespace hdfe::study {

enum class ScheduleSource {
  Files,  // the gear schedule files the specification names
  Made,   // both schedules made for the variant by the gear-schedule rule
};

struct VariantResult {
  bool complete = false;
  std::string message;  // why it stopped, UTF-8, one line
  ModeFigures urban;
  ModeFigures midTown;
  ModeFigures highway;
  DerivedFigures derived;
  std::int32_t urbanLackOfTorque = 0;    // seconds
  std::int32_t highwayLackOfTorque = 0;  // seconds
};

// Loads the vehicle of the specification `specName`, with `files` standing
// in for the files of those names, into `run`, and evaluates it. `run` keeps
// every record for the results files.
VariantResult evaluateVariant(Evaluation& run, const std::string& specName, const InputFiles& files,
                              ScheduleSource schedules);

// The stop as one UTF-8 line: blanks collapsed, the Japanese texts of the
// system turned into UTF-8.
std::string stopMessage(const std::string& text);

}  // namespace hdfe::study
