// The engine's threads ask the kernel for a short scheduler slice, and keep what the thread that
// started the engine had: its policy and its nice value.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "DozeruEngine.h"
#include "DozeruHostModules.h"
#include "PackageFixture.h"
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

// Starts an engine from a thread with `policy` and `nice`, and returns what its probe's thread has.
SchedulingAttributes ProbeThreadScheduling(int policy, int nice) {
    SchedulingAttributes seen;
    std::thread starter([&] {
        const sched_param none{};
        ASSERT_EQ(sched_setscheduler(0, policy, &none), 0);
        ASSERT_EQ(setpriority(PRIO_PROCESS, 0, nice), 0);  // this thread only, inherited by the ones it starts
        dozeru::Engine engine;
        dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1);
        dozeru::HostProbe& probe = engine.AddProbe("probe", source.Out());
        probe.SetCallback([&seen](DODOIOElt&) { seen = CallingThreadScheduling(); });
        engine.Start();
        ASSERT_TRUE(source.Write(0, std::vector<double>{1.0}));
        ASSERT_TRUE(engine.WaitUntilIdle(10s));
    });
    starter.join();
    return seen;
}

TEST(EngineThreadSlice, IsShortAndLeavesPolicyAndNiceAsTheyWere) {
    pellmora::test::LogCapture log;
    const std::uint64_t defaultSlice = CallingThreadScheduling().runtimeNs;
    const std::uint64_t shortSlice = KernelHasCustomSlices() ? 100'000 : defaultSlice;
    struct Case {
        const char* what;
        int policy, nice;
        std::uint64_t sliceNs;
    } cases[] = {
        {"time-sharing", SCHED_OTHER, 0, shortSlice},
        {"time-sharing, niced", SCHED_OTHER, 7, shortSlice},
        {"batch: left alone", SCHED_BATCH, 3, defaultSlice},
    };
    for (const Case& c : cases) {
        const SchedulingAttributes seen = ProbeThreadScheduling(c.policy, c.nice);
        EXPECT_EQ(seen.policy, std::uint32_t(c.policy)) << c.what;
        EXPECT_EQ(seen.nice, c.nice) << c.what;
        EXPECT_EQ(seen.runtimeNs, c.sliceNs) << c.what;
    }
}

}  // namespace
