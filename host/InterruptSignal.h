#pragma once
// Ctrl-C (SIGINT) for `dozeru run`: the first one asks for an orderly stop, so that Death runs
// and every recorded file is complete; a second one ends the process at once.

#include <atomic>

namespace dozeru {

// Installs the handler. Main thread, before the diagram starts.
void CatchInterrupt();
// Set by the handler; read by any thread.
const std::atomic<bool>& Interrupted();

}  // namespace dozeru
