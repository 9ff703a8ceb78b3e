/*
 * Each engine log entry reaches one sink that, under m_lock, either writes it to standard error
 * with its level word and counts it, or, between Hold and TakeHeldErrors, appends it to m_held.
 * TakeHeldErrors writes the held non-errors in order and returns the error texts uncounted.
 */
#include "RunLog.h"

#include <cstdio>

#include "DODOReport.h"

namespace dozeru {

RunLog::RunLog() {
    DODO::SetLogToStandardError(false);
    // The engine's own output to standard error is switched off so that each entry is printed
    // once, by Write; the destructor restores it.
    m_sink = DODO::AddLogSink([this](int level, const std::string& text) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_holding) {
            m_held.push_back({level, text});
        } else {
            Write({level, text});
        }
    });
}

RunLog::~RunLog() {
    DODO::RemoveLogSink(m_sink);
    DODO::SetLogToStandardError(true);
}

void RunLog::Write(const Entry& entry) {
    // Levels other than information and warning print as "error"; only levels at or above
    // ReportErrorLevel count as errors, the same test TakeHeldErrors uses.
    const char* word = entry.level == DODO::ReportInformation    ? "info"
                       : entry.level == DODO::ReportWarningLevel ? "warning"
                                                                 : "error";
    std::fprintf(stderr, "[%s] %s\n", word, entry.text.c_str());
    if (entry.level == DODO::ReportWarningLevel) ++m_warnings;
    if (entry.level >= DODO::ReportErrorLevel) ++m_errors;
}

void RunLog::Hold() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_holding = true;
}

std::vector<std::string> RunLog::TakeHeldErrors() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_holding = false;
    std::vector<std::string> errors;
    for (const Entry& entry : m_held) {
        if (entry.level >= DODO::ReportErrorLevel) {
            errors.push_back(entry.text);
        } else {
            Write(entry);
        }
    }
    m_held.clear();
    return errors;
}

std::uint64_t RunLog::Warnings() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_warnings;
}

std::uint64_t RunLog::Errors() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_errors;
}

}  // namespace dozeru
