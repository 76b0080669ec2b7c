#include "study/study.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "base/failure.h"
#include "base/output.h"
#include "base/shift_jis.h"
#include "services/top_level.h"
#include "study/csv.h"
#include "study/results_files.h"
#include "study/workers.h"

namespace hdfe::study {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kProgressInterval = std::chrono::milliseconds(200);

// A row finished ahead of an earlier one waits at most this many rows per
// thread: beyond that, threads wait for the study order to catch up.
constexpr std::size_t kRowsAheadPerThread = 64;

struct FinishedRow {
  TableRow cells;
  std::optional<RankedVariant> ranked;
  bool stopped = false;
  std::optional<std::size_t> failed;  // the first failed requirement
  std::vector<double> numbers;
  bool resultsNotWritten = false;  // evaluated, but its files could not be written
};

// What the rows of a study share: the base, its numbers, the requirements
// bound to the table's columns.
struct RowContext {
  const BaseFiles& base;
  const KnownSchedules& known;
  const StudyPlan& plan;
  const StudyOptions& options;
  const std::vector<Requirement>& requirements;
  const std::vector<double>& baseNumbers;
};

// A variant loaded into `vehicle` and evaluated into `kept`, its results
// files written when asked for; `resultsNotWritten` tells a variant whose
// files could not be written.
VariantResult evaluateChanges(const BaseFiles& base, const KnownSchedules* known,
                              const Variant& variant, const StudyOptions& options,
                              bool& resultsNotWritten, LoadedVehicle& vehicle, Evaluation& kept,
                              MotionCache* motions = nullptr) {
  // The traces are read only for the results files and the audits: with
  // them every cycle of `kept` holds its whole trace, never one taken whole
  // from an earlier motion.
  const bool traces = options.resultsFolder.has_value() || options.keepAudits;
  VariantResult result = evaluateVariantChanges(base, variant.changes, options.schedules, known,
                                                vehicle, kept, motions, traces, &options.scope);
  result.co2Factor = options.scope.co2Factor;
  bool writing = false;
  try {
    if (result.complete && options.resultsFolder) {
      writing = true;
      writeVariantResults(vehicle, kept, *options.resultsFolder, variant.name);
    }
  } catch (const FatalStop& stop) {
    result.complete = false;
    result.message = describeFailure(stop);
  } catch (const std::exception& failure) {
    result.complete = false;
    result.message = stopMessage(failure.what());
  }
  resultsNotWritten = writing && !result.complete;
  return result;
}

// `rankBar` is an AVERAGE the variant must beat to be ranked: the lowest of
// the best when they were full before this variant started (the ranking only
// rises), -infinity when they were not. Only a row that may be ranked keeps
// its audits.
FinishedRow evaluateRow(const RowContext& context, const Variant& variant, double rankBar,
                        MotionCache& motions) {
  bool resultsNotWritten = false;
  LoadedVehicle vehicle;
  Evaluation kept;
  const VariantResult result =
      evaluateChanges(context.base, &context.known, variant, context.options, resultsNotWritten,
                      vehicle, kept, &motions);
  // Every row shows the values it used, also those it keeps from the base.
  Variant shown = variant;
  shown.values = valuesUsed(context.base, context.plan.columns(), variant.changes);
  FinishedRow row;
  row.stopped = !result.complete;
  row.resultsNotWritten = resultsNotWritten;
  const TableScope scope = tableScope(context.options);
  row.cells = unjudgedRow(shown, result, scope);
  row.numbers = rowNumbersOf(row.cells, context.plan.columns(), scope);
  if (scope.requirements) {
    std::string failed = "stopped";
    if (result.complete) {
      row.failed = firstFailed(context.requirements, row.numbers, context.baseNumbers);
      failed = row.failed ? context.requirements[*row.failed].text : std::string();
    }
    addJudgement(row.cells, failed);
  }
  if (result.complete && !row.failed) {
    RankedVariant ranked{.name = variant.name,
                         .average = result.derived.AverageFC,
                         .urban = result.urban.FuelEconomy,
                         .highway = result.highway.FuelEconomy,
                         .urbanCounts = result.urbanCounts,
                         .highwayCounts = result.highwayCounts,
                         .routes = result.routes};
    for (const auto& value : shown.values) {
      ranked.values.push_back(value ? messageToUtf8(displayValue(*value)) : std::string());
    }
    if (context.options.keepAudits && ranked.average > rankBar)
      ranked.audits = auditCycles(vehicle, kept);
    row.ranked = std::move(ranked);
  }
  return row;
}

// Keeps the best few in order: higher AVERAGE first, earlier variant first
// among equals. A NaN AVERAGE is never ranked.
void rank(std::vector<RankedVariant>& best, RankedVariant candidate) {
  if (!(candidate.average == candidate.average)) return;
  const auto place = std::find_if(best.begin(), best.end(), [&](const RankedVariant& other) {
    return candidate.average > other.average;
  });
  best.insert(place, std::move(candidate));
  if (best.size() > kBestShown) best.pop_back();
}

// The AVERAGE a row must beat to enter `best` (see evaluateRow).
double rankBar(const std::vector<RankedVariant>& best) {
  return best.size() < kBestShown ? -std::numeric_limits<double>::infinity() : best.back().average;
}

// Every row's numbers, why it stopped (its message, empty for a complete
// row) and its stop, into the summary, in study order: what the summaries
// and the page of a sensitivity or sampled study draw from
// (StudyOptions::keepNumbers).
class KeptOutcomes : public RowSink {
 public:
  KeptOutcomes(const std::vector<const StudyKey*>& keys, TableScope scope, StudySummary& into)
      : keys_(keys), scope_(scope), into_(into) {}
  void columns(const std::vector<TableColumn>& columns) override {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].name == "status") status_ = c;
      if (columns[c].name == "message") message_ = c;
    }
  }
  void row(const TableRow& row) override {
    into_.numbers.push_back(rowNumbersOf(row, keys_, scope_));
    const bool stopped = row.cells.at(status_).text != "complete";
    into_.messages.push_back(stopped ? row.cells.at(message_).text : std::string());
    into_.stops.push_back(row.stop);
  }

 private:
  const std::vector<const StudyKey*>& keys_;
  TableScope scope_;
  StudySummary& into_;
  std::size_t status_ = 0;
  std::size_t message_ = 0;
};

// The threads take variants in study order; the thread that finishes the
// next row to be written writes it, with any rows after it that wait. The
// calling thread only reports progress, so a thread never sleeps for a row
// to be handed over.
class StudyRun {
 public:
  StudyRun(const BaseFiles& base, const StudyPlan& plan, const StudyOptions& options,
           const std::atomic<bool>& stop, RowSink& rows)
      : base_(base),
        known_(options.schedules == ScheduleSource::Files ? readKnownSchedules(base)
                                                          : KnownSchedules{}),
        plan_(plan),
        options_(options),
        requirements_(options.requirements),
        stop_(stop),
        kept_(plan.columns(), tableScope(options), summary_),
        both_(rows, kept_),
        sink_(options.keepNumbers ? static_cast<RowSink*>(&both_) : &rows) {
    summary_.columns = numericColumns(plan.columns(), options.scope);
    bindRequirements(requirements_, summary_.columns);
    summary_.failedFirst.assign(requirements_.size(), 0);
    if (options.evaluateBase || needsBase(requirements_)) {
      summary_.base = evaluateBase(base, plan, options.schedules, options.scope);
      baseNumbers_ = summary_.base->numbers;
    }
  }

  StudySummary run(const ProgressReport& progress) {
    const Clock::time_point start = Clock::now();
    summary_.total = plan_.size();
    const unsigned jobs = std::max(1u, options_.jobs);
    // The workers start while the lock is held, so none writes a row before
    // the header; the lock is released before they are joined.
    Workers workers;
    std::unique_lock lock(mutex_);
    startWorkers(workers, jobs);
    sink_->columns(tableColumns(plan_.columns(), tableScope(options_)));
    noteTableFailure();
    while (!allDone_.wait_for(lock, kProgressInterval, [&] { return running_ == 0; })) {
      if (!progress) continue;
      const std::size_t written = summary_.written;
      lock.unlock();
      progress(written, summary_.total,
               std::chrono::duration<double>(Clock::now() - start).count());
      lock.lock();
    }
    lock.unlock();
    workers.join();
    sink_->finish();
    noteTableFailure();
    summary_.interrupted = summary_.written < summary_.total && !summary_.tableFailure;
    summary_.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return std::move(summary_);
  }

 private:
  // Starts up to `jobs` workers. A system out of threads (the per-user
  // limit of processes, ulimit -u, or memory for their stacks) is said
  // plainly with a way out: the study goes on with the workers that did
  // start, or stops when none did.
  void startWorkers(Workers& workers, unsigned jobs) {
    workers.start(jobs, [this, jobs] { work(jobs); });
    summary_.threadFailure = workers.failure();
    summary_.threads = workers.started();
    running_ = summary_.threads;
    if (summary_.threads == 0) {
      throw FatalStop(Channel::Err,
                      {"cannot start an evaluation thread: " + *summary_.threadFailure +
                       " (the system's limit of processes and threads per user, ulimit -u, or "
                       "its memory is used up); try again with --jobs 1 once other processes "
                       "have ended, or raise the limit"});
    }
  }

  // Takes the next variant in study order until none is left or a stop is
  // requested.
  void work(unsigned jobs) {
    const std::size_t ahead = kRowsAheadPerThread * jobs;
    // Each thread keeps the motion of its last variant; the rows are the
    // same whichever thread evaluates which variant.
    MotionCache motions;
    std::unique_lock lock(mutex_);
    for (;;) {
      slotFree_.wait_for(lock, kProgressInterval, [&] {
        return stop_ || tableFailed_ || next_ >= plan_.size() || next_ < summary_.written + ahead;
      });
      if (stop_ || tableFailed_ || next_ >= plan_.size()) break;
      if (next_ >= summary_.written + ahead) continue;
      const std::size_t index = next_++;
      const double bar = rankBar(summary_.best);
      lock.unlock();
      const RowContext context{.base = base_,
                               .known = known_,
                               .plan = plan_,
                               .options = options_,
                               .requirements = requirements_,
                               .baseNumbers = baseNumbers_};
      FinishedRow row = evaluateRow(context, plan_.variant(index), bar, motions);
      lock.lock();
      finished_.emplace(index, std::move(row));
      if (index == summary_.written) writeWaitingRows();
    }
    if (--running_ == 0) allDone_.notify_one();
  }

  // Writes the finished rows that are next in study order; called holding
  // the lock, so the table is written by one thread at a time.
  void writeWaitingRows() {
    for (auto row = finished_.begin(); row != finished_.end() && row->first == summary_.written;
         row = finished_.erase(row)) {
      sink_->row(row->second.cells);
      noteTableFailure();
      if (row->second.stopped) ++summary_.stopped;
      if (row->second.resultsNotWritten) ++summary_.resultsNotWritten;
      if (row->second.failed) ++summary_.failedFirst[*row->second.failed];
      if (!row->second.stopped && !row->second.failed) ++summary_.feasible;
      if (row->second.ranked) {
        row->second.ranked->index = summary_.written;
        rank(summary_.best, std::move(*row->second.ranked));
      }
      ++summary_.written;
    }
    slotFree_.notify_all();
  }

  // A table that cannot be written (a full disk, a file-size limit) ends
  // the study: evaluating further rows would only lose them.
  void noteTableFailure() {
    if (tableFailed_) return;
    summary_.tableFailure = sink_->failure();
    tableFailed_ = summary_.tableFailure.has_value();
  }

  const BaseFiles& base_;
  const KnownSchedules known_;
  const StudyPlan& plan_;
  const StudyOptions& options_;
  std::vector<Requirement> requirements_;
  std::vector<double> baseNumbers_;
  const std::atomic<bool>& stop_;
  StudySummary summary_;
  KeptOutcomes kept_;
  TeeRowSink both_;
  RowSink* sink_;  // the caller's, or both it and kept_
  std::mutex mutex_;
  std::condition_variable allDone_;
  std::condition_variable slotFree_;
  std::map<std::size_t, FinishedRow> finished_;
  std::size_t next_ = 0;
  unsigned running_ = 0;
  bool tableFailed_ = false;
};

}  // namespace

StudySummary runStudy(const BaseFiles& base, const StudyPlan& plan, const StudyOptions& options,
                      RowSink& rows, const std::atomic<bool>& stop,
                      const ProgressReport& progress) {
  StudyRun study(base, plan, options, stop, rows);
  return study.run(progress);
}

StudySummary runStudy(const BaseFiles& base, const StudyPlan& plan, const StudyOptions& options,
                      std::ostream& csv, const std::atomic<bool>& stop,
                      const ProgressReport& progress) {
  CsvRowSink rows(csv);
  return runStudy(base, plan, options, rows, stop, progress);
}

TableScope tableScope(const StudyOptions& options) {
  return {&options.scope, !options.requirements.empty(), options.certificationColumn};
}

std::vector<std::string> csvHeader(const StudyPlan& plan, const StudyOptions& options) {
  return columnNames(tableColumns(plan.columns(), tableScope(options)));
}

std::vector<std::string> csvRow(const Variant& variant, const VariantResult& result,
                                const StudyOptions& options, const std::string& failed) {
  return rowTexts(tableRow(variant, result, tableScope(options), failed));
}

std::vector<ColumnSpread> columnSpreads(const StudySummary& summary) {
  std::vector<ColumnSpread> spreads;
  for (std::size_t c = 0; c < summary.columns.names.size(); ++c) {
    std::vector<double> values;
    for (std::size_t r = 0; r < summary.numbers.size(); ++r) {
      const double value = summary.numbers[r][c];
      if (summary.messages[r].empty() && value == value) values.push_back(value);
    }
    std::sort(values.begin(), values.end());
    spreads.push_back({.name = summary.columns.names[c],
                       .count = values.size(),
                       .p5 = percentile(values, 5.0),
                       .p50 = percentile(values, 50.0),
                       .p95 = percentile(values, 95.0)});
  }
  return spreads;
}

VariantResult evaluateChanges(const BaseFiles& base, const Assignment& changes,
                              ScheduleSource schedules, const FigureScope& scope) {
  StudyOptions options;
  options.schedules = schedules;
  options.scope = scope;
  Variant variant;
  variant.changes = changes;
  bool notWritten = false;
  LoadedVehicle vehicle;
  Evaluation kept;
  return evaluateChanges(base, nullptr, variant, options, notWritten, vehicle, kept);
}

BaseResult evaluateBase(const BaseFiles& base, const StudyPlan& plan, ScheduleSource schedules,
                        const FigureScope& scope) {
  StudyOptions options;
  options.schedules = schedules;
  options.scope = scope;
  const KnownSchedules known =
      schedules == ScheduleSource::Files ? readKnownSchedules(base) : KnownSchedules{};
  BaseResult result;
  bool notWritten = false;
  LoadedVehicle vehicle;
  Evaluation kept;
  result.result = evaluateChanges(base, &known, Variant{}, options, notWritten, vehicle, kept);
  if (result.result.complete) result.audits = auditCycles(vehicle, kept);
  const std::vector<std::optional<Value>> used = valuesUsed(base, plan.columns(), {});
  result.numbers = rowNumbers(plan.columns(), used, result.result, scope);
  for (const auto& value : used) {
    result.values.push_back(value ? messageToUtf8(displayValue(*value)) : "");
  }
  return result;
}

}  // namespace hdfe::study
