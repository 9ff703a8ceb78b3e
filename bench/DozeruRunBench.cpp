// End-to-end throughput of `dozeru run`: 1,000,000 Float64 rows fed from a CSV file through a
// chain of UnitDelays (1 and 8) into a recorder, timed from process start to exit, with the CPU
// time the process took per row. The floor beside it: one thread that reads, parses and writes
// the same CSV; each run prints its share of that floor's rate ("of_floor"), and the chain of 8 its
// share of the chain of 1's rate ("of_chain1") and the CPU per row each added stage costs.
// Then the streaming chain feed -> UnitDelay(3) -> GaussianNoiseGenerator -> recorder, alone and
// beside 16 busy processes (spinning children of the benchmark): its time under load over its
// time alone ("of_alone").
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "BusyProcesses.h"
#include "DozeruRun.h"

namespace {

constexpr int Samples = 1000000;
double g_floorRowsPerSecond = 0.0;
// The chain of 1, measured first: longer chains print their share of its rate and the CPU each
// stage adds per row.
double g_oneStageRowsPerSecond = 0.0;
double g_oneStageCpuPerRow = 0.0;

pellmora::test::ScratchFolder& Folder() {
    static pellmora::test::ScratchFolder folder;
    static const bool written = [] {
        std::string data;
        char number[32];
        for (int i = 0; i < Samples; ++i) {
            std::snprintf(number, sizeof number, "%.17g\n", i * 0.001 - 250.0);
            data += number;
        }
        folder.Write("samples.csv", data);
        return true;
    }();
    (void)written;
    return folder;
}

double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One thread: read each row, parse it, write it as the recorder would (timestamp, size, value).
void BM_OneThreadCsvFloor(benchmark::State& state) {
    const std::string input = Folder() / "samples.csv";
    const std::string output = Folder() / "floor.csv";
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::FILE* in = std::fopen(input.c_str(), "r");
        std::FILE* out = std::fopen(output.c_str(), "w");
        char line[64];
        long row = 0;
        while (std::fgets(line, sizeof line, in)) {
            const double value = std::strtod(line, nullptr);
            std::fprintf(out, "%ld,1,%.17g\n", row++, value);
        }
        std::fclose(in);
        std::fclose(out);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_floorRowsPerSecond = Samples * double(state.iterations()) / seconds;
    state.counters["rows_per_second"] = g_floorRowsPerSecond;
}
BENCHMARK(BM_OneThreadCsvFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// state.range(0) UnitDelays in a chain (1 first: the longer chains are compared with it).
void BM_DozeruRunUnitDelayChain(benchmark::State& state) {
    const int stages = int(state.range(0));
    std::string text;
    for (int i = 0; i < stages; ++i) text += "component d" + std::to_string(i) + " UnitDelay\n";
    for (int i = 1; i < stages; ++i) text += "connect d" + std::to_string(i - 1) + ".output d" + std::to_string(i) + ".input\n";
    text += "feed d0.input float64 samples.csv\nrecord d" + std::to_string(stages - 1) + ".output out/delayed.csv\nrun\n";
    const std::string diagram = Folder().Write("chain" + std::to_string(stages) + ".diagram", text);
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = ChildCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const pellmora::test::DozeruResult result =
            pellmora::test::RunDozeru({"run", diagram, "--package", PELLMORA_PACKAGE_PATH});
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += ChildCpuSeconds() - cpuBefore;
        if (result.status != 0) state.SkipWithError(result.output.c_str());
    }
    const double rows = double(Samples) * double(state.iterations());
    const double rowsPerSecond = rows / seconds, cpuPerRow = cpu * 1e6 / rows;
    state.counters["rows_per_second"] = rowsPerSecond;
    state.counters["cpu_us_per_row"] = cpuPerRow;
    if (g_floorRowsPerSecond > 0) state.counters["of_floor"] = rowsPerSecond / g_floorRowsPerSecond;
    if (stages == 1) {
        g_oneStageRowsPerSecond = rowsPerSecond;
        g_oneStageCpuPerRow = cpuPerRow;
    } else if (g_oneStageRowsPerSecond > 0) {
        state.counters["of_chain1"] = rowsPerSecond / g_oneStageRowsPerSecond;
        state.counters["cpu_us_per_added_stage"] = (cpuPerRow - g_oneStageCpuPerRow) / (stages - 1);
    }
}
BENCHMARK(BM_DozeruRunUnitDelayChain)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

double g_noiseChainAloneSeconds = 0.0;

// feed -> UnitDelay(3) -> GaussianNoiseGenerator -> recorder beside state.range(0) busy processes
// (none first: the loaded runs are compared with it).
void BM_DozeruRunNoiseChainBesideBusyProcesses(benchmark::State& state) {
    Folder().Write("sample_hz.csv", "1\n");
    const std::string diagram = Folder().Write("noise.diagram",
                                               "component d UnitDelay\n"
                                               "set d.delay_length 3\n"
                                               "component noise GaussianNoiseGenerator\n"
                                               "feed noise.SampleHz float64 sample_hz.csv\n"
                                               "feed d.input float64 samples.csv\n"
                                               "connect d.output noise.Covariance\n"
                                               "record noise.GaussianNoise out/noise.csv\n"
                                               "run\n");
    const bench::BusyProcesses busy(int(state.range(0)));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pellmora::test::DozeruResult result =
            pellmora::test::RunDozeru({"run", diagram, "--package", PELLMORA_PACKAGE_PATH});
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result.status != 0) state.SkipWithError(result.output.c_str());
    }
    seconds /= double(state.iterations());
    state.counters["rows_per_second"] = Samples / seconds;
    if (state.range(0) == 0)
        g_noiseChainAloneSeconds = seconds;
    else if (g_noiseChainAloneSeconds > 0)
        state.counters["of_alone"] = seconds / g_noiseChainAloneSeconds;
}
BENCHMARK(BM_DozeruRunNoiseChainBesideBusyProcesses)
    ->Arg(0)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
