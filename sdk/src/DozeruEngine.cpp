/*
 * Owns a diagram of components, host sources and probes, and runs it. While the diagram is
 * stopped, AddComponent, Connect, AddSource and AddProbe build it. Start checks required
 * properties, prepares every output's ring, gives each component either its own thread or
 * sequential steps run by its writers, and launches the threads. Stop sets the stop flag, wakes
 * every waiter, joins the threads, waits out host writes in progress, runs Death of sequential
 * components and frees the buffers. m_stopping ends module loops and waits; m_stateLock guards the
 * error list and clock waits.
 */
#include "DozeruEngine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <new>
#include <system_error>
#include <unordered_map>

#include "DODOClock.h"
#include "DODOOutputRing.h"
#include "DODOReport.h"
#include "DozeruHostModules.h"
#include "EngineThreadScope.h"
#include "LifeCycleCall.h"

namespace dozeru {

namespace {
// The engine whose AddComponent runs on this thread. It is null at any other time, and
// Constructing then falls back to a standalone engine.
thread_local Engine* t_constructing = nullptr;

// Marks the engine whose component the factory on this thread is building.
class ConstructingScope {
public:
    explicit ConstructingScope(Engine* engine) { t_constructing = engine; }
    // Cleared on scope exit, also when the factory throws, so a later construction on this thread
    // is not tied to this engine.
    ~ConstructingScope() { t_constructing = nullptr; }
};

// Example: "cam_1" passes, while "1cam" and "cam-1" fail. The cast to unsigned char keeps the
// character tests defined for bytes above 127.
bool IsValidName(const std::string& name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Succeeds only when strtol consumes the whole text in base 10 without a range error: "42" gives
// 42, while "42x" and "" fail. errno is cleared first because strtol sets it only on a range
// error.
bool ParseLong(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// Succeeds only when strtod consumes the whole text: "1.5" passes and "1.5s" fails.
bool ParseDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0';
}

// Matching is exact and case-sensitive, so "True" fails and value is left untouched.
bool ParseBool(const std::string& text, bool& value) {
    if (text == "true" || text == "1") return value = true, true;
    if (text == "false" || text == "0") return value = false, true;
    return false;
}
}  // namespace

FifoMemoryError::FifoMemoryError(const DODOOutput& output)
    : StartError(std::string("cannot start the diagram: not enough memory for the FIFO of ") + output.Name()),
      m_output(&output) {}

// finished is set at the very end of RunThreaded and read by NothingCanProgress from another
// thread, hence atomic.
struct Engine::ModuleThread {
    DODOModule* module;
    std::thread thread;
    std::atomic<bool> finished{false};
};

// The origin is set here so that Now works before any run. Start resets it, so engine time counts
// from each start.
Engine::Engine() : m_clockOrigin(DODO::MonotonicMicroseconds()) {}

// Stops first, so that no thread is still running a module when the modules are destroyed.
Engine::~Engine() {
    Stop();
    m_probes.clear();
    m_sources.clear();
    m_components.clear();
}

Engine* Engine::Constructing() {
    if (t_constructing) return t_constructing;
    static Engine standalone;  // for components built outside any diagram
    return &standalone;
}

// Checks the running state, the name and its uniqueness before calling the factory. A factory that
// throws an int is reported as a refusal; other exceptions pass through. The component is stored
// before CallDynamic, so the engine already owns it if that call throws.
DODOComponent& Engine::AddComponent(DODOComponentDefinition& model, const std::string& instanceName) {
    if (m_running) throw HostError("components cannot be added while the diagram runs");
    if (!IsValidName(instanceName))
        throw HostError("invalid instance name \"" + instanceName +
                        "\": it must begin with a letter followed by letters, digits or underscores");
    if (FindComponent(instanceName)) throw HostError("an instance named \"" + instanceName + "\" already exists");
    DODOComponent* component = nullptr;
    try {
        ConstructingScope scope(this);
        component = model.factory(instanceName.c_str(), model);
    } catch (int) {
        throw HostError("model " + std::string(model.name) + " refused to instantiate \"" + instanceName + "\"");
    }
    m_components.emplace_back(component);
    component->CallDynamic();
    return *component;
}

DODOComponent* Engine::FindComponent(const std::string& instanceName) const {
    for (const auto& component : m_components)
        if (instanceName == component->Name()) return component.get();
    return nullptr;
}

// Parses the text by the property's kind and returns false, without setting anything, when the
// text does not fit. An unknown property name throws instead. A Set that throws an int counts as
// refused and also returns false.
bool Engine::SetProperty(DODOModule& module, const std::string& propertyName, const std::string& text) {
    DODOProperty* property = module.FindProperty(propertyName.c_str());
    if (property == nullptr)
        throw HostError(std::string(module.Name()) + " has no property \"" + propertyName + "\"");
    try {
        switch (property->GetKind()) {
            case DODOPropertyValue::Kind::Boolean: {
                bool value;
                if (!ParseBool(text, value)) return false;
                module.Set(*property, value);
                return true;
            }
            case DODOPropertyValue::Kind::Integer: {
                long value;
                if (!ParseLong(text, value)) return false;
                module.Set(*property, value);
                return true;
            }
            case DODOPropertyValue::Kind::Float: {
                double value;
                if (!ParseDouble(text, value)) return false;
                module.Set(*property, value);
                return true;
            }
            case DODOPropertyValue::Kind::String:
                module.Set(*property, DODOStackedString<40>(text));
                return true;
            // Takes either a choice's text or its index. With choices "low|high", "high" is set by
            // name and "1" by index, while "2" and "mid" fail. The name is tried first, so a
            // choice spelled as a number is set by name.
            case DODOPropertyValue::Kind::Enum: {
                const std::vector<std::string> choices = property->Value().AsEnum().ChoiceList();
                long index;
                if (std::find(choices.begin(), choices.end(), text) != choices.end()) {
                    module.Set(*property, DODOStackedString<40>(text));
                } else if (ParseLong(text, index) && index >= 0 && static_cast<std::size_t>(index) < choices.size()) {
                    module.Set(*property, index);
                } else {
                    return false;
                }
                return true;
            }
        }
    } catch (int) {
        return false;  // refused and reported by the module
    }
    return false;
}

// Each input takes one output and only a type its filter accepts. One output may feed many inputs,
// all attached to its one ring.
void Engine::Connect(DODOOutput& output, DODOInput& input) {
    if (m_running) throw HostError("connections cannot change while the diagram runs");
    if (input.ConnectedOutput())
        throw HostError(std::string(input.Name()) + " is already connected to " + input.ConnectedOutput()->Name());
    if (!input.Filter().Accepts(output.TypeCode()))
        throw HostError(std::string("cannot connect ") + output.Name() + " (" + DODO::TypeName(output.TypeCode()) +
                        ") to " + input.Name() + " (accepts " + input.Filter().name + ")");
    output.Ring().Attach(input, output);
}

HostSource& Engine::AddSource(const std::string& name, std::uint64_t typeCode, std::int32_t vectorSize,
                              std::int32_t fifoSize) {
    if (m_running) throw HostError("sources cannot be added while the diagram runs");
    m_sources.push_back(std::make_unique<HostSource>(name, typeCode, vectorSize, fifoSize, *this));
    return *m_sources.back();
}

// The probe is stored before Connect runs, so it stays in m_probes even when the connection is
// refused.
HostProbe& Engine::AddProbe(const std::string& name, DODOOutput& output, std::int32_t readerKind) {
    if (m_running) throw HostError("probes cannot be added while the diagram runs");
    m_probes.push_back(std::make_unique<HostProbe>(name, output.TypeCode(), readerKind, *this));
    Connect(output, m_probes.back()->In());
    return *m_probes.back();
}

std::vector<DODOOutput*> Engine::AllOutputs() const {
    std::vector<DODOOutput*> outputs;
    auto collect = [&](const DODOModule& module) {
        for (const auto& output : module.Outputs()) outputs.push_back(output.get());
    };
    for (const auto& component : m_components) collect(*component);
    for (const auto& source : m_sources) collect(*source);
    return outputs;
}

// Bit 0 of the threading mask allows threaded running and bit 1 allows sequential running; a saved
// choice the mask forbids is switched, with a warning. Example: threaded saved as true with mask 2
// becomes sequential, yet still returns true when the component has no lossless input.
bool Engine::DecideThreaded(DODOComponent& component) {
    bool threaded = true;
    component.Get(component.Property("threaded"), threaded);
    const std::uint32_t mask = component.Definition().threadingMask;
    if (threaded && !(mask & 1u)) {
        component.Report("Threaded behaviour is not allowed anymore for this component (its threading model may have "
                         "changed since last save operation).",
                         DODO::ReportWarningLevel);
        threaded = false;
    } else if (!threaded && !(mask & 2u)) {
        component.Report("Sequential behaviour is not allowed anymore for this component (its threading model may "
                         "have changed since last save operation).",
                         DODO::ReportWarningLevel);
        threaded = true;
    }
    // A sequential step runs when a writer publishes to one of the component's lossless inputs;
    // a component without any has no writer to run it, so it keeps a thread of its own.
    const bool triggerable = std::any_of(component.Inputs().begin(), component.Inputs().end(),
                                         [](const auto& input) { return input->IsLossless(); });
    return threaded || !triggerable;
}

// The required-property check comes before anything changes. Rings are prepared before any module
// runs, modules are marked started before m_running is set, and sequential components run Birth
// before any thread starts.
void Engine::Start() {
    if (m_running) return;
    for (const auto& component : m_components)
        for (const auto& property : component->Properties())
            if (property->Flags().mustBeSet && !property->WasSet())
                throw HostError(std::string("property ") + property->Name() + " must be set before start");

    m_stopping.store(false);
    m_endedInError.clear();
    // Engine time restarts at zero for each run.
    m_clockOrigin.store(DODO::MonotonicMicroseconds(), std::memory_order_relaxed);
    detail::NoteClockStarted(m_clockOrigin.load(std::memory_order_relaxed));
    for (DODOOutput* output : AllOutputs()) {
        try {
            output->Ring().Prepare(std::max(output->RowVectorSize(), 0));
        } catch (const std::bad_alloc&) {
            // A ring that cannot get its memory aborts the start, before any module is marked
            // started, with an error naming the output.
            throw FifoMemoryError(*output);
        }
    }

    std::vector<DODOModule*> threaded;
    m_sequentialComponents.clear();
    for (const auto& component : m_components) {
        const bool runThreaded = DecideThreaded(*component);
        component->m_sequential = !runThreaded;
        component->m_halted = false;
        (runThreaded ? threaded.push_back(component.get()) : m_sequentialComponents.push_back(component.get()));
    }
    for (const auto& probe : m_probes) threaded.push_back(probe.get());
    auto markStarted = [](DODOModule& module) { module.m_started.store(true, std::memory_order_release); };
    for (const auto& component : m_components) markStarted(*component);
    for (const auto& source : m_sources) markStarted(*source);
    for (const auto& probe : m_probes) markStarted(*probe);
    m_running = true;

    for (DODOComponent* component : m_sequentialComponents) StartSequential(*component);
    // Reserved first: a record is added only once its thread runs, so Stop joins real threads only.
    m_threads.reserve(threaded.size());
    for (DODOModule* module : threaded) {
        auto state = std::make_unique<ModuleThread>();
        state->module = module;
        try {
            // The record pointer stays valid after the unique_ptr moves into m_threads, since only
            // the pointer moves.
            state->thread = std::thread([this, module, record = state.get()] { RunThreaded(*module, *record); });
        } catch (const std::system_error& e) {
            // Stop joins the threads already recorded before the error is raised.
            Stop();
            throw StartError(std::string("cannot start ") + module->Kind() + " " + module->Name() + ": " + e.what());
        }
        m_threads.push_back(std::move(state));
    }
}

// Birth runs under the component's sequential lock, with the engine marked on this thread. A
// failed Birth halts the component, so Stop does not record its Death failure a second time.
void Engine::StartSequential(DODOComponent& component) {
    detail::EngineThreadScope engineThread(*this);
    std::lock_guard<std::mutex> lock(component.m_sequentialLock);
    if (!detail::CallReportingFailure(component, [&] { component.Birth(); })) {
        component.m_halted = true;
        ModuleFailed(component);
    }
}

// The dynamic casts pick the loop: a component runs Birth and then Core until the stop flag, a
// probe runs ReadOne, and any other module does nothing.
void Engine::RunThreaded(DODOModule& module, ModuleThread& state) {
    detail::EngineThreadScope engineThread(*this);
    auto* component = dynamic_cast<DODOComponent*>(&module);
    auto* probe = dynamic_cast<HostProbe*>(&module);
    const bool ranWell = detail::CallReportingFailure(module, [&] {
        if (component) {
            component->Birth();
            while (!m_stopping.load(std::memory_order_acquire)) component->Core();
        } else if (probe) {
            while (!m_stopping.load(std::memory_order_acquire)) probe->ReadOne();
        }
    });
    // A failed run is recorded once. A later failure of Death is recorded only when the run itself
    // went well, so a module never lands in the list twice.
    if (!ranWell) ModuleFailed(module);
    // Death runs after a failed Birth or Core too: it releases what Birth took.
    if (component && !detail::CallReportingFailure(module, [&] { component->Death(); }) && ranWell)
        ModuleFailed(module);
    // Set only after Death, so NothingCanProgress counts the module dead only once it has fully
    // ended.
    state.finished.store(true, std::memory_order_release);
}

// Called from module threads and from Stop, hence the lock around the error list.
void Engine::ModuleFailed(DODOModule& module) {
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_endedInError.push_back(module.Name());
    }
    // A module that no longer runs must not hold its writers back.
    for (const auto& input : module.Inputs())
        if (DODOOutput* output = input->ConnectedOutput()) output->Ring().StopHoldingBack(*input);
}

// Returns a copy, so the caller can read it while threads are still adding to the list.
std::vector<std::string> Engine::ComponentsEndedInError() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_endedInError;
}

// Notifies under m_stateLock. A WaitUntil that saw no stop is therefore either already waiting and
// woken, or it sees the flag on its next check.
void Engine::WakeAll() {
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_clockWake.notify_all();
    }
    for (DODOOutput* output : AllOutputs()) output->Ring().WakeAll();
}

void Engine::Stop() {
    if (!m_running) return;
    m_stopping.store(true, std::memory_order_seq_cst);  // ordered before the look at host writes below
    WakeAll();
    for (const auto& state : m_threads) state->thread.join();
    m_threads.clear();
    // A host write that took its element before the stop may still be filling it. A write counts
    // itself before it looks at the stop flag, and this looks at the counts after setting the flag,
    // all sequentially consistent: either the write is seen here and waited for, or it sees the
    // stop and throws before it takes an element.
    for (const auto& source : m_sources)
        while (source->IsBeingWritten()) std::this_thread::yield();
    // Death of sequential components runs on this thread after every module thread has ended. Each
    // runs under its component's lock, so it cannot overlap a step still holding that lock.
    detail::EngineThreadScope engineThread(*this);
    for (DODOComponent* component : m_sequentialComponents) {
        std::lock_guard<std::mutex> lock(component->m_sequentialLock);
        if (!detail::CallReportingFailure(*component, [&] { component->Death(); }) && !component->m_halted)
            ModuleFailed(*component);
    }
    m_sequentialComponents.clear();
    auto markStopped = [](DODOModule& module) {
        module.m_started.store(false, std::memory_order_release);
        module.m_sequential = false;
    };
    for (const auto& component : m_components) markStopped(*component);
    for (const auto& source : m_sources) markStopped(*source);
    for (const auto& probe : m_probes) markStopped(*probe);
    // Buffers are freed only after every module and every host write has ended.
    ReleaseHostBuffers();
    m_running = false;
}

void Engine::ReleaseHostBuffers() {
    for (DODOOutput* output : AllOutputs()) output->Ring().Release();
}

std::int64_t Engine::Now() const {
    return DODO::MonotonicMicroseconds() - m_clockOrigin.load(std::memory_order_relaxed);
}

// Sleeps at most one hour at a time and reads the clock again after each wake, so spurious wakeups
// only cost another pass. Example: with now 10 and a deadline of 3 600 000 050, it sleeps one hour
// and then the remaining 40 µs. StopException is thrown whenever the flag is seen, including on
// entry.
void Engine::WaitUntil(std::int64_t engineTime) {
    constexpr std::int64_t LongestSleep = 3600LL * 1000000;
    std::unique_lock<std::mutex> lock(m_stateLock);
    for (;;) {
        if (m_stopping.load(std::memory_order_acquire)) throw DODO::StopException;
        const std::int64_t now = Now();
        if (now >= engineTime) return;
        // now < engineTime; compared before subtracting, so a far deadline cannot overflow.
        const std::int64_t remaining = engineTime > now + LongestSleep ? LongestSleep : engineTime - now;
        m_clockWake.wait_for(lock, std::chrono::microseconds(remaining));
    }
}

// Which modules can still produce, found by propagation from those that run: a module waiting
// in a read lives when an element is there for it or its writer lives; one waiting in a write
// lives when a lossless reader of that output lives; a sequential component lives when the
// writer of one of its lossless inputs does.
bool Engine::NothingCanProgress() const {
    // Example: a threaded writer blocked on a full FIFO, whose only lossless reader is a
    // sequential component fed by that same writer. Neither node starts alive, so both stay dead
    // and the result is true.
    enum class State { Dead, Alive, Reading, Writing, Triggered };
    struct Node {
        const DODOModule* module;
        State state;
    };
    std::vector<Node> nodes;
    std::unordered_map<const DODOModule*, std::size_t> index;
    auto add = [&](const DODOModule& module, State state) {
        index.emplace(&module, nodes.size());
        nodes.push_back({&module, state});
    };
    auto waitState = [](const DODOModule& module, State otherwise) {
        if (module.IsWaitingForInput()) return State::Reading;
        if (module.IsWaitingToWrite()) return State::Writing;
        return otherwise;
    };
    // A thread record is Dead once finished, otherwise it takes the state it waits in. Sources
    // live only while feeding, and halted sequential components are dead.
    for (const auto& state : m_threads)
        add(*state->module, state->finished.load(std::memory_order_acquire) ? State::Dead
                                                                              : waitState(*state->module, State::Alive));
    for (const DODOComponent* component : m_sequentialComponents)
        add(*component, component->m_halted ? State::Dead : State::Triggered);
    for (const auto& source : m_sources) add(*source, waitState(*source, source->IsFeeding() ? State::Alive : State::Dead));

    std::vector<bool> alive(nodes.size(), false);
    auto writerAlive = [&](const DODOInput& input) {
        const DODOOutput* output = input.ConnectedOutput();
        if (output == nullptr) return false;
        const auto found = index.find(&output->Owner());
        return found != index.end() && alive[found->second];
    };
    auto lives = [&](const Node& node) {
        switch (node.state) {
            case State::Alive:
                return true;
            case State::Reading: {
                const DODOInput* input = node.module->WaitedInput();
                if (input == nullptr || input->ConnectedOutput() == nullptr) return false;
                return input->ConnectedOutput()->Ring().HasElementFor(*input) || writerAlive(*input);
            }
            case State::Writing: {
                DODOOutput* output = node.module->WaitedOutput();
                if (output == nullptr) return false;
                if (output->Ring().HasFreeSlot()) return true;  // about to take it: not blocked
                for (const DODOInput* reader : output->Ring().Readers()) {
                    const auto found = index.find(&reader->Owner());
                    if (reader->IsLossless() && found != index.end() && alive[found->second]) return true;
                }
                return false;
            }
            case State::Triggered:
                return std::any_of(node.module->Inputs().begin(), node.module->Inputs().end(),
                                   [&](const auto& input) { return input->IsLossless() && writerAlive(*input); });
            default:
                return false;
        }
    };
    // Nodes only turn from dead to alive, and every pass that changes anything turns at least one.
    // The loop therefore ends after at most nodes.size() + 1 passes.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (!alive[i] && lives(nodes[i])) alive[i] = changed = true;
    }
    // True only when no node is alive, which includes a diagram with no nodes.
    return std::none_of(alive.begin(), alive.end(), [](bool a) { return a; });
}

// Every ring's counter only grows, so an unchanged sum means no ring moved between two calls.
std::uint64_t Engine::Activity() const {
    std::uint64_t activity = 0;
    for (DODOOutput* output : AllOutputs()) activity += output->Ring().Activity();
    return activity;
}

// Claims idle only when two looks 5 ms apart both find nothing able to progress and no ring moved
// in between. This catches a hand-over that lands between the look at the waiting marks and the
// look at the rings. Returns false once the timeout passes, and at once for a timeout of zero or
// less.
bool Engine::WaitUntilIdle(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A diagram that keeps going is looked at less and less often (up to every 16 ms): an idle
    // run costs next to no CPU, a short one still ends within a millisecond or two.
    auto pause = std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::uint64_t before = Activity();
        if (NothingCanProgress()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (Activity() == before && NothingCanProgress()) return true;
        } else {
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(16));
        }
    }
    return false;
}

// Lists each reader that has elements published to it and not yet given back, as UnreadBy counts
// them. Readers with none are left out.
std::vector<std::pair<std::string, std::int64_t>> Engine::UnreadElements() const {
    std::vector<std::pair<std::string, std::int64_t>> unread;
    for (DODOOutput* output : AllOutputs())
        for (const DODOInput* reader : output->Ring().Readers())
            if (const std::int64_t count = output->Ring().UnreadBy(*reader); count > 0)
                unread.emplace_back(reader->Name(), count);
    return unread;
}

}  // namespace dozeru
