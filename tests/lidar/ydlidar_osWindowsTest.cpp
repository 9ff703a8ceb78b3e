// Process-wide signal handling through the C runtime (the Windows build). Each case runs in a
// child process, because the handlers are installed once per process and the interrupted state
// never clears.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "ydlidar_os.h"

namespace {

volatile std::sig_atomic_t plainCalls = 0;
void plainHandler(int) { plainCalls = plainCalls + 1; }

// Exits 0 when every expectation held, else with the number of the first one that failed.
void chainsToReplacedHandlers() {
  std::signal(SIGINT, plainHandler);
  std::signal(SIGTERM, plainHandler);
  ydlidar::os_init();
  ydlidar::os_init();  // installs nothing more, so nothing is passed on twice
  if (!ydlidar::os_isOk()) std::exit(1);
  std::raise(SIGINT);
  if (ydlidar::os_isOk() || plainCalls != 1) std::exit(2);
  std::raise(SIGTERM);
  if (plainCalls != 2) std::exit(3);
  // The runtime resets a signal to its default before each call: the handler stays installed.
  std::raise(SIGINT);
  if (plainCalls != 3 || ydlidar::os_isOk()) std::exit(4);
  std::exit(0);
}

TEST(YdLidarOs, RecordsTheSignalAndPassesItOnOnce) {
  EXPECT_EXIT(chainsToReplacedHandlers(), testing::ExitedWithCode(0), "");
}

}  // namespace
