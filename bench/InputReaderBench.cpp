// Readings through the input-reader library: a trigger and one sampled Float64 input of a small
// component, fed from a host source on another thread.
// Counters: median and p99 time from the trigger element's publication to the data callback
// (µs), readings/s, and heap allocations per reading in steady state (counted by replacing the
// global operator new in this program).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "DODOClock.h"
#include "DODOComponent.h"
#include "DODOInputReader.h"
#include "DODOReport.h"
#include "DozeruEngine.h"
#include "DozeruHostModules.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Reading = std::function<void(std::int64_t timestamp, DODO::ArrayView<DODO::InputElt<void>> elements)>;
Reading g_onReading;  // what the component's data callback does; set before start

// "trigger" (FIFO) triggers a reading; "sampled" (sampling) is read with it.
class BenchReader : public DODOComponent {
public:
    using DODOComponent::DODOComponent;
    static DODOComponent* Instantiate(const char* name, DODOComponentDefinition& definition) {
        return new BenchReader(name, definition);
    }
    void Birth() override {
        m_inputs = {&Input("trigger"), &Input("sampled")};
        m_reader = DODO::MakeInputReader::detail_::make_Triggered(
            this, m_inputs[0], DODO::InputReaderOption::Triggered::TriggerKind(1),
            DODO::InputReaderOption::Triggered::SamplingBehavior(0), m_inputs,
            DODO::detail::null_input_reader_callback_t{},
            [](std::int64_t timestamp, DODO::ArrayView<DODO::InputElt<void>> elements) {
                g_onReading(timestamp, elements);
            },
            DODO::detail::null_input_reader_callback_t{}, -1, {}, {});
    }
    void Core() override {
        const std::int32_t result = dodo_input_reader_read(m_reader->Handle());
        if (result == -15) throw DODO::StopException;
        if (result < 0) Error("reading failed: " + std::to_string(result));
    }
    void Death() override { m_reader.reset(); }

private:
    std::vector<DODOInput*> m_inputs;
    std::unique_ptr<DODO::InputReader> m_reader;
};

DODOInputDefinition benchInputs[] = {
    {"trigger", nullptr, &DODO::FilterFloat64, DODO::FifoReader, 1},
    {"sampled", nullptr, &DODO::FilterFloat64, DODO::SamplingReader, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};
DODOOutputDefinition noOutputs[1];
DODOPropertyDefinition noProperties[1];
DODOActionDefinition noActions[1];
DODOComponentDefinition benchModel = {"BenchReader", "1.0", &BenchReader::Instantiate, nullptr, nullptr, 0,
                                      -1, benchInputs, -1, noOutputs, -1, noProperties, -1, noActions,
                                      128, 1, true};

// The diagram: trigger and sampled sources into one reader.
struct Diagram {
    Diagram() {
        DODO::SetLogToStandardError(false);
        DODO::SetInputReaderLibraryArgument(DOZERU_INPUT_READER_PATH);
        DODOComponent& reader = engine.AddComponent(benchModel, "reader");
        engine.Connect(trigger.Out(), reader.Input("trigger"));
        engine.Connect(sampled.Out(), reader.Input("sampled"));
    }
    dozeru::Engine engine;
    dozeru::HostSource& trigger = engine.AddSource("trigger", DODO::TypeFloat64, 1);
    dozeru::HostSource& sampled = engine.AddSource("sampled", DODO::TypeFloat64, 1);
};

// One reading at a time, the reader asleep each time: publication (timestamp 0 becomes the time
// of issue) to the data callback holding both elements.
void BM_ReadingHandOff(benchmark::State& state) {
    Diagram diagram;
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<double> latencies;
    latencies.reserve(1'000'000);
    long received = 0;
    g_onReading = [&](std::int64_t timestamp, DODO::ArrayView<DODO::InputElt<void>> elements) {
        const std::int64_t now = DODO::CurrentTime(true, true);
        benchmark::DoNotOptimize(*elements[1].DataAs<double>(0));
        std::lock_guard<std::mutex> guard(lock);
        latencies.push_back(double(now - timestamp));
        ++received;
        arrived.notify_one();
    };
    diagram.engine.Start();
    diagram.sampled.Write(0, std::vector<double>{2.0});
    const std::vector<double> sample{1.0};
    long sent = 0;
    for (auto _ : state) {
        diagram.trigger.Write(0, sample);
        ++sent;
        std::unique_lock<std::mutex> guard(lock);
        arrived.wait(guard, [&] { return received == sent; });
    }
    diagram.engine.Stop();
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_us"] = latencies.empty() ? 0.0 : latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies.empty() ? 0.0 : latencies[latencies.size() * 99 / 100];
}
BENCHMARK(BM_ReadingHandOff)->Iterations(20000)->UseRealTime();

// Trigger elements as fast as the reader takes them, the sampled input written now and then.
void BM_ReadingThroughput(benchmark::State& state) {
    constexpr long Readings = 500'000;
    constexpr long WarmUp = 1000;
    long allocationsPerRun = 0;
    for (auto _ : state) {
        Diagram diagram;
        std::atomic<long> received{0};
        g_onReading = [&](std::int64_t, DODO::ArrayView<DODO::InputElt<void>> elements) {
            benchmark::DoNotOptimize(*elements[0].DataAs<double>(0));
            received.fetch_add(1, std::memory_order_release);
        };
        diagram.engine.Start();
        const std::vector<double> sample{1.0};
        diagram.sampled.Write(0, sample);
        for (long i = 0; i < WarmUp; ++i) diagram.trigger.Write(0, sample);
        while (received.load(std::memory_order_acquire) < WarmUp) std::this_thread::yield();
        const long before = g_allocations.load();
        for (long i = 0; i < Readings; ++i) {
            diagram.trigger.Write(0, sample);
            if (i % 64 == 0) diagram.sampled.Write(0, sample);
        }
        while (received.load(std::memory_order_acquire) < WarmUp + Readings) std::this_thread::yield();
        allocationsPerRun = g_allocations.load() - before;
        diagram.engine.Stop();
    }
    state.SetItemsProcessed(state.iterations() * Readings);
    state.counters["allocations_per_reading"] = double(allocationsPerRun) / Readings;
}
BENCHMARK(BM_ReadingThroughput)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
