// The engine's hand-off between threads, and UnitDelay's throughput from a source to a probe.
// Counters: median hand-off latency (µs), samples/s, and heap allocations per sample in steady
// state (counted by replacing the global operator new in this program).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "DODOClock.h"
#include "DODOReport.h"
#include "DozeruEngine.h"
#include "DozeruHostModules.h"
#include "DozeruPackage.h"
#include "HeapAllocationCount.h"


namespace {

dozeru::Package& ThePackage() {
    static dozeru::Package package(PELLMORA_PACKAGE_PATH);
    return package;
}

// One Float64 sample from the writer's thread to a probe's thread, the reader asleep each time:
// the time from publication (time of issue) to the reader holding the element.
void BM_HandOffBetweenThreads(benchmark::State& state) {
    DODO::SetLogToStandardError(false);
    dozeru::Engine engine;
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1);
    dozeru::HostProbe& probe = engine.AddProbe("probe", source.Out());
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<double> latencies;
    latencies.reserve(1'000'000);
    long received = 0;
    probe.SetCallback([&](DODOIOElt& element) {
        const std::int64_t now = DODO::CurrentTime(true, true);
        std::lock_guard<std::mutex> guard(lock);
        latencies.push_back(double(now - element.TimeOfIssue()));
        ++received;
        arrived.notify_one();
    });
    engine.Start();
    const std::vector<double> sample{1.0};
    long sent = 0;
    for (auto _ : state) {
        source.Write(0, sample);
        ++sent;
        std::unique_lock<std::mutex> guard(lock);
        arrived.wait(guard, [&] { return received == sent; });
    }
    engine.Stop();
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_us"] = latencies.empty() ? 0.0 : latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies.empty() ? 0.0 : latencies[latencies.size() * 99 / 100];
}
BENCHMARK(BM_HandOffBetweenThreads)->Iterations(20000)->UseRealTime();

// Source -> UnitDelay -> probe, all threaded; vectors of state.range(0) doubles.
void BM_UnitDelayThroughput(benchmark::State& state) {
    DODO::SetLogToStandardError(false);
    const auto items = static_cast<std::int32_t>(state.range(0));
    constexpr long Samples = 200'000;
    long allocationsPerRun = 0;
    for (auto _ : state) {
        dozeru::Engine engine;
        DODOComponent& delay = engine.AddComponent(*ThePackage().Find("UnitDelay"), "delay");
        dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, items);
        engine.Connect(source.Out(), delay.Input("input"));
        dozeru::HostProbe& probe = engine.AddProbe("probe", delay.Output("output"));
        std::atomic<long> received{0};
        probe.SetCallback([&](DODOIOElt&) { received.fetch_add(1, std::memory_order_release); });
        const std::vector<double> sample(static_cast<std::size_t>(items), 1.0);
        engine.Start();
        for (long i = 0; i < 1000; ++i) source.Write(0, sample);  // warm-up: first-step allocations
        while (received.load(std::memory_order_acquire) < 1000) std::this_thread::yield();
        const long before = bench::heapAllocations.load();
        for (long i = 0; i < Samples; ++i) source.Write(0, sample);
        while (received.load(std::memory_order_acquire) < 1000 + Samples) std::this_thread::yield();
        allocationsPerRun = bench::heapAllocations.load() - before;
        engine.Stop();
    }
    state.SetItemsProcessed(state.iterations() * Samples);
    state.counters["allocations_per_sample"] = double(allocationsPerRun) / Samples;
}
BENCHMARK(BM_UnitDelayThroughput)->Arg(1)->Arg(1000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
