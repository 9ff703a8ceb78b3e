/*
 * Installs the POSIX stop-signal handlers through sigaction and ignores SIGXFSZ.
 */
#include <csignal>
#include <initializer_list>

#include "InterruptSignal.h"
#include "StopSignalHandler.h"

namespace dozeru {

void LetWritesBeyondTheFileSizeLimitFail() { std::signal(SIGXFSZ, SIG_IGN); }

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = detail::OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART restarts system calls that the signal interrupts, rather than failing them with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction inherited {};
        // Only reads the current disposition, which decides whether the handler is installed at
        // all.
        sigaction(number, nullptr, &inherited);
        if (inherited.sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
    }
}

}  // namespace dozeru
