// copyData, the model wrapper's value conversion, for the model type double: codes 1000 (float64),
// 1001 (float32) and 1006 (int32) in both directions at 1 and 1024 elements, beside std::memcpy
// of the same bytes as code 1000's reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ModelValueConversion.h"

namespace {

// Element buffers are sized for the widest element (8 bytes) and hold small values that every
// code converts without saturation.
struct Buffers {
  explicit Buffers(std::size_t count) : model(count, 3.0), element(count * 8, 0) {
    for (std::size_t i = 0; i < count; ++i) model[i] = double(i % 100) + 0.25;
    copyData<double>(TypeID_Float64, static_cast<const double*>(model.data()), element.data(), count);
  }
  std::vector<double> model;
  std::vector<unsigned char> element;
};

void BM_ElementToModel(benchmark::State& state, TypeID_Value code) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  Buffers buffers(count);
  for (auto _ : state) {
    copyData<double>(code, buffers.element.data(), buffers.model.data(), count);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

void BM_ModelToElement(benchmark::State& state, TypeID_Value code) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  Buffers buffers(count);
  for (auto _ : state) {
    copyData<double>(code, static_cast<const double*>(buffers.model.data()), buffers.element.data(), count);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

void BM_MemcpyReference(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  Buffers buffers(count);
  for (auto _ : state) {
    std::memcpy(buffers.model.data(), buffers.element.data(), count * sizeof(double));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

BENCHMARK(BM_MemcpyReference)->Arg(1)->Arg(1024);
BENCHMARK_CAPTURE(BM_ElementToModel, float64, TypeID_Float64)->Arg(1)->Arg(1024);
BENCHMARK_CAPTURE(BM_ModelToElement, float64, TypeID_Float64)->Arg(1)->Arg(1024);
BENCHMARK_CAPTURE(BM_ElementToModel, float32, TypeID_Float32)->Arg(1)->Arg(1024);
BENCHMARK_CAPTURE(BM_ModelToElement, float32, TypeID_Float32)->Arg(1)->Arg(1024);
BENCHMARK_CAPTURE(BM_ElementToModel, int32, TypeID_Int32)->Arg(1)->Arg(1024);
BENCHMARK_CAPTURE(BM_ModelToElement, int32, TypeID_Int32)->Arg(1)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
