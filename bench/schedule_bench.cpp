// The gear-schedule rule on the TT2 tractor, whose twelve gears and heavy
// climbs make it the costliest example: each cycle with the rule as the study
// and hdfe-schedule run it (each second worked out once) and with the plain
// statement of the rule that is its oracle (every gear solved afresh for
// every question). items_per_second is schedules per second.
//
// Instruction counts, repeatable on a busy machine:
//   valgrind --tool=callgrind --toggle-collect='hdfe::makeGearSchedule(*'
//     ./schedule_bench --benchmark_filter=/made
// (and 'hdfe::makeGearScheduleByTrials(*' with the filter /by_trials),
// divided by twice the iterations the benchmark reports.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "eval/vehicle.h"
#include "input/file_names.h"
#include "schedule/gear_schedule.h"
#include "sim/cycles.h"

namespace {

hdfe::LoadedVehicle loadExample(const std::string& example) {
  const std::filesystem::path folder =
      std::filesystem::path(HDFE_BENCH_SOURCE_DIR) / "examples" / example;
  hdfe::LoadedVehicle vehicle;
  vehicle.settings.InputName = (folder / "spec.txt").string();
  hdfe::loadVehicle(vehicle, hdfe::filesBeside(vehicle.settings.InputName));
  return vehicle;
}

using MakeSchedule = std::vector<std::int32_t> (*)(const hdfe::DriveCycle&,
                                                   const hdfe::LoadedVehicle&);

// Both schedules of the tractor, as one variant of a study with made
// schedules needs them.
void BM_TractorSchedules(benchmark::State& state, MakeSchedule make) {
  const hdfe::LoadedVehicle tractor = loadExample("tt2-tractor");
  const hdfe::DriveCycle urban = hdfe::urbanCycle();
  const hdfe::DriveCycle highway = hdfe::highwayCycle();
  for (auto _ : state) {
    benchmark::DoNotOptimize(make(urban, tractor));
    benchmark::DoNotOptimize(make(highway, tractor));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_TractorSchedules, made, &hdfe::makeGearSchedule)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TractorSchedules, by_trials, &hdfe::makeGearScheduleByTrials)
    ->Unit(benchmark::kMillisecond);

}  // namespace
