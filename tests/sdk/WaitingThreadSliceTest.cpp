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
void SetMachineBusy(bool busy) {
    const auto stretch = busy ? std::chrono::nanoseconds(1h) : std::chrono::nanoseconds(1);
    dozeru::detail::g_yieldVerdict.Late(std::chrono::steady_clock::now(), stretch, stretch);
}

// Starts an engine from a thread with `policy` and `nice`; per entry of `busy`, makes the machine
// busy or quiet as the entry says and sends its probe two elements: one that sets off a wait as
// things now stand, and the one that wait takes. Returns what the probe's thread has as it takes
// each element.
std::vector<SchedulingAttributes> ProbeThreadScheduling(int policy, int nice, const std::vector<bool>& busy) {
    std::vector<SchedulingAttributes> seen;
    std::thread starter([&] {
        const sched_param none{};
        ASSERT_EQ(sched_setscheduler(0, policy, &none), 0);
        ASSERT_EQ(setpriority(PRIO_PROCESS, 0, nice), 0);  // this thread only, inherited by the ones it starts
        dozeru::Engine engine;
        dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1);
        dozeru::HostProbe& probe = engine.AddProbe("probe", source.Out());
        std::mutex lock;
        probe.SetCallback([&](DODOIOElt&) {
            std::lock_guard<std::mutex> guard(lock);
            seen.push_back(CallingThreadScheduling());
        });
        engine.Start();
        for (const bool busyNow : busy) {
            SetMachineBusy(busyNow);
            for (int element = 0; element < 2; ++element) {
                ASSERT_TRUE(source.Write(0, std::vector<double>{1.0}));
                ASSERT_TRUE(engine.WaitUntilIdle(10s));
            }
        }
    });
    starter.join();
    SetMachineBusy(false);
    return seen;
}

TEST(WaitingThreadSlice, IsShortOnABusyMachineAndKeepsPolicyAndNice) {
    pellmora::test::LogCapture log;
    const std::uint64_t defaultSlice = CallingThreadScheduling().runtimeNs;
    const std::uint64_t shortSlice = KernelHasCustomSlices() ? 100'000 : defaultSlice;
    struct Case {
        const char* what;
        int policy, nice;
        std::vector<bool> busy;             // per element: the machine while the probe waits for it
        std::vector<std::uint64_t> slices;  // per element: the probe thread's slice as it takes it
    } cases[] = {
        {"quiet", SCHED_OTHER, 0, {false}, {defaultSlice}},
        {"busy", SCHED_OTHER, 0, {true}, {shortSlice}},
        {"busy, niced", SCHED_OTHER, 7, {true}, {shortSlice}},
        {"busy, then quiet again", SCHED_OTHER, 0, {true, false}, {shortSlice, defaultSlice}},
        {"busy, a batch thread: left alone", SCHED_BATCH, 3, {true}, {defaultSlice}},
    };
    for (const Case& c : cases) {
        const std::vector<SchedulingAttributes> seen = ProbeThreadScheduling(c.policy, c.nice, c.busy);
        ASSERT_EQ(seen.size(), 2 * c.busy.size()) << c.what;
        for (std::size_t i = 0; i < c.busy.size(); ++i) {
            const SchedulingAttributes& taken = seen[2 * i + 1];
            EXPECT_EQ(taken.policy, std::uint32_t(c.policy)) << c.what << ", element " << i;
            EXPECT_EQ(taken.nice, c.nice) << c.what << ", element " << i;
            EXPECT_EQ(taken.runtimeNs, c.slices[i]) << c.what << ", element " << i;
        }
    }
}

}  // namespace
