/*
 * Routes engine messages to standard error and to registered sinks, through one process-wide log
 * built on first use. Every function takes that log's mutex, so messages from different threads
 * come out whole and in a single order. Sinks are called while the lock is held, so a sink must
 * not call Log, AddLogSink or RemoveLogSink on the same thread.
 */
#include "DODOReport.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace DODO {

namespace {
struct EngineLog {
    std::mutex lock;
    std::vector<std::pair<int, LogSink>> sinks;
    int nextHandle = 1;
    bool toStandardError = true;
};

EngineLog& TheLog() {
    static EngineLog log;
    return log;
}

// Any level other than information or warning is printed as an error.
const char* LevelWord(int level) {
    switch (level) {
        case ReportInformation: return "info";
        case ReportWarningLevel: return "warning";
        default: return "error";
    }
}
}  // namespace

void Log(int level, const std::string& text) {
    EngineLog& log = TheLog();
    std::lock_guard<std::mutex> lock(log.lock);
    if (log.toStandardError) std::fprintf(stderr, "[%s] %s\n", LevelWord(level), text.c_str());
    for (auto& sink : log.sinks) sink.second(level, text);
}

void ReportError(const char* text, int) { Log(ReportErrorLevel, text); }
void ReportError(const std::string& text, int) { Log(ReportErrorLevel, text); }
void ReportWarning(const char* text, int) { Log(ReportWarningLevel, text); }
void ReportWarning(const std::string& text, int) { Log(ReportWarningLevel, text); }

// Handles start at 1 and only grow, so a removed handle is never handed out again. RemoveLogSink
// with an unknown handle does nothing.
int AddLogSink(LogSink sink) {
    EngineLog& log = TheLog();
    std::lock_guard<std::mutex> lock(log.lock);
    log.sinks.emplace_back(log.nextHandle, std::move(sink));
    return log.nextHandle++;
}

void RemoveLogSink(int handle) {
    EngineLog& log = TheLog();
    std::lock_guard<std::mutex> lock(log.lock);
    for (auto it = log.sinks.begin(); it != log.sinks.end(); ++it) {
        if (it->first == handle) {
            log.sinks.erase(it);
            return;
        }
    }
}

void SetLogToStandardError(bool enabled) {
    EngineLog& log = TheLog();
    std::lock_guard<std::mutex> lock(log.lock);
    log.toStandardError = enabled;
}

}  // namespace DODO
