// Process-wide signal handling. Each case runs in a child process, because the handlers are
// installed once per process and the interrupted state never clears.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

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

TEST(YdLidarOs, DefaultActionStillEndsTheProcess) {
  EXPECT_EXIT(
      {
        std::signal(SIGTERM, SIG_DFL);
        ydlidar::os_init();
        std::raise(SIGTERM);
        std::exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}

TEST(YdLidarOs, IgnoredSignalStaysIgnored) {
  EXPECT_EXIT(
      {
        std::signal(SIGINT, SIG_IGN);
        ydlidar::os_init();
        std::raise(SIGINT);
        std::exit(ydlidar::os_isOk() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
