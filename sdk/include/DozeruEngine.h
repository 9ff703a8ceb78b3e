#pragma once
// The host's C++ API: a diagram of component instances, host-side sources and probes, their
// connections, and its start and stop. Used by the command-line host and by tests.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DODOComponent.h"

namespace dozeru {

class HostSource;
class HostProbe;

// A diagram that cannot be built as asked (unknown names, incompatible connection, ...).
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A diagram that could not start although it was built well (a thread the system refused).
// Whatever had started is stopped again when it is thrown.
class StartError : public HostError {
public:
    using HostError::HostError;
};

// The FIFO of an output that did not fit in memory at Start, before anything started: "cannot
// start the diagram: not enough memory for the FIFO of <instance>.<output>".
class FifoMemoryError : public StartError {
public:
    explicit FifoMemoryError(const DODOOutput& output);
    const DODOOutput& Output() const { return *m_output; }

private:
    const DODOOutput* m_output;
};

class Engine {
public:
    Engine();
    ~Engine();  // stops the diagram and deletes every module
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Instantiates a model through its factory and runs its first Dynamic.
    DODOComponent& AddComponent(DODOComponentDefinition& model, const std::string& instanceName);
    DODOComponent* FindComponent(const std::string& instanceName) const;
    const std::vector<std::unique_ptr<DODOComponent>>& Components() const { return m_components; }

    // Sets a property from text: "true"/"false" (or 1/0), a decimal number, the text itself, or
    // for an enumeration a choice text or its index. Returns false when the text does not fit
    // the kind (nothing reported) or the module refuses the change (reported by the module).
    bool SetProperty(DODOModule& module, const std::string& propertyName, const std::string& text);

    // Connects an output to an input. Throws HostError when the input's filter refuses the
    // output's type or the input is already connected. Only while stopped.
    void Connect(DODOOutput& output, DODOInput& input);

    // A host-side output of the given type; vectorSize items per element (the host allocates).
    HostSource& AddSource(const std::string& name, std::uint64_t typeCode, std::int32_t vectorSize,
                          std::int32_t fifoSize = 16);
    // A host-side reader of an output, with a thread of its own while the diagram runs.
    HostProbe& AddProbe(const std::string& name, DODOOutput& output, std::int32_t readerKind = DODO::FifoReader);

    // Starts the diagram: threading-mode checks, FIFOs and host buffers, Birth of sequential
    // components, then one thread per threaded component and probe. Throws HostError when a
    // property that must be set was not, FifoMemoryError when a FIFO does not fit in memory,
    // StartError ("cannot start component X: <cause>") when a thread cannot be created.
    void Start();
    // Stops the diagram: every blocking host call throws the stop exception, Death runs, threads end.
    void Stop();
    bool IsRunning() const { return m_running; }
    const std::atomic<bool>& Stopping() const { return m_stopping; }

    // Waits until nothing can happen any more without the host: every threaded module has
    // ended or waits in a read that nothing can satisfy (no element for it, and its writer can
    // produce no more) or in a write that no reader will free; no timed wait is pending and no
    // feeding source (HostSource::SetFeeding) has more to write. Unread elements on an input its
    // reader does not wait on keep nothing alive. Checked twice without activity in between.
    // False on timeout.
    bool WaitUntilIdle(std::chrono::milliseconds timeout);
    // After a run: the elements that each lossless input was never handed ("<instance>.<input>").
    std::vector<std::pair<std::string, std::int64_t>> UnreadElements() const;

    // Instance names of the components whose run ended in error since the last Start.
    std::vector<std::string> ComponentsEndedInError() const;

    // Engine internals used by modules.
    // This engine's clock: microseconds since its last Start (each engine has its own origin).
    std::int64_t Now() const;
    void WaitUntil(std::int64_t engineTime);
    void ModuleFailed(DODOModule& module);
    static Engine* Constructing();

private:
    struct ModuleThread;
    void RunThreaded(DODOModule& module, ModuleThread& state);
    void StartSequential(DODOComponent& component);
    bool DecideThreaded(DODOComponent& component);
    bool NothingCanProgress() const;
    std::uint64_t Activity() const;
    void WakeAll();
    std::vector<DODOOutput*> AllOutputs() const;
    void ReleaseHostBuffers();

    std::vector<std::unique_ptr<DODOComponent>> m_components;
    std::vector<std::unique_ptr<HostSource>> m_sources;
    std::vector<std::unique_ptr<HostProbe>> m_probes;
    std::vector<std::unique_ptr<ModuleThread>> m_threads;
    std::vector<DODOComponent*> m_sequentialComponents;

    bool m_running = false;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::int64_t> m_clockOrigin;
    mutable std::mutex m_stateLock;
    std::condition_variable m_clockWake;
    std::vector<std::string> m_endedInError;
};

}  // namespace dozeru
