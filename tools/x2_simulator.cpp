// x2_simulator: a YDLIDAR X2 on a pseudo-terminal, for trying the scanner component without
// the device. Prints the port path on standard output, then streams until SIGINT or SIGTERM.
//
//   x2_simulator [--link PATH] [--frequency HZ] [--jitter HZ] [--room WIDTH_MM DEPTH_MM]
//
// --jitter 0 turns every revolution at exactly the frequency: each then has the same angles.
// With --link, the port is also reached through a symbolic link at PATH, held with a lock on
// PATH.lock until the simulator ends. A PATH that another simulator holds, or that exists and is
// not a simulator's link, is refused (exit status 1) and left as it is.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "x2sim/X2Simulator.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: x2_simulator [--link PATH] [--frequency HZ] [--jitter HZ] [--room WIDTH_MM DEPTH_MM]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  x2sim::X2SimulatorConfig config;
  std::string link;
  double width = 4000, depth = 3000;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--link" && i + 1 < argc) {
      link = argv[++i];
    } else if (option == "--frequency" && i + 1 < argc) {
      config.scanFrequency = std::atof(argv[++i]);
    } else if (option == "--jitter" && i + 1 < argc) {
      config.frequencyJitter = std::atof(argv[++i]);
    } else if (option == "--room" && i + 2 < argc) {
      width = std::atof(argv[++i]);
      depth = std::atof(argv[++i]);
    } else {
      return usage();
    }
  }
  if (!(config.scanFrequency >= 1 && config.scanFrequency <= 20) || !(config.frequencyJitter >= 0) ||
      !(config.frequencyJitter < config.scanFrequency) || !(width > 0) || !(depth > 0)) {
    return usage();
  }

  // Block the stop signals before any thread starts, then wait for one of them here.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  x2sim::X2Simulator simulator(config, x2sim::rectangularRoom(width, depth), link);
  std::string error;
  if (!simulator.start(error)) {
    std::fprintf(stderr, "x2_simulator: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", simulator.path().c_str());
  std::fflush(stdout);
  int received = 0;
  sigwait(&stopSignals, &received);
  simulator.stop();
  return 0;
}
