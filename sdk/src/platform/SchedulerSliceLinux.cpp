#include <sched.h>

#include "platform/SchedulerSlice.h"
#include "platform/SchedulingAttributesLinux.h"

namespace dozeru::platform {

namespace {
// The shortest slice the kernel grants (since Linux 6.12; earlier kernels ignore the request).
constexpr std::uint64_t ShortSliceNs = 100'000;
}  // namespace

void AskSchedulerSlice(bool shortSlice) {
    SchedulingAttributes attributes;
    if (!ReadSchedulingAttributes(attributes)) return;
    if (attributes.policy != SCHED_OTHER) return;  // a real-time, batch or idle thread keeps its own
    attributes.runtimeNs = shortSlice ? ShortSliceNs : 0;  // 0: the default
    WriteSchedulingAttributes(attributes);  // refused: the default slice stays
}

}  // namespace dozeru::platform
