#pragma once
// The engine log: reports from components and the host at level 0 (information),
// 1 (warning) or 2 (error). By default they go to standard error; a sink added here (tests,
// the command-line host) receives every entry as well. Thread-safe.

#include <functional>
#include <string>

namespace DODO {

enum ReportLevel { ReportInformation = 0, ReportWarningLevel = 1, ReportErrorLevel = 2 };

// Sends the text unchanged to the engine log at error level. The second argument is unused (0).
void ReportError(const char* text, int reserved = 0);
void ReportError(const std::string& text, int reserved = 0);
// Sends the text unchanged to the engine log at warning level.
void ReportWarning(const char* text, int reserved = 0);
void ReportWarning(const std::string& text, int reserved = 0);
// Sends a text at the given level.
void Log(int level, const std::string& text);

using LogSink = std::function<void(int level, const std::string& text)>;

// Adds a sink and returns its handle; RemoveLogSink takes it away again.
int AddLogSink(LogSink sink);
void RemoveLogSink(int handle);
// Whether the log also writes to standard error (default true).
void SetLogToStandardError(bool enabled);

}  // namespace DODO
