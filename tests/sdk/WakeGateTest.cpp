// The sleeping primitives under the engine's FIFOs: the timed address wait, and the gate whose
// hot side wakes a sleeper without a full barrier.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "WakeGate.h"
#include "platform/WordWait.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(WordWait, TimedWaitEndsOnItsOwnOrWhenWoken) {
    std::atomic<std::uint32_t> word{1};
    // Nobody wakes it: it returns after about its timeout (a spurious early return is allowed).
    auto start = Clock::now();
    dozeru::platform::WaitWhileEqualFor(word, 1, 20ms);
    EXPECT_LT(Clock::now() - start, 2s);

    // A word that no longer holds the value: no sleep at all.
    start = Clock::now();
    dozeru::platform::WaitWhileEqualFor(word, 0, 10s);
    EXPECT_LT(Clock::now() - start, 2s);

    // Woken long before its timeout.
    std::thread sleeper([&] {
        while (word.load() == 1) dozeru::platform::WaitWhileEqualFor(word, 1, 60s);
    });
    std::this_thread::sleep_for(10ms);
    start = Clock::now();
    word.store(2);
    dozeru::platform::WakeAllWaiting(word);
    sleeper.join();
    EXPECT_LT(Clock::now() - start, 10s);
}

TEST(WakeGate, ReleasesTheSleeperWhenOpenedAndWhenTheOpenIsMissed) {
    const std::atomic<bool> stopping{false};
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "opened" : "condition set without Open (a wake-up lost to the race)");
        WakeGate gate;
        std::atomic<bool> ready{false};
        std::thread waiter([&] { gate.WaitUntil([&] { return ready.load(std::memory_order_acquire); }, stopping); });
        // Long enough for the waiter to poll, mark itself and sleep; well within its first,
        // bounded sleep, so a missed Open costs a delay, never a hang.
        std::this_thread::sleep_for(2ms);
        ready.store(true, std::memory_order_release);
        if (open) gate.Open();
        waiter.join();
    }
}

}  // namespace
