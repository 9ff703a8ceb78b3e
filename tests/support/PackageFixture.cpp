/*
 * Implements the shared test support: a package loaded once per process, a log capture that
 * diverts engine log entries into a mutex-guarded list, and diagram helpers that look models up in
 * that package and wire them into an engine. Each DiagramTest owns a capture and an engine and
 * stops the engine when it is destroyed.
 */
#include "PackageFixture.h"

namespace pellmora::test {

dozeru::Package& ThePackage() {
    // Loaded on first call, with the language's thread-safe static initialization, and kept until
    // the program ends.
    static dozeru::Package package(PELLMORA_PACKAGE_PATH);
    return package;
}

LogCapture::LogCapture() {
    DODO::SetLogToStandardError(false);
    // The sink takes m_lock because log entries may arrive from several threads at once.
    m_handle = DODO::AddLogSink([this](int level, const std::string& text) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_entries.push_back({level, text});
    });
}

LogCapture::~LogCapture() {
    // The sink is removed before standard error is turned back on, and before m_entries is
    // destroyed.
    DODO::RemoveLogSink(m_handle);
    DODO::SetLogToStandardError(true);
}

std::vector<LogEntry> LogCapture::Entries() const {
    // Returns a copy taken under the lock, so callers can iterate it without holding the lock.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entries;
}

std::vector<std::string> LogCapture::Texts(int level) const {
    std::vector<std::string> texts;
    for (const LogEntry& entry : Entries())
        if (level < 0 || entry.level == level) texts.push_back(entry.text);
    return texts;
}

// A plain substring match; false when no entry exists at that level.
bool LogCapture::Contains(int level, const std::string& fragment) const {
    for (const std::string& text : Texts(level))
        if (text.find(fragment) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.clear();
}

// Stop runs before members are destroyed; since engine is declared after log, it is destroyed
// first, so log still captures what Stop logs.
DiagramTest::~DiagramTest() { engine.Stop(); }

DODOComponent& DiagramTest::Add(const std::string& model, const std::string& instance) {
    DODOComponentDefinition* definition = ThePackage().Find(model);
    // Throws rather than asserting, because an ASSERT cannot return from a function that returns a
    // reference.
    if (definition == nullptr) throw dozeru::HostError("the package has no model " + model);
    return engine.AddComponent(*definition, instance);
}

void DiagramTest::Set(DODOComponent& component, const std::string& property, const std::string& text) {
    // A failed ASSERT here returns from Set only, and the calling test goes on.
    ASSERT_TRUE(engine.SetProperty(component, property, text)) << property << " = " << text;
}

dozeru::HostSource& DiagramTest::Source(const std::string& name, std::uint64_t typeCode, std::int32_t vectorSize) {
    return engine.AddSource(name, typeCode, vectorSize);
}

dozeru::HostProbe& DiagramTest::Probe(DODOComponent& component, const char* output, std::int32_t readerKind) {
    // For an instance "r1" and output "output", the probe is named "probe_r1_output".
    return engine.AddProbe(std::string("probe_") + component.Name() + "_" + output, component.Output(output),
                           readerKind);
}

void DiagramTest::Connect(dozeru::HostSource& source, DODOComponent& component, const char* input) {
    engine.Connect(source.Out(), component.Input(input));
}

void DiagramTest::Connect(DODOComponent& from, const char* output, DODOComponent& to, const char* input) {
    engine.Connect(from.Output(output), to.Input(input));
}

void DiagramTest::Expect(dozeru::HostProbe& probe, std::size_t count) {
    // On timeout, the message shows how far the probe got, as in "probe_r1_output: 3 of 5".
    ASSERT_TRUE(probe.WaitForCount(count, Timeout)) << probe.Name() << ": " << probe.Count() << " of " << count;
}

}  // namespace pellmora::test
