#pragma once
// The scheduler slice of the engine's threads. A thread that mostly waits and hands elements on
// is woken by another thread many times a second; on a core shared with busy processes, a woken
// thread with the default slice often waits for the running process's slice to end (the next
// scheduler tick, 4 ms here), a thread with a short slice preempts it at once. The share of CPU
// is the same: a short slice only takes turns sooner.

namespace dozeru::platform {

// Asks a short slice for the calling thread, keeping its policy and priority (a no-op where the
// system has no such setting, or for a thread that is not under the ordinary time-sharing policy).
void AskShortSchedulerSlice();

}  // namespace dozeru::platform
