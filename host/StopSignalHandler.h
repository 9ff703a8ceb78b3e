#pragma once
// The handler that each system's CatchStopSignals installs for its stop signals.

namespace dozeru::detail {

// Async-signal-safe. Once the run has begun, records the first stop signal for an orderly stop;
// before that, and for a second one, takes the signal's default action (ends the process).
void OnStopSignal(int number);

}  // namespace dozeru::detail
