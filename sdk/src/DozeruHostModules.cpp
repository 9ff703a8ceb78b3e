/*
 * Lets host code feed the engine and observe it. HostSource is a source module with one output;
 * each Write copies a host vector into one output element. HostProbe is a probe module with one
 * input. Each ReadOne call either hands the element to a callback or copies it into a sample list
 * guarded by m_lock, which host threads copy, count, clear or wait on through m_arrived. Write
 * stays counted in m_writesInProgress for its whole run, so Engine::Stop can wait for writes in
 * flight.
 */
#include "DozeruHostModules.h"

#include <algorithm>

#include "DozeruEngine.h"

namespace dozeru {

HostSource::HostSource(const std::string& name, std::uint64_t typeCode, std::int32_t vectorSize,
                       std::int32_t fifoSize, Engine& engine)
    : DODOModule(name.c_str(), "source", engine) {
    AddOutput(std::make_unique<DODOOutput>(*this, "output", "output", typeCode, vectorSize, fifoSize, 1));
}

namespace {
// Counts a host write for the engine's Stop for as long as it runs, also when it throws.
class WriteInProgress {
public:
    // The seq_cst increment comes before the seq_cst load of the stop flag in Write. A Stop that
    // sets the flag after this point therefore sees the write counted.
    explicit WriteInProgress(std::atomic<int>& count) : m_count(count) { m_count.fetch_add(1, std::memory_order_seq_cst); }
    ~WriteInProgress() { m_count.fetch_sub(1, std::memory_order_acq_rel); }
    WriteInProgress(const WriteInProgress&) = delete;
    WriteInProgress& operator=(const WriteInProgress&) = delete;

private:
    std::atomic<int>& m_count;
};
}  // namespace

// Returns false when count is outside [0, BufferSize()]. For a buffer of 512 items, a count of 600
// gives the element back with StopWriting(element, true) and reports failure. A count of 0 copies
// nothing but still sends an element with its timestamp.
bool HostSource::Write(std::int64_t timestamp, const void* items, std::int32_t count) {
    WriteInProgress writing(m_writesInProgress);
    // Looked at after the count (see Engine::Stop): a write that misses the stop is waited for.
    if (GetEngine().Stopping().load(std::memory_order_seq_cst)) throw DODO::StopException;
    DODOIOElt* element = StartWriting(Out());
    if (count < 0 || count > element->BufferSize()) {
        StopWriting(element, true);
        return false;
    }
    // Bytes copied are count times the item size of the output's type code, which the bounds check
    // above keeps within the element's buffer.
    if (count > 0) std::memcpy(element->Data(), items, static_cast<std::size_t>(count) * DODO::ItemSize(Out().TypeCode()));
    element->VectorSize() = count;
    element->Timestamp() = timestamp;
    StopWriting(element, false);
    return true;
}

HostProbe::HostProbe(const std::string& name, std::uint64_t typeCode, std::int32_t readerKind, Engine& engine)
    : DODOModule(name.c_str(), "probe", engine), m_filter{DODO::ElementTypeOf(typeCode), DODO::TypeName(typeCode)} {
    // The input accepts elements matching the filter built from the type code's element type and
    // type name.
    AddInput(std::make_unique<DODOInput>(*this, "input", "input", m_filter, readerKind));
}

// A null element means nothing was read: it returns without StopReading or notification. With a
// callback installed no sample is stored, so Count and WaitForCount do not advance for those
// elements.
void HostProbe::ReadOne() {
    DODOIOElt* element = StartReading(In());
    if (element == nullptr) return;
    if (m_callback) {
        m_callback(*element);
    } else {
        ProbeSample sample;
        sample.timestamp = element->Timestamp();
        sample.timeOfIssue = element->TimeOfIssue();
        sample.vectorSize = element->VectorSize();
        sample.bufferSize = element->BufferSize();
        sample.typeCode = element->Type().typeCode;
        // Copies at most the buffer's capacity: a vector size of 700 in a 512-item buffer copies
        // 512 items, and a negative size copies none.
        const std::int32_t items = std::clamp(element->VectorSize(), 0, element->BufferSize());
        const auto* data = static_cast<const unsigned char*>(element->Data());
        if (data) sample.bytes.assign(data, data + static_cast<std::size_t>(items) * DODO::ItemSize(sample.typeCode));
        // The lock is held only for the append; the copy above is made without it.
        std::lock_guard<std::mutex> lock(m_lock);
        m_samples.push_back(std::move(sample));
    }
    StopReading(In());
    // Waiters wake only after the element is released, and recheck the sample count under the
    // lock.
    m_arrived.notify_all();
}

// Returns a copy taken under the lock, so the caller may use it while new samples arrive.
std::vector<ProbeSample> HostProbe::Samples() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_samples;
}

std::size_t HostProbe::Count() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_samples.size();
}

bool HostProbe::WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_lock);
    // Returns false if fewer than count samples exist when the timeout ends; a count of 0 returns
    // true at once.
    return m_arrived.wait_for(lock, timeout, [&] { return m_samples.size() >= count; });
}

void HostProbe::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_samples.clear();
}

}  // namespace dozeru
