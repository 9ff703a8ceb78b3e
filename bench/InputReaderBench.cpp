// Readings through the input-reader library: a trigger and one sampled Float64 input of a small
// component, fed from a host source on another thread.
// Counters: median and p99 time from the trigger's write to the data callback (ns), beside the
// same hand-off into a probe without the library; readings/s; and heap allocations per reading in steady state (counted by replacing the
// global operator new in this program).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
#include "HeapAllocationCount.h"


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

// One element in flight at a time, the reader asleep each time: from the writer's call to the
// reader holding it, on the steady clock (ns). `Prepare` installs the reader's callback, which
// calls Arrived() once it holds the element.
class HandOffTimer {
public:
    void Arrived() {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> guard(m_lock);
        m_latencies.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_sentAt).count()));
        ++m_received;
        m_arrived.notify_one();
    }
    template <class Write>
    void Run(benchmark::State& state, Write write) {
        m_latencies.reserve(1'000'000);
        long sent = 0;
        for (auto _ : state) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_sentAt = std::chrono::steady_clock::now();
            }
            write();
            ++sent;
            std::unique_lock<std::mutex> guard(m_lock);
            m_arrived.wait(guard, [&] { return m_received == sent; });
        }
        std::sort(m_latencies.begin(), m_latencies.end());
        state.counters["median_ns"] = m_latencies.empty() ? 0.0 : m_latencies[m_latencies.size() / 2];
        state.counters["p99_ns"] = m_latencies.empty() ? 0.0 : m_latencies[m_latencies.size() * 99 / 100];
    }

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::chrono::steady_clock::time_point m_sentAt;
    std::vector<double> m_latencies;
    long m_received = 0;
};

// A reading of the trigger and the sampled input through the library.
void BM_ReadingHandOff(benchmark::State& state) {
    Diagram diagram;
    HandOffTimer timer;
    g_onReading = [&](std::int64_t, DODO::ArrayView<DODO::InputElt<void>> elements) {
        benchmark::DoNotOptimize(*elements[1].DataAs<double>(0));
        timer.Arrived();
    };
    diagram.engine.Start();
    diagram.sampled.Write(0, std::vector<double>{2.0});
    const std::vector<double> sample{1.0};
    timer.Run(state, [&] { diagram.trigger.Write(0, sample); });
    diagram.engine.Stop();
}
BENCHMARK(BM_ReadingHandOff)->Iterations(20000)->UseRealTime();

// The same hand-off without the library: the trigger source straight into a probe.
void BM_FifoHandOffAlone(benchmark::State& state) {
    DODO::SetLogToStandardError(false);
    dozeru::Engine engine;
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1);
    dozeru::HostProbe& probe = engine.AddProbe("probe", source.Out());
    HandOffTimer timer;
    probe.SetCallback([&](DODOIOElt& element) {
        benchmark::DoNotOptimize(element.Float64(0));
        timer.Arrived();
    });
    engine.Start();
    const std::vector<double> sample{1.0};
    timer.Run(state, [&] { source.Write(0, sample); });
    engine.Stop();
}
BENCHMARK(BM_FifoHandOffAlone)->Iterations(20000)->UseRealTime();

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
        const long before = bench::heapAllocations.load();
        for (long i = 0; i < Readings; ++i) {
            diagram.trigger.Write(0, sample);
            if (i % 64 == 0) diagram.sampled.Write(0, sample);
        }
        while (received.load(std::memory_order_acquire) < WarmUp + Readings) std::this_thread::yield();
        allocationsPerRun = bench::heapAllocations.load() - before;
        diagram.engine.Stop();
    }
    state.SetItemsProcessed(state.iterations() * Readings);
    state.counters["allocations_per_reading"] = double(allocationsPerRun) / Readings;
}
BENCHMARK(BM_ReadingThroughput)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
