// Hand-off latency between two threads, the engine beside three reference queues in the same
// process: the time from a writer's send to the reader holding the sample, median and 99th
// percentile, sent back to back (each send once the previous one arrived) and after an idle gap
// of 200 µs. The queues take turns over several rounds, each with threads of its own: where two
// threads land (cores that share a cache or not) changes a hand-off several times over, and every
// queue meets the same mix. Prints one table with each queue's ratio to the engine.
// `--busy N` starts N spinning processes beside it first (POSIX): the same figures on a loaded
// machine. Each queue also shows its reader thread's CPU use (% of a core).
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
#ifndef _WIN32
#include "BusyProcesses.h"
#endif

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

// The calling thread's CPU time in seconds.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Run {
    std::vector<double> latenciesUs;
    double readerCpuShare;  // the reader thread's CPU time over the wall time, first to last sample
};

Run Measure(Channel channel, std::chrono::microseconds gap, int samples) {
    std::vector<double> latencies(std::size_t(samples), 0.0);
    std::atomic<int> received{0};
    double firstCpu = 0, lastCpu = 0;
    Clock::time_point firstWall, lastWall;
    channel.start([&](double sentNs) {
        const int index = received.load(std::memory_order_relaxed);
        latencies[std::size_t(index)] = (NowNs() - sentNs) / 1000.0;
        if (index == 0 || index == samples - 1) {
            (index == 0 ? firstCpu : lastCpu) = ThreadCpuSeconds();
            (index == 0 ? firstWall : lastWall) = Clock::now();
        }
        received.store(index + 1, std::memory_order_release);
    });
    for (int i = 0; i < samples; ++i) {
        const Clock::time_point due = Clock::now() + gap;
        while (Clock::now() < due) _mm_pause();  // an exact idle gap, the reader left alone
        channel.send(NowNs());
        while (received.load(std::memory_order_acquire) <= i) _mm_pause();
    }
    channel.stop();
    return {latencies, (lastCpu - firstCpu) / std::chrono::duration<double>(lastWall - firstWall).count()};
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
                    double ns = 0;
                    while (queue.Pop(ns)) arrived(ns);
                });
            },
            [&queue](double ns) { queue.Push(ns); },
            [&queue, &reader] {
                queue.Close();
                reader.join();
            }};
}

Run EngineLatencies(std::chrono::microseconds gap, int samples) {
    dozeru::Engine engine;
    return Measure(EngineChannel(engine), gap, samples);
}

template <class Queue>
Run PeerLatencies(std::chrono::microseconds gap, int samples) {
    auto queue = std::make_unique<Queue>();
    std::thread reader;
    return Measure(PeerChannel(*queue, reader), gap, samples);
}

}  // namespace

int main(int argc, char** argv) {
    const bool busyOption = argc == 3 && std::strcmp(argv[1], "--busy") == 0;
    if (argc != 1 && !busyOption) {
        std::fprintf(stderr, "usage: %s [--busy PROCESSES]\n", argv[0]);
        return 2;
    }
    const int busyCount = busyOption ? std::atoi(argv[2]) : 0;
#ifdef _WIN32
    if (busyCount > 0) {
        std::fprintf(stderr, "--busy: not on Windows\n");
        return 2;
    }
#else
    const bench::BusyProcesses busy(busyCount);  // before any thread: the children only spin
#endif
    DODO::SetLogToStandardError(false);
    std::printf("beside %d busy processes\n", busyCount);
    constexpr int Rounds = 5, BackToBack = 50000, AfterGap = 5000;
    using Latencies = Run (*)(std::chrono::microseconds, int);
    const std::vector<std::pair<const char*, Latencies>> queues = {
        {"engine", EngineLatencies},
        {"mutex+condvar", PeerLatencies<bench::MutexQueue<double>>},
        {"spsc polling", PeerLatencies<bench::SpscRing<double>>},
        {"spsc sleeping", PeerLatencies<bench::SleepingSpscRing<double>>},
    };
    std::printf("%-22s %-14s %12s %12s %14s %14s %14s\n", "hand-off", "queue", "median_us", "p99_us", "median/engine",
                "p99/engine", "reader_cpu_%");
    for (const auto& [label, gap, samples] :
         {std::tuple{"back to back", std::chrono::microseconds(0), BackToBack},
          std::tuple{"after a 200 us gap", std::chrono::microseconds(200), AfterGap}}) {
        std::vector<std::vector<double>> pooled(queues.size());
        std::vector<double> cpuShares(queues.size(), 0.0);
        for (int round = 0; round < Rounds; ++round)
            for (std::size_t q = 0; q < queues.size(); ++q) {
                const Run run = queues[q].second(gap, samples / Rounds);
                pooled[q].insert(pooled[q].end(), run.latenciesUs.begin(), run.latenciesUs.end());
                cpuShares[q] += run.readerCpuShare / Rounds;
            }
        const Figures engine = Summarize(pooled[0]);
        for (std::size_t q = 0; q < queues.size(); ++q) {
            const Figures f = Summarize(pooled[q]);
            std::printf("%-22s %-14s %12.2f %12.2f %14.2f %14.2f %14.0f\n", label, queues[q].first, f.medianUs, f.p99Us,
                        f.medianUs / engine.medianUs, f.p99Us / engine.p99Us, cpuShares[q] * 100);
        }
    }
    return 0;
}
