// The whole evaluation of an example vehicle (loading, both cycles, figures,
// checks) and the writing of its results file with both trace blocks.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "report/reports.h"
#include "run/driver.h"

namespace {

std::filesystem::path exampleFolder() {
  return std::filesystem::path(HDFE_BENCH_SOURCE_DIR) / "examples" / "t5-truck";
}

// Runs the whole evaluation with its console on in-memory streams, so nothing is printed;
// "spec.txt" is relative, so the caller must first make the example folder the current path.
hdfe::Evaluation evaluateExample(hdfe::LoadedVehicle& vehicle) {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  hdfe::Console console{in, out, err};
  vehicle.settings.InputName = "spec.txt";
  return hdfe::evaluateVehicle(vehicle, console);
}

void BM_EvaluateT5Truck(benchmark::State& state) {
  // Must come before evaluateExample, which finds its files by relative name.
  std::filesystem::current_path(exampleFolder());
  for (auto _ : state) {
    // A fresh vehicle each iteration, so every pass loads the files again.
    hdfe::LoadedVehicle vehicle;
    const hdfe::Evaluation e = evaluateExample(vehicle);
    benchmark::DoNotOptimize(e.urbanFigures.FuelEconomy);
  }
}
BENCHMARK(BM_EvaluateT5Truck)->Unit(benchmark::kMillisecond);

void BM_WriteResultsWithTrace(benchmark::State& state) {
  std::filesystem::current_path(exampleFolder());
  hdfe::LoadedVehicle vehicle;
  // Evaluated once, outside the loop, so only the writing is timed.
  const hdfe::Evaluation e = evaluateExample(vehicle);
  for (auto _ : state) {
    std::ostringstream file;
    hdfe::writeResultsFile(file, vehicle, e);
    benchmark::DoNotOptimize(file.str().size());
  }
}
BENCHMARK(BM_WriteResultsWithTrace)->Unit(benchmark::kMillisecond);

}  // namespace
