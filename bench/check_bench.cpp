// The whole check of an example vehicle: the lexical pass over every input
// file, the readers, the data warnings and both cycles simulated.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "check/check.h"

namespace {

void BM_CheckT5Truck(benchmark::State& state) {
  std::filesystem::current_path(std::filesystem::path(HDFE_BENCH_SOURCE_DIR) / "examples" /
                                "t5-truck");
  for (auto _ : state) {
    const hdfe::check::Findings findings = hdfe::check::checkVehicle("spec.txt");
    benchmark::DoNotOptimize(findings.size());
  }
}
BENCHMARK(BM_CheckT5Truck)->Unit(benchmark::kMillisecond);

}  // namespace
