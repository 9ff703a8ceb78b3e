// Hand-off latency between two threads, the engine beside three reference queues in the same
// process: the time from a writer's send to the reader holding the sample, median and 99th
// percentile, sent back to back (each send once the previous one arrived) and after an idle gap
// of 200 µs. The queues take turns over several rounds, each with threads of its own: where two
// threads land (cores that share a cache or not) changes a hand-off several times over, and every
// queue meets the same mix. Prints one table with each queue's ratio to the engine.
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "DODOReport.h"
#include "DozeruEngine.h"
#include "DozeruHostModules.h"
#include "HandOffPeers.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point Origin = Clock::now();

double NowNs() { return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - Origin).count()); }

struct Figures {
    double medianUs, p99Us;
};

// Drives one channel: `send(ns)` hands a timestamp to the reader, whose receipt calls `arrived`
// (given to `start`) on its own thread.
struct Channel {
    std::function<void(std::function<void(double)>)> start;
    std::function<void(double)> send;
    std::function<void()> stop;
};

std::vector<double> Measure(Channel channel, std::chrono::microseconds gap, int samples) {
    std::vector<double> latencies(std::size_t(samples), 0.0);
    std::atomic<int> received{0};
    channel.start([&](double sentNs) {
        const int index = received.load(std::memory_order_relaxed);
        latencies[std::size_t(index)] = (NowNs() - sentNs) / 1000.0;
        received.store(index + 1, std::memory_order_release);
    });
    for (int i = 0; i < samples; ++i) {
        const Clock::time_point due = Clock::now() + gap;
        while (Clock::now() < due) _mm_pause();  // an exact idle gap, the reader left alone
        channel.send(NowNs());
        while (received.load(std::memory_order_acquire) <= i) _mm_pause();
    }
    channel.stop();
    return latencies;
}

Figures Summarize(std::vector<double> latencies) {
    std::sort(latencies.begin(), latencies.end());
    return {latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100]};
}

Channel EngineChannel(dozeru::Engine& engine) {
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1);
    dozeru::HostProbe& probe = engine.AddProbe("probe", source.Out());
    return {[&engine, &probe](std::function<void(double)> arrived) {
                probe.SetCallback([arrived](DODOIOElt& element) { arrived(element.Float64(0)); });
                engine.Start();
            },
            [&source](double ns) { source.Write(0, &ns, 1); }, [&engine] { engine.Stop(); }};
}

template <class Queue>
Channel PeerChannel(Queue& queue, std::thread& reader) {
    return {[&queue, &reader](std::function<void(double)> arrived) {
                reader = std::thread([&queue, arrived] {
                    double ns;
                    while (queue.Pop(ns)) arrived(ns);
                });
            },
            [&queue](double ns) { queue.Push(ns); },
            [&queue, &reader] {
                queue.Close();
                reader.join();
            }};
}

std::vector<double> EngineLatencies(std::chrono::microseconds gap, int samples) {
    dozeru::Engine engine;
    return Measure(EngineChannel(engine), gap, samples);
}

template <class Queue>
std::vector<double> PeerLatencies(std::chrono::microseconds gap, int samples) {
    auto queue = std::make_unique<Queue>();
    std::thread reader;
    return Measure(PeerChannel(*queue, reader), gap, samples);
}

}  // namespace

int main() {
    DODO::SetLogToStandardError(false);
    constexpr int Rounds = 5, BackToBack = 50000, AfterGap = 5000;
    using Latencies = std::vector<double> (*)(std::chrono::microseconds, int);
    const std::vector<std::pair<const char*, Latencies>> queues = {
        {"engine", EngineLatencies},
        {"mutex+condvar", PeerLatencies<bench::MutexQueue<double>>},
        {"spsc polling", PeerLatencies<bench::SpscRing<double>>},
        {"spsc sleeping", PeerLatencies<bench::SleepingSpscRing<double>>},
    };
    std::printf("%-22s %-14s %12s %12s %14s %14s\n", "hand-off", "queue", "median_us", "p99_us", "median/engine",
                "p99/engine");
    for (const auto& [label, gap, samples] :
         {std::tuple{"back to back", std::chrono::microseconds(0), BackToBack},
          std::tuple{"after a 200 us gap", std::chrono::microseconds(200), AfterGap}}) {
        std::vector<std::vector<double>> pooled(queues.size());
        for (int round = 0; round < Rounds; ++round)
            for (std::size_t q = 0; q < queues.size(); ++q) {
                const std::vector<double> latencies = queues[q].second(gap, samples / Rounds);
                pooled[q].insert(pooled[q].end(), latencies.begin(), latencies.end());
            }
        const Figures engine = Summarize(pooled[0]);
        for (std::size_t q = 0; q < queues.size(); ++q) {
            const Figures f = Summarize(pooled[q]);
            std::printf("%-22s %-14s %12.2f %12.2f %14.2f %14.2f\n", label, queues[q].first, f.medianUs, f.p99Us,
                        f.medianUs / engine.medianUs, f.p99Us / engine.p99Us);
        }
    }
    return 0;
}
