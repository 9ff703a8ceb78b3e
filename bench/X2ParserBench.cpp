// Throughput of the X2 decoding path and CPU use of the acquisition thread at the real rate.
//
// Real rate: 3000 samples/s, ≈6.8 kB/s on the wire. "x_real_rate" is how many seconds of X2
// traffic are decoded per second of CPU (goal ≥ 50). The acquisition benchmark runs the driver
// against a simulator in a child process and reports the driver's CPU time as a percentage of
// one core (goal < 2 %).

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CYdLidar.h"
#include "x2/RevolutionAssembler.h"
#include "x2/ScanShaper.h"
#include "x2/X2StreamParser.h"
#include "x2sim/X2Simulator.h"
#include "x2sim/X2TrafficGenerator.h"

namespace {

constexpr double kTrafficSeconds = 10.0;

// kTrafficSeconds of 6 Hz traffic in a 4 m × 3 m room, power-on messages first.
std::vector<std::uint8_t> recordedTraffic() {
  x2sim::X2TrafficGenerator generator(x2sim::X2SimulatorConfig{}, x2sim::rectangularRoom(4000, 3000));
  std::vector<std::uint8_t> bytes = x2sim::X2TrafficGenerator::powerOnMessages();
  while (generator.appendNextPacket(bytes) < kTrafficSeconds) {
  }
  return bytes;
}

// What the acquisition thread does with the bytes it reads: parse, decode, assemble.
void BM_X2DecodeStream(benchmark::State& state) {
  const std::vector<std::uint8_t> traffic = recordedTraffic();
  const std::size_t chunk = static_cast<std::size_t>(state.range(0));
  std::vector<x2::DevicePoint> revolution;
  std::size_t revolutions = 0;
  for (auto _ : state) {
    x2::X2StreamParser parser;
    x2::RevolutionAssembler assembler;
    for (std::size_t offset = 0; offset < traffic.size(); offset += chunk) {
      const auto now = x2::RevolutionAssembler::Clock::now();
      parser.push(traffic.data() + offset, std::min(chunk, traffic.size() - offset));
      for (auto frame = parser.next(); frame != x2::X2Frame::NeedMoreBytes; frame = parser.next()) {
        if (frame == x2::X2Frame::ScanPacket && assembler.addPacket(parser.packet(), now)) {
          assembler.takeRevolution(revolution);
          ++revolutions;
        }
      }
    }
    benchmark::DoNotOptimize(revolution.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * traffic.size()));
  state.counters["x_real_rate"] =
      benchmark::Counter(kTrafficSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["revolutions"] = static_cast<double>(revolutions) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_X2DecodeStream)->Arg(16)->Arg(512);

// What doProcessSimple does per revolution on the caller's thread: 500 points, with and
// without the fixed grid.
void BM_ShapeRevolution(benchmark::State& state) {
  std::vector<x2::DevicePoint> revolution(500);
  for (std::size_t i = 0; i < revolution.size(); ++i) revolution[i] = {i * 0.72, 1000.0 + i};
  x2::ScanShape shape;
  shape.minRange = 0.05f;
  shape.maxRange = 64;
  shape.fixedPoints = static_cast<std::size_t>(state.range(0));
  std::vector<LaserPoint> out;
  for (auto _ : state) {
    x2::shapeRevolution(revolution, shape, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * revolution.size()));
}
BENCHMARK(BM_ShapeRevolution)->Arg(0)->Arg(500);

double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The driver at the real rate for state.range(0) seconds; the simulator runs in a child
// process so that its CPU time is not counted.
void BM_AcquisitionCpuAtRealRate(benchmark::State& state) {
  const std::string link = "/tmp/x2-bench-" + std::to_string(getpid());
  const pid_t child = fork();
  if (child == 0) {
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
    x2sim::X2Simulator simulator(x2sim::X2SimulatorConfig{}, x2sim::rectangularRoom(4000, 3000), link);
    std::string error;
    if (!simulator.start(error)) _exit(1);
    int received = 0;
    sigwait(&terminate, &received);  // then remove the port and its link
    simulator.stop();
    _exit(0);
  }
  struct stat info {};
  for (int i = 0; i < 200 && lstat(link.c_str(), &info) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  CYdLidar lidar;
  lidar.setlidaropt(0, link.c_str(), static_cast<int>(link.size()));
  if (!lidar.initialize() || !lidar.turnOn()) {
    state.SkipWithError(lidar.DescribeError());
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return;
  }
  const double seconds = static_cast<double>(state.range(0));
  std::size_t scans = 0;
  double processCpu = 0, callerCpu = 0;
  for (auto _ : state) {
    const double processBefore = cpuSeconds(RUSAGE_SELF), callerBefore = cpuSeconds(RUSAGE_THREAD);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    LaserScan scan;
    while (std::chrono::steady_clock::now() < end) scans += lidar.doProcessSimple(scan) ? 1 : 0;
    processCpu += cpuSeconds(RUSAGE_SELF) - processBefore;
    callerCpu += cpuSeconds(RUSAGE_THREAD) - callerBefore;
  }
  lidar.disconnecting();
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  const double wall = seconds * static_cast<double>(state.iterations());
  state.counters["acquisition_cpu_percent"] = 100.0 * (processCpu - callerCpu) / wall;
  state.counters["caller_cpu_percent"] = 100.0 * callerCpu / wall;
  state.counters["scans_per_s"] = static_cast<double>(scans) / wall;
}
BENCHMARK(BM_AcquisitionCpuAtRealRate)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
