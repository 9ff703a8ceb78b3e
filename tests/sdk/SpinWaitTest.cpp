// The waiters' polling between yields: a yield that comes back late (another thread kept the
// core for a time slice) makes the thread skip its yields for a stretch, so that it sleeps and is
// woken instead of waiting out other threads' slices.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "SpinWait.h"

namespace {

using namespace std::chrono_literals;
using dozeru::detail::YieldPolling;
using dozeru::detail::YieldUntil;

// A yield is late beyond 100 ms, far beyond a preemption of the test's own thread: only the
// scripted yields are late. The pauses between waits outlast a first stretch and fall well within
// a doubled one.
constexpr YieldPolling Polling{100ms, 100ms, 400ms, 1h};
constexpr std::chrono::milliseconds Late = 150ms, Prompt = 0ms, Pause = 500ms;

// One wait of a script: how long each of its yields takes, the pause before it, and whether it
// looks at the condition (yields) at all.
struct Wait {
    std::chrono::milliseconds yieldTakes, pauseBefore;
    bool looks;
};

struct Script {
    const char* what;
    std::vector<Wait> waits;
};

// Runs the script's waits on a thread of its own (the verdict is the thread's); the condition never holds.
void RunScript(const Script& script) {
    for (std::size_t i = 0; i < script.waits.size(); ++i) {
        const Wait& wait = script.waits[i];
        std::this_thread::sleep_for(wait.pauseBefore);
        int looks = 0;
        auto never = [&looks] {
            ++looks;
            return false;
        };
        EXPECT_FALSE(YieldUntil(never, [&wait] { std::this_thread::sleep_for(wait.yieldTakes); }, Polling));
        EXPECT_EQ(looks > 0, wait.looks) << script.what << ", wait " << i << ": " << looks << " looks";
    }
}

TEST(YieldUntil, SkipsItsYieldsForAStretchAfterALateYield) {
    const std::vector<Script> scripts = {
        {"prompt yields", {{Prompt, 0ms, true}, {Prompt, 0ms, true}}},
        {"a late yield", {{Late, 0ms, true}, {Late, 0ms, false}}},
        {"a late yield, the stretch over", {{Late, 0ms, true}, {Late, Pause, true}}},
        {"late yields in a row: the stretch doubles", {{Late, 0ms, true}, {Late, Pause, true}, {Late, Pause, false}}},
        {"a prompt yield ends the series",
         {{Late, 0ms, true}, {Prompt, Pause, true}, {Late, 0ms, true}, {Late, Pause, true}}},
    };
    std::vector<std::thread> threads;
    for (const Script& script : scripts) threads.emplace_back(RunScript, std::cref(script));
    for (std::thread& thread : threads) thread.join();
}

TEST(YieldUntil, TakesWhatArrivedDuringALateYield) {
    std::thread([] {
        bool arrived = false;
        EXPECT_TRUE(YieldUntil([&arrived] { return arrived; },
                               [&arrived] {
                                   std::this_thread::sleep_for(Late);
                                   arrived = true;
                               },
                               Polling));
    }).join();
}

}  // namespace
