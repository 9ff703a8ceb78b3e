#pragma once
// The signals that dozeru handles. Stop signals of `dozeru run`: SIGINT (Ctrl-C), SIGTERM
// (timeout, container and CI stops) and SIGHUP (closed terminal).
//
// Caught from the start of `dozeru run`. Until the run begins, one ends the process at once:
// nothing has run and no row has been recorded, and building a large diagram can take long.
// From then on the first one asks for an orderly stop (Death runs, every recorded file is
// complete) and a second one ends the process at once. A signal that dozeru inherited as
// ignored (nohup) stays ignored.
//
// The scanner driver installs its own SIGINT and SIGTERM handlers later and passes each signal
// on to the handler it replaced, ours.
//
// SIGXFSZ is ignored, in `dozeru list` too (LetWritesBeyondTheFileSizeLimitFail).

#include <atomic>

namespace dozeru {

// Makes a write beyond the file size limit (ulimit -f) fail with EFBIG, which the recorders
// handle as a full disk, instead of killing dozeru with SIGXFSZ and leaving its files cut. POSIX;
// nothing to do on Windows. Main thread, first thing.
void LetWritesBeyondTheFileSizeLimitFail();

// Installs the handlers. Main thread, first thing.
void CatchStopSignals();
// From now on a stop signal asks for an orderly stop. Main thread, before the diagram starts.
void StopSignalsStopTheRun();
// The number of the first stop signal received since StopSignalsStopTheRun, 0 while none.
// Set by the handler; read by any thread.
const std::atomic<int>& StopSignal();

}  // namespace dozeru
