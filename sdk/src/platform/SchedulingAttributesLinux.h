#pragma once
// The calling thread's scheduling attributes as the kernel's sched_getattr/sched_setattr calls
// take them (the layout of their first version, 48 bytes): glibc 2.36 has no wrappers, and the
// kernel's own declaration clashes with <sched.h>.

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace dozeru::platform {

struct SchedulingAttributes {
    std::uint32_t size = sizeof(SchedulingAttributes);
    std::uint32_t policy = 0;
    std::uint64_t flags = 0;
    std::int32_t nice = 0;
    std::uint32_t priority = 0;
    std::uint64_t runtimeNs = 0;  // for the time-sharing policies: the slice asked for
    std::uint64_t deadlineNs = 0;
    std::uint64_t periodNs = 0;
};
static_assert(sizeof(SchedulingAttributes) == 48, "the kernel's first layout");

inline bool ReadSchedulingAttributes(SchedulingAttributes& attributes) {
    return syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) == 0;
}

inline bool WriteSchedulingAttributes(SchedulingAttributes attributes) {
    attributes.size = sizeof attributes;
    return syscall(SYS_sched_setattr, 0, &attributes, 0) == 0;
}

}  // namespace dozeru::platform
