// WT901B decoding throughput, one packet group (77 bytes) per sample:
//  - Receiver: the host-free decoding step alone (append, resynchronise/walk, decode, consume);
//  - Component: the loaded package in a running diagram, a host source feeding the decoder and a
//    reader on each of its eighteen outputs. Its figure is bound by the host's hand-off of every
//    published element to a reader thread (eighteen wake-ups per sample), not by the decoder.
// The counter "allocations/sample" counts heap allocations of the whole process per sample.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "DozeruEngine.h"
#include "DozeruHostModules.h"
#include "DozeruPackage.h"
#include "WT901BPacket.h"
#include "WT901BReceiver.h"
#include "WT901BStream.h"

namespace {
std::atomic<std::uint64_t> g_allocations{0};
}

// Counting replacements of the global allocation functions (kept out of line so that the
// compiler does not pair an inlined malloc with a sized delete).
__attribute__((noinline)) void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* memory) noexcept { std::free(memory); }
__attribute__((noinline)) void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

namespace wt = pellmora::wt901b;
using pellmora::test::wt901b::Bytes;
using pellmora::test::wt901b::Group;

void DecodePacket(std::uint8_t type, const std::uint8_t* packet) {
    switch (type) {
    case wt::TimeType: benchmark::DoNotOptimize(wt::DecodeTime(packet)); break;
    case wt::AccelerationType: benchmark::DoNotOptimize(wt::DecodeAcceleration(packet)); break;
    case wt::AngleType: benchmark::DoNotOptimize(wt::DecodeAngles(packet)); break;
    case wt::MagneticFieldType: benchmark::DoNotOptimize(wt::DecodeMagneticField(packet)); break;
    case wt::PortDataType: benchmark::DoNotOptimize(wt::DecodePortData(packet)); break;
    case wt::AirPressureType: benchmark::DoNotOptimize(wt::DecodeAirPressure(packet)); break;
    case wt::QuaternionType: benchmark::DoNotOptimize(wt::DecodeQuaternion(packet)); break;
    default: break;
    }
}

void SetCounters(benchmark::State& state, std::size_t bytesPerSample, std::uint64_t allocations) {
    const auto samples = static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytesPerSample));
    state.counters["allocations/sample"] = static_cast<double>(allocations) / samples;
}

void Receiver(benchmark::State& state) {
    const Bytes group = Group(100);
    auto receiver = std::make_unique<wt::WT901BReceiver>();
    receiver->Reset();
    const std::uint64_t allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        receiver->Append(group.data(), group.size());
        for (auto walked = receiver->NextGroup(); !walked.Empty(); walked = receiver->NextGroup())
            for (std::size_t i = 0; i < walked.count; ++i) DecodePacket(walked.types[i], receiver->Packet(walked, i));
        receiver->Consume();
    }
    SetCounters(state, group.size(), g_allocations.load() - allocationsBefore);
    if (receiver->BufferedBytes() != 0) state.SkipWithError("the decoder fell behind the stream");
}
BENCHMARK(Receiver);

void Component(benchmark::State& state) {
    static dozeru::Package package(PELLMORA_PACKAGE_PATH);
    const Bytes group = Group(100);
    dozeru::Engine engine;
    DODOComponent& decoder = engine.AddComponent(*package.Find("WitMortion_WT901B"), "imu");
    dozeru::HostSource& source = engine.AddSource("serial", DODO::TypeUnsignedInteger8, 128);
    engine.Connect(source.Out(), decoder.Input("serial_input"));
    std::atomic<std::uint64_t> quaternions{0};
    for (const auto& output : decoder.Outputs()) {
        dozeru::HostProbe& probe = engine.AddProbe(std::string("probe_") + output->ShortName(), *output);
        if (std::string(output->ShortName()) == "Quaternion")
            probe.SetCallback([&quaternions](DODOIOElt&) { quaternions.fetch_add(1, std::memory_order_relaxed); });
        else
            probe.SetCallback([](DODOIOElt&) {});
    }
    engine.Start();
    std::int64_t timestamp = 1;
    const std::uint64_t allocationsBefore = g_allocations.load();
    for (auto _ : state) source.Write(timestamp++, group.data(), static_cast<std::int32_t>(group.size()));
    if (!engine.WaitUntilIdle(std::chrono::seconds(30))) state.SkipWithError("the diagram did not go idle");
    SetCounters(state, group.size(), g_allocations.load() - allocationsBefore);
    engine.Stop();
    if (quaternions.load() != static_cast<std::uint64_t>(state.iterations())) state.SkipWithError("not one group decoded per sample");
}
BENCHMARK(Component)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
