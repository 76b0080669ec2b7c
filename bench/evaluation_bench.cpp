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

#include "eval/vehicle.h"
#include "input/input_files.h"
#include "run/driver.h"
#include "study/evaluate.h"
#include "study/file_values.h"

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
    hdfe::LoadedVehicle vehicle;
    vehicle.settings.InputName = "spec.txt";
    const hdfe::Evaluation e = hdfe::evaluateVehicle(vehicle, console, files);
    benchmark::DoNotOptimize(e.urbanFigures.FuelEconomy);
    benchmark::DoNotOptimize(e.highwayFigures.FuelEconomy);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_EvaluateFromMemory, t5_truck, std::string("t5-truck"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EvaluateFromMemory, tt2_tractor, std::string("tt2-tractor"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EvaluateFromMemory, br4_city_bus, std::string("br4-city-bus"))
    ->Unit(benchmark::kMicrosecond);

// What the Python package runs for vehicle.evaluate() on a loaded vehicle,
// without Python: the vehicle's held files, the load that finds the readers'
// refusals with their places, then the study's evaluation of a variant (the
// counts and the drivetrain limits with it). Python's rate against this one
// is the cost of the binding alone (bench/python_bench.py); against
// BM_EvaluateFromMemory, that of what the package computes besides.
void BM_EvaluateAsPython(benchmark::State& state, const std::string& example) {
  const std::string spec =
      (std::filesystem::path(HDFE_BENCH_SOURCE_DIR) / "examples" / example / "spec.txt")
          .lexically_normal()
          .string();
  const hdfe::study::BaseFiles base = hdfe::study::readBaseFiles(spec);
  for (auto _ : state) {
    const hdfe::InputFiles files = hdfe::study::variantFiles(base, {});
    hdfe::LoadedVehicle checked;
    checked.settings.InputName = base.specName;
    hdfe::loadVehicle(checked, files);
    hdfe::LoadedVehicle vehicle;
    hdfe::Evaluation evaluation;
    const hdfe::study::VariantResult result = hdfe::study::evaluateVariant(
        vehicle, base.specName, files, hdfe::study::ScheduleSource::Files, nullptr, &evaluation);
    benchmark::DoNotOptimize(result.derived);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_EvaluateAsPython, t5_truck, std::string("t5-truck"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EvaluateAsPython, tt2_tractor, std::string("tt2-tractor"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EvaluateAsPython, br4_city_bus, std::string("br4-city-bus"))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
