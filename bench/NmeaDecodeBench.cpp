// The decoding work of one NMEA_RMC_Decoder step without the host hand-off: bounding the text,
// finding the tag, copying, splitting, the acceptance test and the ten conversions. Counts heap
// allocations made while decoding (goal: none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "NmeaLayouts.h"
#include "NmeaSentence.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Counting replacements of the global allocation functions (GCC cannot see that these pair up).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace pellmora::nmea;

void Decode(benchmark::State& state, const std::string& sample) {
    SentenceDecoder decoder;
    OutputValue values[OutputCount];
    const long before = allocations.load();
    for (auto _ : state) {
        const Text text = BoundedText(sample.data(), sample.size());
        const char* tag = FindTag(text, RmcLayout.tag);
        const bool accepted = tag != nullptr && decoder.Decode(RmcLayout, text, tag, values);
        benchmark::DoNotOptimize(accepted);
        benchmark::DoNotOptimize(values);
    }
    const long made = allocations.load() - before;
    state.SetItemsProcessed(state.iterations());
    state.counters["allocations"] = static_cast<double>(made);
}

// A sample holding one accepted RMC sentence.
void BM_DecodeRmcSentence(benchmark::State& state) {
    Decode(state, std::string("$GNRMC,123519.00,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,D,V*0C\r\n") + '\0');
}
BENCHMARK(BM_DecodeRmcSentence);

// A receiver's burst of one epoch with the RMC sentence after five others.
void BM_DecodeRmcInEpochBurst(benchmark::State& state) {
    Decode(state, std::string("$GNGGA,123519.00,4807.038,N,01131.000,E,1,12,0.9,545.4,M,46.9,M,,*47\r\n"
                              "$GNGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1,1*39\r\n"
                              "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r\n"
                              "$GNGNS,123519.00,4807.038,N,01131.000,E,AAN,12,0.9,545.4,46.9,,,V*5B\r\n"
                              "$GNVTG,084.4,T,,M,022.4,N,041.5,K,D*2C\r\n"
                              "$GNRMC,123519.00,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,D,V*0C\r\n") +
                  '\0');
}
BENCHMARK(BM_DecodeRmcInEpochBurst);

}  // namespace

BENCHMARK_MAIN();
