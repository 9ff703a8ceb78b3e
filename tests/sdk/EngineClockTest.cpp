// Each engine keeps its own clock: starting another engine in the same process moves nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "DODOClock.h"
#include "PackageFixture.h"

namespace {

using namespace std::chrono_literals;

// Regression: the clock was one origin per process, so a second engine's start moved the first
// engine's time back (timestamps jumped back, waits stretched).
TEST(EngineClock, StartingASecondEngineLeavesTheFirstOnesTimeRunningOn) {
    pellmora::test::LogCapture log;
    dozeru::Engine first;
    dozeru::HostSource& source = first.AddSource("feed", DODO::TypeFloat64, 1);
    dozeru::HostProbe& probe = first.AddProbe("probe", source.Out());
    std::mutex lock;
    std::vector<std::int64_t> stamps;     // timestamps the engine gave the elements
    std::vector<std::int64_t> readTimes;  // DODO::CurrentTime on the probe's (the engine's) thread
    probe.SetCallback([&](DODOIOElt& element) {
        std::lock_guard<std::mutex> guard(lock);
        stamps.push_back(element.Timestamp());
        readTimes.push_back(DODO::CurrentTime());
    });
    first.Start();
    std::this_thread::sleep_for(20ms);  // lets the first clock run well ahead of a fresh one
    ASSERT_TRUE(source.Write(0, std::vector<double>{1.0}));
    ASSERT_TRUE(first.WaitUntilIdle(10s));

    dozeru::Engine second;
    second.Start();
    ASSERT_TRUE(source.Write(0, std::vector<double>{2.0}));
    ASSERT_TRUE(first.WaitUntilIdle(10s));
    first.Stop();

    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_GE(stamps[1], stamps[0]);
    EXPECT_GE(readTimes[1], readTimes[0]);
}

}  // namespace
