// Throughput of a chain of relay threads: the engine's UnitDelays beside the same chain built from
// the reference queues, in one process. A producer parses decimal rows into doubles and sends them
// through 1 or 8 relays, each on a thread of its own, to a consumer that formats them back into
// rows (the work of `dozeru run`'s feed and recorder, without the files). Every queue holds 128
// elements, as the UnitDelay's FIFO does. Prints rows/s and CPU per row, and for each queue the
// chain of 8's share of the chain of 1's rate and the CPU per row each added stage costs: what the
// best queues keep of a chain on this machine, beside what the engine keeps.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DODOReport.h"
#include "DozeruEngine.h"
#include "DozeruHostModules.h"
#include "DozeruPackage.h"
#include "HandOffPeers.h"

namespace {

constexpr long Rows = 500000;
constexpr std::size_t FifoSize = 128;
constexpr int Repetitions = 3;

struct Figures {
    double rowsPerSecond, cpuUsPerRow;
};

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

const std::string& RowsText() {
    static const std::string text = [] {
        std::string rows;
        char number[32];
        for (long i = 0; i < Rows; ++i) {
            std::snprintf(number, sizeof number, "%.17g\n", double(i) * 0.001 - 250.0);
            rows += number;
        }
        return rows;
    }();
    return text;
}

// The producer's work: parses every row and hands each value to `send`.
void ParseRows(const std::function<void(double)>& send) {
    const char* cursor = RowsText().c_str();
    for (long i = 0; i < Rows; ++i) {
        char* end;
        send(std::strtod(cursor, &end));
        cursor = end + 1;
    }
}

// The consumer's work: formats one row as the recorder does.
class RowFormatter {
public:
    void Format(double value) { std::snprintf(m_row, sizeof m_row, "%ld,1,%.17g\n", m_rows++, value); }
    long Rows() const { return m_rows; }

private:
    char m_row[64];
    long m_rows = 0;
};

// Times `run` (which returns once the consumer has every row), wall and process CPU.
Figures Time(const std::function<void()>& run) {
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {double(Rows) / seconds, (ProcessCpuSeconds() - cpuBefore) * 1e6 / double(Rows)};
}

Figures EngineChain(dozeru::Package& package, int stages) {
    dozeru::Engine engine;
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1, FifoSize);
    DODOOutput* output = &source.Out();
    for (int i = 0; i < stages; ++i) {
        DODOComponent& delay = engine.AddComponent(*package.Find("UnitDelay"), "d" + std::to_string(i));
        engine.Connect(*output, delay.Input("input"));
        output = &delay.Output("output");
    }
    dozeru::HostProbe& probe = engine.AddProbe("recorder", *output);
    RowFormatter formatter;
    std::atomic<long> received{0};
    probe.SetCallback([&](DODOIOElt& element) {
        formatter.Format(element.Float64(0));
        received.store(formatter.Rows(), std::memory_order_release);
    });
    return Time([&] {
        engine.Start();
        ParseRows([&](double value) { source.Write(0, &value, 1); });
        while (received.load(std::memory_order_acquire) < Rows) std::this_thread::yield();
        engine.Stop();
    });
}

template <class Queue>
Figures PeerChain(int stages) {
    std::vector<std::unique_ptr<Queue>> queues;
    for (int i = 0; i <= stages; ++i) queues.push_back(std::make_unique<Queue>());
    return Time([&] {
        std::vector<std::thread> threads;
        for (int i = 0; i < stages; ++i)
            threads.emplace_back([&queues, i] {
                double value;
                while (queues[std::size_t(i)]->Pop(value)) queues[std::size_t(i) + 1]->Push(value);
                queues[std::size_t(i) + 1]->Close();
            });
        threads.emplace_back([&queues, stages] {
            RowFormatter formatter;
            double value;
            while (queues[std::size_t(stages)]->Pop(value)) formatter.Format(value);
        });
        ParseRows([&](double value) { queues[0]->Push(value); });
        queues[0]->Close();
        for (std::thread& thread : threads) thread.join();
    });
}

// The median of a few runs, by rate.
Figures Median(const std::function<Figures()>& run) {
    std::vector<Figures> runs;
    for (int i = 0; i < Repetitions; ++i) runs.push_back(run());
    std::sort(runs.begin(), runs.end(), [](const Figures& a, const Figures& b) { return a.rowsPerSecond < b.rowsPerSecond; });
    return runs[runs.size() / 2];
}

}  // namespace

int main() {
    DODO::SetLogToStandardError(false);
    dozeru::Package package(PELLMORA_PACKAGE_PATH);
    RowsText();
    const std::vector<std::pair<const char*, std::function<Figures(int)>>> queues = {
        {"engine", [&](int stages) { return EngineChain(package, stages); }},
        {"mutex+condvar", PeerChain<bench::MutexQueue<double, FifoSize>>},
        {"spsc polling", PeerChain<bench::SpscRing<double, FifoSize>>},
        {"spsc sleeping", PeerChain<bench::SleepingSpscRing<double, FifoSize>>},
    };
    std::printf("%-14s %14s %12s %14s %12s %10s %22s\n", "queue", "chain1_rows/s", "chain1_cpu", "chain8_rows/s",
                "chain8_cpu", "of_chain1", "cpu_us_per_added_stage");
    for (const auto& [name, chain] : queues) {
        const Figures one = Median([&] { return chain(1); });
        const Figures eight = Median([&] { return chain(8); });
        std::printf("%-14s %14.0f %12.2f %14.0f %12.2f %10.2f %22.2f\n", name, one.rowsPerSecond, one.cpuUsPerRow,
                    eight.rowsPerSecond, eight.cpuUsPerRow, eight.rowsPerSecond / one.rowsPerSecond,
                    (eight.cpuUsPerRow - one.cpuUsPerRow) / 7.0);
    }
    return 0;
}
