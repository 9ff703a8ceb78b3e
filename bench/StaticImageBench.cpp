// Filling a 1920 × 1080 image with one value: the fill alone, and whole images written by the
// loaded StaticImageGenerator with no pause ("pPeriod" 0) to a probe that only counts them.
// Goal for the colour fill: at least 2 GB/s of image bytes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "DODOIplImage.h"
#include "DozeruEngine.h"
#include "DozeruHostModules.h"
#include "DozeruPackage.h"
#include "UniformImage.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

void FillUniformImage(benchmark::State& state, const char* channelSeq) {
    _IplImage image = DODO::IplImageModel(Width, Height, channelSeq, DODO::IplDataOrderPixel, DODO::IplDepth8U, 8);
    std::unique_ptr<char[]> pixels(new char[static_cast<std::size_t>(image.imageSize)]());
    image.imageData = pixels.get();
    image.imageDataOrigin = pixels.get();
    const std::uint8_t pixel[3] = {30, 20, 10};
    for (auto _ : state) {
        pellmora::FillUniformImage(image, pixel);
        benchmark::DoNotOptimize(pixels.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * image.imageSize);
}
BENCHMARK_CAPTURE(FillUniformImage, BGR, "BGR");
BENCHMARK_CAPTURE(FillUniformImage, GRAY, "GRAY");

// Images through the engine: each iteration waits for the next image the probe has read.
void GeneratorImages(benchmark::State& state, const char* format) {
    static dozeru::Package package(PELLMORA_PACKAGE_PATH);
    dozeru::Engine engine;
    DODOComponent& gen = engine.AddComponent(*package.Find("StaticImageGenerator"), "gen");
    engine.SetProperty(gen, "image_format", format);
    engine.SetProperty(gen, "X_pixels", std::to_string(Width));
    engine.SetProperty(gen, "Y_pixels", std::to_string(Height));
    engine.SetProperty(gen, "pPeriod", "0");
    std::mutex lock;
    std::condition_variable arrived;
    std::uint64_t count = 0;
    std::int64_t imageSize = 0;
    dozeru::HostProbe& probe = engine.AddProbe("probe", gen.Output("Image"));
    probe.SetCallback([&](DODOIOElt& element) {
        std::lock_guard<std::mutex> guard(lock);
        imageSize = static_cast<const _IplImage*>(element.Data())->imageSize;
        ++count;
        arrived.notify_all();
    });
    engine.Start();
    std::uint64_t seen = 0;
    for (auto _ : state) {
        std::unique_lock<std::mutex> guard(lock);
        if (!arrived.wait_for(guard, std::chrono::seconds(10), [&] { return count > seen; })) {
            state.SkipWithError("no image for 10 s");
            break;
        }
        seen = count;
    }
    engine.Stop();
    state.SetBytesProcessed(static_cast<std::int64_t>(seen) * imageSize);
    state.counters["images"] = static_cast<double>(seen);
}
BENCHMARK_CAPTURE(GeneratorImages, RGB, "RGB")->UseRealTime();
BENCHMARK_CAPTURE(GeneratorImages, GRAY, "GRAY")->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
