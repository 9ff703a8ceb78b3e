// A thread that waits on a FIFO asks the kernel for a short scheduler slice while other processes
// keep the machine busy, and for the default one again once they are gone; either way it keeps
// its policy and its nice value.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "DozeruEngine.h"
#include "DozeruHostModules.h"
#include "PackageFixture.h"
#include "SpinWait.h"
#include "platform/SchedulingAttributesLinux.h"

namespace {

using namespace std::chrono_literals;
using dozeru::platform::SchedulingAttributes;

SchedulingAttributes CallingThreadScheduling() {
    SchedulingAttributes attributes;
    EXPECT_TRUE(dozeru::platform::ReadSchedulingAttributes(attributes));
    return attributes;
}

// Kernels before 6.12 have no slice to ask for: they keep the default whatever is asked.
bool KernelHasCustomSlices() {
    utsname name{};
    int major = 0, minor = 0;
    return uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &major, &minor) == 2 &&
           (major > 6 || (major == 6 && minor >= 12));
}

// What the waiters conclude from their yields: busy (late yields, an hour without them) or quiet.
// Only the busy verdict is the test's alone: on a machine busy for real, a waiter's own late
// yields turn a quiet verdict busy again.
void SetMachineBusy(bool busy) {
    const auto stretch = busy ? std::chrono::nanoseconds(1h) : std::chrono::nanoseconds(1);
    dozeru::detail::g_yieldVerdict.Late(std::chrono::steady_clock::now(), stretch, stretch);
}

// Runs `body` on a new thread (a thread of its own asks for its slice afresh) with `policy` and
// `nice`, which the threads it starts inherit; the verdict is quiet again after.
template <class Body>
void OnThreadWith(int policy, int nice, Body body) {
    std::thread thread([&] {
        const sched_param none{};
        ASSERT_EQ(sched_setscheduler(0, policy, &none), 0);
        ASSERT_EQ(setpriority(PRIO_PROCESS, 0, nice), 0);  // this thread only
        body();
    });
    thread.join();
    SetMachineBusy(false);
}

struct SliceCase {
    const char* what;
    int policy, nice;
    std::vector<bool> busy;             // per step: the machine as the thread goes to sleep
    std::vector<std::uint64_t> slices;  // per step: the thread's slice after
};

void ExpectScheduling(const SliceCase& c, const std::vector<SchedulingAttributes>& seen) {
    ASSERT_EQ(seen.size(), c.slices.size()) << c.what;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].policy, std::uint32_t(c.policy)) << c.what << ", step " << i;
        EXPECT_EQ(seen[i].nice, c.nice) << c.what << ", step " << i;
        EXPECT_EQ(seen[i].runtimeNs, c.slices[i]) << c.what << ", step " << i;
    }
}

struct Slices {
    std::uint64_t byDefault = CallingThreadScheduling().runtimeNs;
    std::uint64_t shortOne = KernelHasCustomSlices() ? 100'000 : byDefault;
};

TEST(WaitingThreadSlice, FollowsTheMachineOnTheWayToSleepAndKeepsPolicyAndNice) {
    const Slices slice;
    const SliceCase cases[] = {
        {"quiet", SCHED_OTHER, 0, {false}, {slice.byDefault}},
        {"busy", SCHED_OTHER, 0, {true}, {slice.shortOne}},
        {"busy, niced", SCHED_OTHER, 7, {true}, {slice.shortOne}},
        {"busy, quiet again, busy again", SCHED_OTHER, 3, {true, false, true},
         {slice.shortOne, slice.byDefault, slice.shortOne}},
        {"busy, a batch thread: left alone", SCHED_BATCH, 3, {true}, {slice.byDefault}},
    };
    for (const SliceCase& c : cases) {
        std::vector<SchedulingAttributes> seen;
        OnThreadWith(c.policy, c.nice, [&] {
            for (const bool busyNow : c.busy) {
                SetMachineBusy(busyNow);
                dozeru::detail::AskSchedulerSliceForSleep();
                seen.push_back(CallingThreadScheduling());
            }
        });
        ExpectScheduling(c, seen);
    }
}

// Through a real engine: its waiting thread asks on its way to sleep. The probe is sent two
// elements: one that sets off a wait on the busy machine, and the one that wait takes.
TEST(WaitingThreadSlice, AnEnginesWaitingThreadAsksItOnABusyMachine) {
    pellmora::test::LogCapture log;
    const Slices slice;
    const SliceCase c{"an engine's probe, busy, niced", SCHED_OTHER, 5, {true}, {slice.shortOne}};
    std::vector<SchedulingAttributes> seen;
    OnThreadWith(c.policy, c.nice, [&] {
        dozeru::Engine engine;
        dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1);
        dozeru::HostProbe& probe = engine.AddProbe("probe", source.Out());
        std::mutex lock;
        probe.SetCallback([&](DODOIOElt&) {
            std::lock_guard<std::mutex> guard(lock);
            seen.push_back(CallingThreadScheduling());
        });
        // Busy before the probe's thread starts: a late yield of its first wait would otherwise
        // shorten the hour to the longest stretch.
        SetMachineBusy(true);
        engine.Start();
        for (int element = 0; element < 2; ++element) {
            ASSERT_TRUE(source.Write(0, std::vector<double>{1.0}));
            ASSERT_TRUE(engine.WaitUntilIdle(10s));
        }
    });
    ASSERT_EQ(seen.size(), 2u);
    ExpectScheduling(c, {seen[1]});
}

}  // namespace
