// Normal values per second: the Gaussian-noise model's step (Covariance 1, SampleHz 1) side by
// side with std::normal_distribution<double> over std::mt19937 in the same run.
#include "GaussianNoiseGenerator.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

void BM_GaussianNoiseGeneratorStep(benchmark::State& state) {
  GaussianNoiseGenerator model;
  model.initialize();
  model.inputs = {1.0, 1.0};
  for (auto _ : state) {
    model.step();
    benchmark::DoNotOptimize(model.outputs.GaussianNoise);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GaussianNoiseGeneratorStep);

void BM_StdNormalDistributionMt19937(benchmark::State& state) {
  std::mt19937 engine;
  std::normal_distribution<double> normal;
  for (auto _ : state) benchmark::DoNotOptimize(normal(engine));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdNormalDistributionMt19937);

}  // namespace

BENCHMARK_MAIN();
