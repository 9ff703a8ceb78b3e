// The waiters' polling between yields: a yield that comes back late (another thread kept the
// core for a time slice) makes the thread skip its yields for a stretch, so that it sleeps and is
// woken instead of waiting out other threads' slices.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "SpinWait.h"

namespace {

using namespace std::chrono_literals;
using dozeru::detail::YieldPolling;
using dozeru::detail::YieldUntil;
using dozeru::detail::YieldVerdict;

// Scripted time: a yield or a pause takes its time by moving the clock on, whatever the machine's
// load. The pauses between waits outlast a first stretch and fall within a doubled one; the long
// pause outlasts a doubled one.
constexpr YieldPolling Polling{100ms, 100ms, 400ms, 1h};
constexpr std::chrono::milliseconds Late = 150ms, Prompt = 1ms, Pause = 500ms, LongPause = 900ms;

using TimePoint = YieldVerdict::Clock::time_point;

// One wait of a script: how long its yields take (in turn; the last one for every further yield),
// the pause before it, and whether it looks at the condition (yields) at all.
struct Wait {
    std::vector<std::chrono::milliseconds> yieldsTake;
    std::chrono::milliseconds pauseBefore;
    bool looks;
};

struct Script {
    const char* what;
    std::vector<Wait> waits;
};

// Runs the script's waits with a verdict of its own; the condition never holds.
void RunScript(const Script& script) {
    YieldVerdict verdict;
    TimePoint now{};
    for (std::size_t i = 0; i < script.waits.size(); ++i) {
        const Wait& wait = script.waits[i];
        now += wait.pauseBefore;
        int looks = 0;
        auto never = [&looks] {
            ++looks;
            return false;
        };
        std::size_t yields = 0;
        auto yield = [&] { now += wait.yieldsTake[std::min(yields++, wait.yieldsTake.size() - 1)]; };
        EXPECT_FALSE(YieldUntil(never, yield, [&now] { return now; }, Polling, verdict));
        EXPECT_EQ(looks > 0, wait.looks) << script.what << ", wait " << i << ": " << looks << " looks";
    }
}

TEST(YieldUntil, SkipsItsYieldsForAStretchAfterALateYield) {
    const std::vector<Script> scripts = {
        {"prompt yields", {{{Prompt}, 0ms, true}, {{Prompt}, 0ms, true}}},
        {"a late yield", {{{Late}, 0ms, true}, {{Late}, 0ms, false}}},
        {"a late yield, the stretch over", {{{Late}, 0ms, true}, {{Late}, Pause, true}}},
        {"late yields in a row: the stretch doubles",
         {{{Late}, 0ms, true}, {{Late}, Pause, true}, {{Late}, Pause, false}}},
        {"prompt yields before a late one in the same wait: the stretch still doubles",
         {{{Late}, 0ms, true}, {{Prompt, Late}, Pause, true}, {{Late}, Pause, false}}},
        {"a wait without a late yield after the first stretch ends the series",
         {{{Late}, 0ms, true}, {{Prompt}, Pause, true}, {{Late}, 0ms, true}, {{Late}, Pause, true}}},
        {"a wait without a late yield halves a longer stretch",
         {{{Late}, 0ms, true}, {{Late}, Pause, true}, {{Prompt}, LongPause, true}, {{Late}, 0ms, true},
          {{Late}, Pause, false}}},
    };
    for (const Script& script : scripts) RunScript(script);
}

TEST(YieldUntil, TakesWhatArrivedDuringALateYield) {
    bool arrived = false;
    YieldVerdict verdict;
    TimePoint now{};
    EXPECT_TRUE(YieldUntil([&arrived] { return arrived; },
                           [&] {
                               now += Late;
                               arrived = true;
                           },
                           [&now] { return now; }, Polling, verdict));
}

}  // namespace
