// The GaussianNoiseGenerator component: readings per second from a source through the loaded
// package into a probe (with heap allocations per reading in steady state, counted by replacing
// the global operator new in this program), and the cost of the wrapper's own transfer of one
// reading (two input elements into the model, one model step, one output element filled),
// without the engine's hand-off.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "DODOReport.h"
#include "DozeruEngine.h"
#include "DozeruHostModules.h"
#include "DozeruPackage.h"
#include "WrapperUnderTest.h"
#include "HeapAllocationCount.h"


namespace {

dozeru::Package& ThePackage() {
  static dozeru::Package package(PELLMORA_PACKAGE_PATH);
  return package;
}

// Source (Covariance) and source (SampleHz) -> GaussianNoiseGenerator -> probe, all threaded.
void BM_GaussianNoiseComponentThroughput(benchmark::State& state) {
  DODO::SetLogToStandardError(false);
  constexpr long Readings = 300'000;
  constexpr long WarmUp = 1000;
  long allocationsPerRun = 0;
  for (auto _ : state) {
    dozeru::Engine engine;
    DODOComponent& noise = engine.AddComponent(*ThePackage().Find("GaussianNoiseGenerator"), "noise");
    dozeru::HostSource& covariance = engine.AddSource("covariance", DODO::TypeFloat64, 1);
    dozeru::HostSource& sampleHz = engine.AddSource("sample_hz", DODO::TypeFloat64, 1);
    engine.Connect(covariance.Out(), noise.Input("Covariance"));
    engine.Connect(sampleHz.Out(), noise.Input("SampleHz"));
    dozeru::HostProbe& probe = engine.AddProbe("probe", noise.Output("GaussianNoise"));
    std::atomic<long> received{0};
    probe.SetCallback([&](DODOIOElt&) { received.fetch_add(1, std::memory_order_release); });
    const std::vector<double> one{1.0};
    engine.Start();
    sampleHz.Write(0, one);
    for (long i = 0; i < WarmUp; ++i) covariance.Write(0, one);
    while (received.load(std::memory_order_acquire) < WarmUp) std::this_thread::yield();
    const long before = bench::heapAllocations.load();
    for (long i = 0; i < Readings; ++i) covariance.Write(0, one);
    while (received.load(std::memory_order_acquire) < WarmUp + Readings) std::this_thread::yield();
    allocationsPerRun = bench::heapAllocations.load() - before;
    engine.Stop();
  }
  state.SetItemsProcessed(state.iterations() * Readings);
  state.counters["allocations_per_reading"] = double(allocationsPerRun) / Readings;
}
BENCHMARK(BM_GaussianNoiseComponentThroughput)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The wrapper's transfer of one reading on elements already held: readInput for Covariance and
// SampleHz, the model step, writeOutput into the held output element.
void BM_GaussianNoiseWrapperTransfer(benchmark::State& state) {
  DODO::SetLogToStandardError(false);
  dozeru::Engine engine;
  pellmora::test::WrapperUnderTest& wrapper = pellmora::test::WrapperUnderTest::Add(engine, "noise");
  DODOOutput scratch(wrapper, "scratch", "scratch", DODO::TypeFloat64, 1, 4, 1);
  scratch.AllocOutputBuffer(1, true);
  DODOIOElt* covariance = wrapper.StartWriting(scratch);
  DODOIOElt* sampleHz = wrapper.StartWriting(scratch);
  *static_cast<double*>(covariance->Data()) = 1.0;
  *static_cast<double*>(sampleHz->Data()) = 1.0;
  covariance->VectorSize() = sampleHz->VectorSize() = 1;
  const DODO::InputElt<void> elements[2] = {{nullptr, covariance}, {nullptr, sampleHz}};
  DODOOutput& output = wrapper.Output("GaussianNoise");
  output.AllocOutputBuffer(1, true);
  wrapper.initSkModel();
  {
    DODO::OutputGuard<void> guard(&wrapper, output, true);
    for (auto _ : state) {
      wrapper.readInput(elements[0], wrapper.m_componentInputs[0]);
      wrapper.readInput(elements[1], wrapper.m_componentInputs[1]);
      wrapper.doSkModelStep();
      wrapper.writeOutput(1000, guard, wrapper.m_componentOutputs[0]);
      benchmark::DoNotOptimize(guard->Data());
    }
  }
  wrapper.StopWriting(covariance, true);
  wrapper.StopWriting(sampleHz, true);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GaussianNoiseWrapperTransfer);

}  // namespace

BENCHMARK_MAIN();
