// Study rates against the in-process evaluation of one vehicle, wall-clock
// variants per second. BM_StudyOfOneVehicle evaluates the T5 truck 200 times
// (200 Kf1 values: every variant simulates exactly the base vehicle), so its
// rate per thread compares directly with BM_EvaluateOneVehicle; two threads
// should nearly double it on two cores. BM_Study200 is the T5 design study of
// 5 final ratios x 2 tire radii (x 20 Kf1 values), whose vehicles differ.
// BM_TractorVariants: 40 variants of the TT2 tractor on one thread, of a key
// that changes the motion (final_ratio: every variant a full evaluation) and
// of two that cannot (kf1, fuel_map_scale: every variant after the first
// takes the motion of the one before), schedules from files and made.
//
// Instructions per variant, repeatable on a busy machine: the difference of
// two studies of 41 and 2 values, over 39 (bash scripts/study-cost.sh).

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "run/driver.h"
#include "schedule/gear_schedule.h"
#include "services/platform.h"
#include "study/file_values.h"
#include "study/plan.h"
#include "study/study.h"

namespace {

namespace study = hdfe::study;

// As hdfe-study does: freed trace memory stays for the next variant.
void enterExample(const char* example = "t5-truck") {
  hdfe::keepFreedMemory();
  std::filesystem::current_path(std::filesystem::path(HDFE_BENCH_SOURCE_DIR) / "examples" /
                                example);
}

// Swallows the study table.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

study::StudyPlan sameVehicle200() {
  std::vector<study::VaryAxis> axes{study::parseVary("kf1=0.801:1:0.001")};
  return study::StudyPlan(std::move(axes), std::nullopt);
}

study::StudyPlan studyOf200() {
  std::vector<study::VaryAxis> axes{study::parseVary("final_ratio=4.5:4.9:0.1"),
                                    study::parseVary("tire_radius=0.37,0.38"),
                                    study::parseVary("kf1=0.905:1:0.005")};
  return study::StudyPlan(std::move(axes), std::nullopt);
}

void BM_EvaluateOneVehicle(benchmark::State& state) {
  enterExample();
  const bool makeSchedules = state.range(0) == 1;
  for (auto _ : state) {
    hdfe::LoadedVehicle run;
    std::istringstream in;
    std::ostringstream out;
    hdfe::Console console{in, out, out};
    run.settings.InputName = "spec.txt";
    if (makeSchedules) {
      // What the study adds per variant with made schedules.
      hdfe::loadVehicle(run);
      benchmark::DoNotOptimize(hdfe::makeGearSchedule(hdfe::urbanCycle(), run));
      benchmark::DoNotOptimize(hdfe::makeGearSchedule(hdfe::highwayCycle(), run));
      run = hdfe::LoadedVehicle{};
      run.settings.InputName = "spec.txt";
    }
    const hdfe::Evaluation e = hdfe::evaluateVehicle(run, console);
    benchmark::DoNotOptimize(e.highwayFigures.FuelEconomy);
  }
  state.counters["variants_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvaluateOneVehicle)
    ->ArgNames({"made_schedules"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void runStudyBenchmark(benchmark::State& state, const study::StudyPlan& plan, unsigned jobs,
                       bool madeSchedules) {
  const study::BaseFiles base = study::readBaseFiles("spec.txt");
  study::StudyOptions options;
  options.jobs = jobs;
  options.schedules = madeSchedules ? study::ScheduleSource::Made : study::ScheduleSource::Files;
  const std::atomic<bool> stop{false};
  std::size_t stopped = 0;
  for (auto _ : state) {
    NullBuffer sink;
    std::ostream table(&sink);
    stopped = study::runStudy(base, plan, options, table, stop, nullptr).stopped;
  }
  const double variants = static_cast<double>(state.iterations() * plan.size());
  state.counters["stopped"] = static_cast<double>(stopped);
  state.counters["variants_per_s"] = benchmark::Counter(variants, benchmark::Counter::kIsRate);
  state.counters["per_thread"] =
      benchmark::Counter(variants / static_cast<double>(options.jobs), benchmark::Counter::kIsRate);
}
void runStudyBenchmark(benchmark::State& state, const study::StudyPlan& plan) {
  runStudyBenchmark(state, plan, static_cast<unsigned>(state.range(0)), state.range(1) == 1);
}

void BM_StudyOfOneVehicle(benchmark::State& state) {
  enterExample();
  runStudyBenchmark(state, sameVehicle200());
}

void BM_Study200(benchmark::State& state) {
  enterExample();
  runStudyBenchmark(state, studyOf200());
}

void BM_TractorVariants(benchmark::State& state) {
  enterExample("tt2-tractor");
  const char* const axes[] = {"final_ratio=2.85:2.889:0.001", "kf1=0.95:0.989:0.001",
                              "fuel_map_scale=0.95:0.989:0.001"};
  std::vector<study::VaryAxis> axis{study::parseVary(axes[state.range(0)])};
  const study::StudyPlan plan(std::move(axis), std::nullopt);
  runStudyBenchmark(state, plan, 1, state.range(1) == 1);
}

BENCHMARK(BM_StudyOfOneVehicle)
    ->ArgNames({"jobs", "made_schedules"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

BENCHMARK(BM_Study200)
    ->ArgNames({"jobs", "made_schedules"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// Key 0: final_ratio (full evaluations), 1: kf1, 2: fuel_map_scale.
BENCHMARK(BM_TractorVariants)
    ->ArgNames({"key", "made_schedules"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
