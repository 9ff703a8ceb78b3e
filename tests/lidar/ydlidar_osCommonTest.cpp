// Process-wide signal handling, as on every system: the default action still ends the process,
// an ignored signal stays ignored. Each case runs in a child process, because the handlers are
// installed once per process.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "ydlidar_os.h"

namespace {

#ifdef _WIN32
// The C runtime's default action for SIGTERM ends the process with exit code 3.
const auto EndedByTheDefaultAction = testing::ExitedWithCode(3);
#else
const auto EndedByTheDefaultAction = testing::KilledBySignal(SIGTERM);
#endif

TEST(YdLidarOs, DefaultActionStillEndsTheProcess) {
  EXPECT_EXIT(
      {
        std::signal(SIGTERM, SIG_DFL);
        ydlidar::os_init();
        std::raise(SIGTERM);
        std::exit(0);
      },
      EndedByTheDefaultAction, "");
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
