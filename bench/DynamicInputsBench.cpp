// Inputs declared by Dynamic: MaxMinMeanforMultipleSignals with "n_input_signal" n, through the
// loaded package. The time per input stays flat as n grows when declaring and looking up by
// name cost O(1) each.
#include <benchmark/benchmark.h>

#include <string>

#include "DODOReport.h"
#include "DozeruEngine.h"
#include "DozeruPackage.h"

namespace {

dozeru::Package& ThePackage() {
    static dozeru::Package package(PELLMORA_PACKAGE_PATH);
    return package;
}

void BM_DeclareInputs(benchmark::State& state) {
    DODO::SetLogToStandardError(false);
    const std::string count = std::to_string(state.range(0));
    for (auto _ : state) {
        dozeru::Engine engine;
        DODOComponent& component = engine.AddComponent(*ThePackage().Find("MaxMinMeanforMultipleSignals"), "m");
        engine.SetProperty(component, "n_input_signal", count);
        benchmark::DoNotOptimize(component.FindInput(("input_signal" + count).c_str()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeclareInputs)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
