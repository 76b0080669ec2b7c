#pragma once
// Running a study: variants evaluated on several threads, rows written in
// study order as they complete (only the rows waiting for an earlier one are
// held), a stop request honoured between variants.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/vehicle_analysis.h"
#include "study/columns.h"
#include "study/evaluate.h"
#include "study/file_values.h"
#include "study/plan.h"
#include "study/requirements.h"
#include "study/table.h"

namespace hdfe::study {

struct StudyOptions {
  ScheduleSource schedules = ScheduleSource::Files;
  std::optional<std::filesystem::path> resultsFolder;
  unsigned jobs = 1;
  // Each row gets `feasible` and `failed_requirement`; only feasible rows
  // are ranked.
  std::vector<Requirement> requirements;
  // Evaluate the base vehicle first (requirements against it need it).
  bool evaluateBase = false;
  // Keep every row's numbers in the summary (for sensitivity and sample
  // summaries; a plain study keeps none, whatever its size).
  bool keepNumbers = false;
  // Keep the energy audits of the base and of the ranked rows (for the
  // fuel-difference breakdown of the best against the base): never more
  // than the few that are ranked, whatever the study's size.
  bool keepAudits = false;
  FigureScope scope;
  // A column `certification` (yes/no): whether a row keeps the category's
  // loads, so that its figures are the certification's.
  bool certificationColumn = false;
};

// The base vehicle as the study evaluated it, with the same schedule source.
struct BaseResult {
  VariantResult result;
  std::vector<std::string> values;    // of the study's keys, as the table shows them
  std::vector<double> numbers;        // in the order of StudySummary::columns
  std::optional<CycleAudits> audits;  // once complete
};

// A feasible (with requirements) or complete variant among the best by
// AVERAGE.
struct RankedVariant {
  std::size_t index = 0;
  std::string name;
  std::vector<std::string> values = {};  // the varied values, as in the table
  double average = 0.0;
  double urban = 0.0;
  double highway = 0.0;
  // How it followed each cycle: the seconds behind the target and with the
  // lack-of-torque caution, shown beside every ranked row.
  CycleCounts urbanCounts;
  CycleCounts highwayCounts;
  // The own routes' figures, shown beside the cycles' in the ranking.
  std::vector<RouteFigureSet> routes = {};
  std::optional<CycleAudits> audits = {};  // with keepAudits
};

struct StudySummary {
  std::size_t total = 0;
  std::size_t written = 0;  // rows written, a prefix of the study order
  std::size_t stopped = 0;
  std::size_t resultsNotWritten = 0;  // of the stopped: evaluated, files not written
  bool interrupted = false;
  // Why the table could not be written, when it could not: the study then
  // stopped starting variants.
  std::optional<std::string> tableFailure;
  unsigned threads = 0;  // the evaluation threads that ran
  // Why fewer threads than asked for could be started, when so.
  std::optional<std::string> threadFailure;
  double seconds = 0.0;
  std::vector<RankedVariant> best;  // highest AVERAGE first, study order among equals
  NumericColumns columns;           // the numbers of a row, by name
  std::optional<BaseResult> base;
  // With requirements: the feasible rows, and per requirement the rows that
  // failed it first (a stopped row fails none of them: it counts in `stopped`).
  std::size_t feasible = 0;
  std::vector<std::size_t> failedFirst;
  // With keepNumbers: every written row's numbers, in study order, and why
  // each row that stopped did (empty for a complete row), with the run's
  // stop where there was one.
  std::vector<std::vector<double>> numbers;
  std::vector<std::string> messages;
  std::vector<std::optional<StopOfRun>> stops;
};

// How one numeric column spread over the complete rows of a study
// (keepNumbers): the 5th, 50th and 95th percentiles, linear between ranks.
struct ColumnSpread {
  std::string name;
  std::size_t count = 0;  // rows with a value
  double p5 = 0.0;
  double p50 = 0.0;
  double p95 = 0.0;
};

std::vector<ColumnSpread> columnSpreads(const StudySummary& summary);

inline constexpr std::size_t kBestShown = 5;

// Called now and then on the calling thread with the rows written so far.
using ProgressReport = std::function<void(std::size_t written, std::size_t total, double seconds)>;

// Hands the columns and every row to `rows`, in study order. Once `stop` is
// set no further variant starts; the running ones finish and their rows are
// handed on. A sink that fails (RowSink::failure) ends the study the same
// way, the reason in the summary's tableFailure.
StudySummary runStudy(const BaseFiles& base, const StudyPlan& plan, const StudyOptions& options,
                      RowSink& rows, const std::atomic<bool>& stop, const ProgressReport& progress);
// The same with the rows written to `csv` as the CSV table.
StudySummary runStudy(const BaseFiles& base, const StudyPlan& plan, const StudyOptions& options,
                      std::ostream& csv, const std::atomic<bool>& stop,
                      const ProgressReport& progress);

// The table's columns and rows (study/table.h) of a study with these options.
TableScope tableScope(const StudyOptions& options);

std::vector<std::string> csvHeader(const StudyPlan& plan, const StudyOptions& options);
// `variant.values` are the values the variant used; `failed` is the first
// failed requirement's text, empty for a feasible row.
std::vector<std::string> csvRow(const Variant& variant, const VariantResult& result,
                                const StudyOptions& options, const std::string& failed);

// One variant's changes evaluated as the study evaluates its rows (no
// results files): a stop, whatever raised it, is a result with its message,
// and figures that are not finite numbers make it stopped.
VariantResult evaluateChanges(const BaseFiles& base, const Assignment& changes,
                              ScheduleSource schedules, const FigureScope& scope = {});

// Evaluates the base vehicle as the study evaluates a variant without changes.
BaseResult evaluateBase(const BaseFiles& base, const StudyPlan& plan, ScheduleSource schedules,
                        const FigureScope& scope = {});

}  // namespace hdfe::study
