// Process-wide signal handling. Each case runs in a child process, because the handlers are
// installed once per process and the interrupted state never clears.

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "ydlidar_os.h"

namespace {

volatile std::sig_atomic_t plainCalls = 0;
volatile std::sig_atomic_t infoCalls = 0;
void plainHandler(int) { plainCalls = plainCalls + 1; }
void infoHandler(int, siginfo_t*, void*) { infoCalls = infoCalls + 1; }

// Exits 0 when every expectation held, else with the number of the first one that failed.
void chainsToReplacedHandlers() {
  std::signal(SIGINT, plainHandler);
  struct sigaction withInfo {};
  withInfo.sa_sigaction = infoHandler;
  withInfo.sa_flags = SA_SIGINFO;
  sigaction(SIGTERM, &withInfo, nullptr);
  ydlidar::os_init();
  ydlidar::os_init();  // installs nothing more, so nothing is passed on twice
  if (!ydlidar::os_isOk()) std::exit(1);
  std::raise(SIGINT);
  if (ydlidar::os_isOk() || plainCalls != 1) std::exit(2);
  std::raise(SIGTERM);
  if (infoCalls != 1 || plainCalls != 1) std::exit(3);
  std::raise(SIGINT);
  if (plainCalls != 2 || ydlidar::os_isOk()) std::exit(4);
  std::exit(0);
}

TEST(YdLidarOs, RecordsTheSignalAndPassesItOnOnce) {
  EXPECT_EXIT(chainsToReplacedHandlers(), testing::ExitedWithCode(0), "");
}

// A second thread keeps sending SIGINT to the thread that installs the handlers, so that one
// is pending while sigaction() runs; every one of them must reach the replaced handler (which
// counts it) rather than end the process.
void installsUnderASignalStorm() {
  std::signal(SIGINT, plainHandler);
  std::atomic<bool> installed{false};
  const pthread_t installer = pthread_self();
  std::thread sender([&installed, installer] {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
    while (!installed.load()) pthread_kill(installer, SIGINT);
  });
  while (plainCalls < 10) {
  }
  ydlidar::os_init();
  installed.store(true);
  sender.join();
  std::exit(0);
}

// The race is hit in about half of the runs; each run is a fresh process.
TEST(YdLidarOs, ASignalArrivingDuringInstallationReachesTheReplacedHandler) {
  for (int run = 0; run < 20; ++run) {
    EXPECT_EXIT(installsUnderASignalStorm(), testing::ExitedWithCode(0), "") << "run " << run;
  }
}

}  // namespace
