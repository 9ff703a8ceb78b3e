#pragma once
// The scheduler slice of a thread that mostly waits and hands elements on. On a core shared with
// busy processes, such a thread, woken, often waits for the running process's slice to end (the
// next scheduler tick, 4 ms here); a thread with a short slice preempts it at once. The share of
// CPU is the same: a short slice only takes turns sooner. Among the engine's own threads alone
// (more of them than cores) the default slice serves better: they preempt one another less.

namespace dozeru::platform {

// Asks a short slice for the calling thread (true) or the system's default (false), keeping its
// policy and priority; a no-op where the system has no such setting, or for a thread that is not
// under the ordinary time-sharing policy.
void AskSchedulerSlice(bool shortSlice);

}  // namespace dozeru::platform
