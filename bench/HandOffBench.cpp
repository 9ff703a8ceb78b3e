// Hand-off latency between two threads, the engine beside three reference queues in the same
// process: the time from a writer's send to the reader holding the sample, median and 99th
// percentile, sent back to back (each send once the previous one arrived) and after an idle gap
// of 200 µs. Prints one table with each queue's ratio to the engine.
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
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

Figures Measure(Channel channel, std::chrono::microseconds gap, int samples) {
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

}  // namespace

int main() {
    DODO::SetLogToStandardError(false);
    constexpr int BackToBack = 50000, AfterGap = 5000;
    std::printf("%-22s %-14s %12s %12s %14s %14s\n", "hand-off", "queue", "median_us", "p99_us", "median/engine",
                "p99/engine");
    for (const auto& [label, gap, samples] :
         {std::tuple{"back to back", std::chrono::microseconds(0), BackToBack},
          std::tuple{"after a 200 us gap", std::chrono::microseconds(200), AfterGap}}) {
        dozeru::Engine engine;
        const Figures ours = Measure(EngineChannel(engine), gap, samples);
        bench::MutexQueue<double> mutexQueue;
        std::thread mutexReader;
        const Figures mutexFigures = Measure(PeerChannel(mutexQueue, mutexReader), gap, samples);
        auto spsc = std::make_unique<bench::SpscRing<double>>();
        std::thread spscReader;
        const Figures spscFigures = Measure(PeerChannel(*spsc, spscReader), gap, samples);
        auto sleepingSpsc = std::make_unique<bench::SleepingSpscRing<double>>();
        std::thread sleepingSpscReader;
        const Figures sleepingSpscFigures = Measure(PeerChannel(*sleepingSpsc, sleepingSpscReader), gap, samples);
        for (const auto& [queue, f] : {std::pair{"engine", ours}, std::pair{"mutex+condvar", mutexFigures},
                                       std::pair{"spsc polling", spscFigures},
                                       std::pair{"spsc sleeping", sleepingSpscFigures}})
            std::printf("%-22s %-14s %12.2f %12.2f %14.2f %14.2f\n", label, queue, f.medianUs, f.p99Us,
                        f.medianUs / ours.medianUs, f.p99Us / ours.p99Us);
    }
    return 0;
}
