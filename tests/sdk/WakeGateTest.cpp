// The sleeping primitives under the engine's FIFOs: the timed address wait, and the gate whose
// hot side wakes a sleeper without a full barrier.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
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

// Columns: whether the condition's setter calls Open, and how long after the waiter starts it sets
// the condition. A missed Open (a wake-up lost to the race) is released by the waiter's bounded
// sleeps, whether the condition comes during the first or a later one (the later sleeps were once
// unbounded: a reader asleep for good beside its data).
TEST(WakeGate, ReleasesTheSleeperWhenOpenedAndWhenTheOpenIsMissed) {
    struct Case {
        bool open;
        std::chrono::milliseconds setAfter;
    };
    const std::atomic<bool> stopping{false};
    for (const Case& c : {Case{true, 2ms}, Case{false, 2ms}, Case{false, 50ms}}) {
        SCOPED_TRACE(std::string(c.open ? "opened" : "set without Open") + " after " +
                     std::to_string(c.setAfter.count()) + " ms");
        WakeGate gate;
        std::atomic<bool> ready{false}, released{false};
        std::thread waiter([&] {
            gate.WaitUntil([&] { return ready.load(std::memory_order_acquire); }, stopping);
            released.store(true, std::memory_order_release);
        });
        std::this_thread::sleep_for(c.setAfter);
        ready.store(true, std::memory_order_release);
        if (c.open) gate.Open();
        // Far beyond the waiter's longest sleep; a waiter not released by then fails the case,
        // and is then released for sure so that the test ends.
        const auto limit = Clock::now() + 20s;
        while (!released.load(std::memory_order_acquire) && Clock::now() < limit) std::this_thread::sleep_for(1ms);
        EXPECT_TRUE(released.load(std::memory_order_acquire)) << "the waiter still sleeps 20 s after its condition";
        gate.OpenSurely();
        waiter.join();
    }
}

}  // namespace
