#pragma once
// Host-side modules: a source that writes elements into a diagram, and a probe that reads
// every element of an output (or samples it) on a thread of its own.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "DODOModule.h"

namespace dozeru {

class HostSource : public DODOModule {
public:
    HostSource(const std::string& name, std::uint64_t typeCode, std::int32_t vectorSize, std::int32_t fifoSize,
               Engine& engine);

    DODOOutput& Out() { return m_outputs[0]; }

    // Publishes one element of `count` items copied from `items` (the output's item size each),
    // stamped with `timestamp` (0: the time of issue). Waits while the FIFO is full; throws the
    // stop exception when the diagram stops. Returns false when count exceeds the capacity.
    // Any one thread at a time; Engine::Stop waits for a Write in progress before it releases
    // the buffers.
    bool Write(std::int64_t timestamp, const void* items, std::int32_t count);
    template <class T>
    bool Write(std::int64_t timestamp, const std::vector<T>& items) {
        return Write(timestamp, items.data(), static_cast<std::int32_t>(items.size()));
    }

    // Whether a host thread has more to write (a feed still playing, between its writes too):
    // the diagram is not idle while it has. Off by default.
    void SetFeeding(bool feeding) { m_feeding.store(feeding, std::memory_order_release); }
    bool IsFeeding() const { return m_feeding.load(std::memory_order_acquire); }

    // Whether a host thread is inside Write: Engine::Stop waits for it before it releases the
    // source's buffers (Write is called from threads the engine does not own).
    bool IsBeingWritten() const { return m_writesInProgress.load(std::memory_order_seq_cst) != 0; }

private:
    std::atomic<bool> m_feeding{false};
    // Changed twice per Write: on a cache line of its own, away from what other threads read.
    alignas(64) std::atomic<int> m_writesInProgress{0};
};

// One element as a probe saw it: its fields and a copy of its valid bytes.
struct ProbeSample {
    std::int64_t timestamp = 0;
    std::int64_t timeOfIssue = 0;
    std::int32_t vectorSize = 0;
    std::int32_t bufferSize = 0;
    std::uint64_t typeCode = 0;
    std::vector<unsigned char> bytes;

    template <class T>
    T Value(std::size_t index) const {
        T value;
        std::memcpy(&value, bytes.data() + index * sizeof(T), sizeof(T));
        return value;
    }
    template <class T>
    std::vector<T> Values() const {
        std::vector<T> values(bytes.size() / sizeof(T));
        if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
        return values;
    }
};

class HostProbe : public DODOModule {
public:
    using Callback = std::function<void(DODOIOElt& element)>;

    // A probe for elements of `typeCode`; the engine connects it to its output.
    HostProbe(const std::string& name, std::uint64_t typeCode, std::int32_t readerKind, Engine& engine);

    DODOInput& In() { return m_inputs[0]; }

    // Replaces collection: the callback sees each element on the probe's thread instead.
    void SetCallback(Callback callback) { m_callback = std::move(callback); }

    // Collected samples (a copy), and waiting for a number of them.
    std::vector<ProbeSample> Samples() const;
    std::size_t Count() const;
    bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const;
    void Clear();

    // One read of the input: collect or call back.
    void ReadOne();

private:
    DODOTypeFilterBase m_filter;
    Callback m_callback;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_arrived;
    std::vector<ProbeSample> m_samples;
};

}  // namespace dozeru
