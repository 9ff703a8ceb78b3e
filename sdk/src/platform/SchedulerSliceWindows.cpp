#include "platform/SchedulerSlice.h"

namespace dozeru::platform {

// Windows has no slice length a thread can ask for.
void AskSchedulerSlice(bool) {}

}  // namespace dozeru::platform
