#pragma once
// The engine log as `dozeru run` shows it: every entry on standard error as "[level] text",
// warnings and errors counted for the end-of-run summary, and the entries of one diagram
// statement held back while the host decides whether they become that statement's error.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace dozeru {

class RunLog {
public:
    // Takes over the engine log's standard error output until destroyed.
    RunLog();
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // From Hold until TakeHeldErrors, entries are kept instead of written. Main thread, while the
    // diagram is stopped.
    void Hold();
    // Writes the held information and warnings, and returns the texts of the held errors
    // instead, uncounted: the caller reports them in its own words.
    std::vector<std::string> TakeHeldErrors();

    std::uint64_t Warnings() const;
    std::uint64_t Errors() const;

private:
    struct Entry {
        int level;
        std::string text;
    };
    void Write(const Entry& entry);  // with m_lock held

    int m_sink = 0;
    mutable std::mutex m_lock;  // components' threads log while the main thread reads the counts
    bool m_holding = false;
    std::vector<Entry> m_held;
    std::uint64_t m_warnings = 0;
    std::uint64_t m_errors = 0;
};

}  // namespace dozeru
