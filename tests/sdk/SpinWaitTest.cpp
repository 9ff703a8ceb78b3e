// The waiters' polling between yields: a yield that comes back late (another thread kept the
// core for a time slice) makes the thread skip its yields for a stretch, so that it sleeps and is
// woken instead of waiting out other threads' slices.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SpinWait.h"

namespace {

using namespace std::chrono_literals;
using dozeru::detail::YieldUntil;

// The budget is far beyond a preemption of the test's own thread: only the scripted yields are late.
constexpr std::chrono::nanoseconds Budget = 100ms;
constexpr std::chrono::milliseconds LateYield = 150ms;

// Columns: how long each yield takes, the yieldless stretch a late one starts, the pause between
// two waits, and whether the second wait still looks between yields. Each case on a thread of its
// own: the verdict is the thread's.
TEST(YieldUntil, SkipsItsYieldsForAStretchAfterALateYield) {
    struct Case {
        const char* what;
        std::chrono::milliseconds yieldTakes, stretch, pause;
        bool secondWaitLooks;
    };
    for (const Case& c : {Case{"prompt yields", 0ms, 1h, 0ms, true}, Case{"a late yield", LateYield, 1h, 0ms, false},
                          Case{"a late yield, the stretch over", LateYield, 10ms, 20ms, true}}) {
        SCOPED_TRACE(c.what);
        std::thread([&c] {
            int looks = 0;
            auto never = [&looks] {
                ++looks;
                return false;
            };
            auto yield = [&c] { std::this_thread::sleep_for(c.yieldTakes); };
            EXPECT_FALSE(YieldUntil(never, yield, Budget, c.stretch));
            std::this_thread::sleep_for(c.pause);
            looks = 0;
            EXPECT_FALSE(YieldUntil(never, yield, Budget, c.stretch));
            EXPECT_EQ(looks > 0, c.secondWaitLooks) << looks << " looks";
        }).join();
    }
}

TEST(YieldUntil, TakesWhatArrivedDuringALateYield) {
    std::thread([] {
        bool arrived = false;
        EXPECT_TRUE(YieldUntil([&arrived] { return arrived; },
                               [&arrived] {
                                   std::this_thread::sleep_for(LateYield);
                                   arrived = true;
                               },
                               Budget, 1h));
    }).join();
}

}  // namespace
