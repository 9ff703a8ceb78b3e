#pragma once
// Test support: the real Pellmora package loaded the way the host loads it, a diagram per
// test, and a capture of the engine log.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "DODOClock.h"
#include "DODOReport.h"
#include "DozeruEngine.h"
#include "DozeruHostModules.h"
#include "DozeruPackage.h"

namespace pellmora::test {

// The package under test, loaded once per test program.
dozeru::Package& ThePackage();

struct LogEntry {
    int level;
    std::string text;
};

// Collects every engine-log entry made while it lives; standard error stays quiet meanwhile.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    // Texts at a level (all levels when level < 0).
    std::vector<std::string> Texts(int level = -1) const;
    // Whether some entry at the level holds `fragment`.
    bool Contains(int level, const std::string& fragment) const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<LogEntry> m_entries;
    int m_handle;
};

// A diagram over the loaded package.
class DiagramTest : public ::testing::Test {
protected:
    ~DiagramTest() override;

    DODOComponent& Add(const std::string& model, const std::string& instance);
    // Sets a property from text; fails the test when refused.
    void Set(DODOComponent& component, const std::string& property, const std::string& text);
    dozeru::HostSource& Source(const std::string& name, std::uint64_t typeCode, std::int32_t vectorSize);
    dozeru::HostProbe& Probe(DODOComponent& component, const char* output, std::int32_t readerKind = DODO::FifoReader);
    void Connect(dozeru::HostSource& source, DODOComponent& component, const char* input);
    void Connect(DODOComponent& from, const char* output, DODOComponent& to, const char* input);
    // Waits for `count` samples on the probe (fails the test on timeout, 10 s).
    void Expect(dozeru::HostProbe& probe, std::size_t count);

    static constexpr std::chrono::seconds Timeout{10};

    LogCapture log;
    dozeru::Engine engine;
};

}  // namespace pellmora::test
