// End-to-end throughput of `dozeru run`: 1,000,000 Float64 samples fed from a CSV file through
// UnitDelay into a recorder, timed from process start to exit (goal: at least 300,000 rows/s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "DozeruRun.h"

namespace {

constexpr int Samples = 1000000;

void BM_DozeruRunUnitDelayIntoRecorder(benchmark::State& state) {
    pellmora::test::ScratchFolder folder;
    std::string data;
    char number[32];
    for (int i = 0; i < Samples; ++i) {
        std::snprintf(number, sizeof number, "%.17g\n", i * 0.001 - 250.0);
        data += number;
    }
    folder.Write("samples.csv", data);
    const std::string diagram = folder.Write("bench.diagram",
                                             "component d UnitDelay\n"
                                             "feed d.input float64 samples.csv\n"
                                             "record d.output out/delayed.csv\n"
                                             "run\n");
    for (auto _ : state) {
        const pellmora::test::DozeruResult result =
            pellmora::test::RunDozeru({"run", diagram, "--package", PELLMORA_PACKAGE_PATH});
        if (result.status != 0) state.SkipWithError(result.output.c_str());
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(Samples) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DozeruRunUnitDelayIntoRecorder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
