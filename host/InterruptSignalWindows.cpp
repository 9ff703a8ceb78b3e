#include <csignal>
#include <initializer_list>

#include "InterruptSignal.h"
#include "StopSignalHandler.h"

namespace dozeru {

// Windows has no file size limit that raises a signal.
void LetWritesBeyondTheFileSizeLimitFail() {}

// Ctrl-C, Ctrl-Break, and SIGTERM as the C runtime raises it; the runtime calls the handler on
// the console's control thread. Through the C runtime rather than a console control handler of
// our own: the scanner layer's handler then finds ours as the disposition it passes a signal on
// to. The runtime resets the disposition to the default before it calls a handler, so after the
// first stop signal a second one takes the default action, as on Linux.
void CatchStopSignals() {
    for (const int number : {SIGINT, SIGBREAK, SIGTERM}) {
        if (std::signal(number, detail::OnStopSignal) == SIG_IGN) std::signal(number, SIG_IGN);
    }
}

}  // namespace dozeru
