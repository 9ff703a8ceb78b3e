#pragma once
// Process-wide interrupt state of the scanner driver.

namespace ydlidar {

/// Installs handlers for SIGINT and SIGTERM, once per process (later calls do nothing).
/// Each handler records the signal, then passes it on to the disposition it replaced: a
/// handler function is called, the default action is carried out (the process ends as it
/// would have), an ignored signal stays ignored. Thread-safe.
void os_init();

/// False once SIGINT or SIGTERM arrived after os_init(); never becomes true again.
/// Async-signal-safe and thread-safe.
bool os_isOk();

}  // namespace ydlidar
