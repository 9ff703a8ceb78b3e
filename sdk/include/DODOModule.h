#pragma once
// Base of every module the engine runs (components, and the host's own sources and probes):
// its inputs, outputs and properties, reading and writing of elements, timed waits, property
// access and reports.
//
// Exceptions: blocking calls throw the int DODO::StopException when the diagram stops;
// failures that are already reported throw the int DODO::ErrorException.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DODOIOElt.h"
#include "DODOInput.h"
#include "DODONamedObjects.h"
#include "DODOOutput.h"
#include "DODOProperty.h"

namespace dozeru {
class Engine;
}
class DODOEvent;

namespace DODO {
constexpr int StopException = 57005;  // 0xDEAD
constexpr int ErrorException = -5;
}  // namespace DODO

using DODOMutexGuard = std::lock_guard<std::recursive_mutex>;

class DODOModule {
public:
    DODOModule(const char* instanceName, const char* kind, dozeru::Engine& engine);
    virtual ~DODOModule();
    DODOModule(const DODOModule&) = delete;
    DODOModule& operator=(const DODOModule&) = delete;

    const char* Name() const { return m_name.c_str(); }
    const char* Kind() const { return m_kind; }
    dozeru::Engine& GetEngine() const { return m_engine; }

    // Lookups. An unknown name or index is reported at error level and throws -5.
    DODOInput& Input(const char* name);
    DODOInput& Input(int creationIndex);
    DODOOutput& Output(const char* name);
    DODOOutput& Output(int creationIndex);
    DODOProperty& Property(const char* name);
    // Lookups that report nothing: null when absent.
    DODOInput* FindInput(const char* name);
    DODOOutput* FindOutput(const char* name);
    DODOProperty* FindProperty(const char* name);
    const std::vector<std::unique_ptr<DODOInput>>& Inputs() const { return m_inputs.Items(); }
    const std::vector<std::unique_ptr<DODOOutput>>& Outputs() const { return m_outputs.Items(); }
    const std::vector<std::unique_ptr<DODOProperty>>& Properties() const { return m_properties.Items(); }

    // Reading: the element the input's reader kind picks, held until StopReading (or the next
    // StartReading of the same input). Threaded: waits as the kind says, throws the stop
    // exception on stop. Sequential: never waits; null when there is nothing to read.
    DODOIOElt* StartReading(DODOInput& input);
    // Reading that never waits, in either mode: the element the input's reader kind picks, or
    // null when it has none now (nothing published yet, nothing unread, not connected).
    DODOIOElt* TryStartReading(DODOInput& input);
    void StopReading(DODOInput& input);

    // Writing: a free element with timestamp and time of issue 0; waits while every element is
    // still needed by a lossless reader, throws the stop exception on stop.
    DODOIOElt* StartWriting(DODOOutput& output);
    // Publishes the element (discard false) or drops it (true). A zero time of issue becomes the
    // engine time, then a zero timestamp the time of issue. A vector size above the capacity, or
    // below 0, fails through Error and drops the element.
    void StopWriting(DODOIOElt* element, bool discard);

    // Waits until the engine clock reaches `engineTime` (microseconds); returns at once when it
    // has. Throws the stop exception when the diagram stops meanwhile.
    void Wait(std::int64_t engineTime, DODOEvent* event = nullptr);

    // Property values. A property of another kind fails through Error
    // ("Can't get integer value from property <name>"). An enumeration reads as DODOEnumStruct,
    // as its index (long) or as the text of its selected choice.
    virtual void Get(DODOProperty& property, bool& value);
    virtual void Get(DODOProperty& property, long& value);
    virtual void Get(DODOProperty& property, double& value);
    virtual void Get(DODOProperty& property, DODOStackedString<40>& value);
    virtual void Get(DODOProperty& property, DODOEnumStruct& value);

    // Checked changes: refused through Error when the flags forbid them (read-only; after start
    // unless changeable while running) or the kind does not fit; the value is then unchanged.
    // An enumeration takes an index (long), a choice text, or a DODOEnumStruct.
    virtual void Set(DODOProperty& property, bool value);
    virtual void Set(DODOProperty& property, const DODOStackedString<40>& value);
    virtual void Set(DODOProperty& property, long value);
    virtual void Set(DODOProperty& property, double value);
    virtual void Set(DODOProperty& property, const DODOEnumStruct& value);

    // Stores a value without checks and without the Set path (no Dynamic follows).
    void DirectSet(DODOProperty& property, bool value);
    void DirectSet(DODOProperty& property, long value);
    void DirectSet(DODOProperty& property, double value);
    void DirectSet(DODOProperty& property, const DODOStackedString<40>& value);
    void DirectSet(DODOProperty& property, const DODOEnumStruct& value);

    // The host's property read: lookup and Get under the module lock.
    template <class T>
    T GetPropertyValue(const char* name) {
        DODOMutexGuard lock(m_moduleLock);
        T value{};
        Get(Property(name), value);
        return value;
    }

    // Engine log: "<kind> <instance>: <text>" at level 0, 1 or 2. Returns normally.
    void Report(const char* text, int level, int reserved = 0);
    void Report(const std::string& text, int level, int reserved = 0) { Report(text.c_str(), level, reserved); }
    // Marks the module in error, reports the text at level 2 and throws -5.
    [[noreturn]] void Error(const char* text);
    [[noreturn]] void Error(const std::string& text) { Error(text.c_str()); }

    std::recursive_mutex& ModuleLock() { return m_moduleLock; }
    bool IsInError() const { return m_inError.load(std::memory_order_acquire); }
    void ClearError() { m_inError.store(false, std::memory_order_release); }
    bool IsStarted() const { return m_started.load(std::memory_order_acquire); }
    bool IsSequential() const { return m_sequential; }
    // Whether the module's thread is blocked in StartReading, waiting for an element.
    bool IsWaitingForInput() const { return m_waitingForInput.load(std::memory_order_acquire); }
    // The input of the module's last StartReading: the one it waits on while IsWaitingForInput.
    const DODOInput* WaitedInput() const { return m_waitedInput.load(std::memory_order_acquire); }
    // Whether the module's thread waits in StartWriting of WaitedOutput() for a free element.
    bool IsWaitingToWrite() const { return m_waitingToWrite.load(std::memory_order_acquire); }
    DODOOutput* WaitedOutput() const { return m_waitedOutput.load(std::memory_order_acquire); }

    // Sequential mode: the engine's hand-off after a writer published to one of its inputs.
    virtual void SequentialStep() {}

protected:
    void MarkInError() { m_inError.store(true, std::memory_order_release); }
    DODOInput& AddInput(std::unique_ptr<DODOInput> input);
    DODOOutput& AddOutput(std::unique_ptr<DODOOutput> output);
    DODOProperty& AddProperty(std::unique_ptr<DODOProperty> property);

    DODONamedObjects<DODOInput> m_inputs;
    DODONamedObjects<DODOOutput> m_outputs;
    DODONamedObjects<DODOProperty> m_properties;

private:
    friend class dozeru::Engine;

    void CheckSettable(DODOProperty& property, DODOPropertyValue::Kind kind, const char* kindWord);
    [[noreturn]] void KindMismatch(const char* verb, const char* kindWord, DODOProperty& property);

    std::string m_name;
    const char* m_kind;
    dozeru::Engine& m_engine;
    std::recursive_mutex m_moduleLock;
    std::atomic<bool> m_inError{false};  // set by the component's thread, read by the host's
    std::atomic<bool> m_started{false};
    bool m_sequential = false;
    // Written by the module's own thread at every read and write: on a cache line of their own,
    // so that the writers that look at the fields above do not pull it away from that thread.
    alignas(64) std::atomic<bool> m_waitingForInput{false};
    std::atomic<const DODOInput*> m_waitedInput{nullptr};
    std::atomic<bool> m_waitingToWrite{false};
    std::atomic<DODOOutput*> m_waitedOutput{nullptr};
};
