// The in-process evaluation a design study repeats for each variant: every
// input text held in memory (no file is opened), the vehicle loaded from
// them, both cycles simulated, the fuel and the figures computed, the checks
// made; the console lines are dropped. The rate is in evaluations per second
// (items_per_second).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "input/input_files.h"
#include "run/driver.h"

namespace {

// Every file of an example folder, held under its own name.
hdfe::InputFiles exampleTexts(const std::string& example) {
  const std::filesystem::path folder =
      std::filesystem::path(HDFE_BENCH_SOURCE_DIR) / "examples" / example;
  hdfe::InputFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    files.texts[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return files;
}

void BM_EvaluateFromMemory(benchmark::State& state, const std::string& example) {
  const hdfe::InputFiles files = exampleTexts(example);
  for (auto _ : state) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    hdfe::Console console{in, out, err};
    hdfe::VehicleRun run;
    run.settings.InputName = "spec.txt";
    hdfe::evaluateVehicle(run, console, files);
    benchmark::DoNotOptimize(run.urbanFigures.FuelEconomy);
    benchmark::DoNotOptimize(run.highwayFigures.FuelEconomy);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_EvaluateFromMemory, t5_truck, std::string("t5-truck"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EvaluateFromMemory, tt2_tractor, std::string("tt2-tractor"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EvaluateFromMemory, br4_city_bus, std::string("br4-city-bus"))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
