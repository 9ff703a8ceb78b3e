/*
 * Owns a module's named inputs, outputs and properties and forwards reads and writes to the output
 * ring of the connected output. Lookups by name or creation index throw through Unknown when
 * nothing matches. Blocking reads and writes record which input or output the module waits on and
 * raise a waiting flag for the duration. StopWriting validates the element, fills missing
 * timestamps, publishes it and then runs the step of each sequential lossless reader in the
 * writer's thread. Error marks the module, logs and throws.
 */
#include "DODOModule.h"


#include "DODOClock.h"
#include "DODOOutputRing.h"
#include "DODOReport.h"
#include "DozeruEngine.h"
#include "EngineThreadScope.h"

namespace {

template <class Object>
Object* FindByName(const DODONamedObjects<Object>& objects, const char* name) {
    // A null name finds nothing instead of reaching the container.
    return name == nullptr ? nullptr : objects.Find(name);
}

// The message reads "Trying to access unknown <what> <which> of <kind> <name>"; being noreturn
// lets the accessors below end without a return.
[[noreturn]] void Unknown(const DODOModule& module, const char* what, const std::string& which) {
    DODO::ReportError(std::string("Trying to access unknown ") + what + " " + which + " of " + module.Kind() + " " +
                          module.Name(),
                      0);
    throw DODO::ErrorException;
}

// Sets a flag for the lifetime of a blocking read.
class WaitingMark {
public:
    // Release ordering lets another thread that reads the flag with acquire also see the stores
    // made before it.
    explicit WaitingMark(std::atomic<bool>& flag) : m_flag(flag) { m_flag.store(true, std::memory_order_release); }
    ~WaitingMark() { m_flag.store(false, std::memory_order_release); }

private:
    std::atomic<bool>& m_flag;
};

}  // namespace

DODOModule::DODOModule(const char* instanceName, const char* kind, dozeru::Engine& engine)
    : m_name(instanceName ? instanceName : ""), m_kind(kind), m_engine(engine) {}

DODOModule::~DODOModule() = default;

DODOInput* DODOModule::FindInput(const char* name) { return FindByName(m_inputs, name); }
DODOOutput* DODOModule::FindOutput(const char* name) { return FindByName(m_outputs, name); }
DODOProperty* DODOModule::FindProperty(const char* name) { return FindByName(m_properties, name); }

DODOInput& DODOModule::Input(const char* name) {
    if (DODOInput* input = FindInput(name)) return *input;
    // A null name is shown as "[]" in the report.
    Unknown(*this, "input", std::string("[") + (name ? name : "") + "]");
}

DODOInput& DODOModule::Input(int creationIndex) {
    // Creation index counts in the order the objects were added, e.g. the second AddInput is index
    // 1.
    if (creationIndex >= 0 && static_cast<std::size_t>(creationIndex) < m_inputs.Size())
        return m_inputs[static_cast<std::size_t>(creationIndex)];
    Unknown(*this, "input", "#" + std::to_string(creationIndex));
}

DODOOutput& DODOModule::Output(const char* name) {
    if (DODOOutput* output = FindOutput(name)) return *output;
    Unknown(*this, "output", std::string("[") + (name ? name : "") + "]");
}

DODOOutput& DODOModule::Output(int creationIndex) {
    if (creationIndex >= 0 && static_cast<std::size_t>(creationIndex) < m_outputs.Size())
        return m_outputs[static_cast<std::size_t>(creationIndex)];
    Unknown(*this, "output", "#" + std::to_string(creationIndex));
}

DODOProperty& DODOModule::Property(const char* name) {
    if (DODOProperty* property = FindProperty(name)) return *property;
    Unknown(*this, "property", std::string("[") + (name ? name : "") + "]");
}

DODOInput& DODOModule::AddInput(std::unique_ptr<DODOInput> input) {
    return m_inputs.Add(std::move(input));
}

DODOOutput& DODOModule::AddOutput(std::unique_ptr<DODOOutput> output) {
    return m_outputs.Add(std::move(output));
}

DODOProperty& DODOModule::AddProperty(std::unique_ptr<DODOProperty> property) {
    return m_properties.Add(std::move(property));
}

DODOIOElt* DODOModule::StartReading(DODOInput& input) {
    DODOOutput* output = input.ConnectedOutput();
    // Stored before any wait, so the input being waited on is visible while the flag is up.
    m_waitedInput.store(&input, std::memory_order_release);
    if (output == nullptr) {
        // A sequential module gets null at once instead of blocking.
        if (m_sequential) return nullptr;
        WaitingMark waiting(m_waitingForInput);
        // Waits for the largest engine time, so this returns only when the engine stops, and the
        // read ends in StopException.
        m_engine.WaitUntil(INT64_MAX);  // an unconnected input delivers nothing until the stop
        throw DODO::StopException;
    }
    DODOIOElt* element;
    {
        WaitingMark waiting(m_waitingForInput);
        // Only non-sequential modules wait for an element; the flag stays raised only within this
        // block.
        element = output->Ring().StartReading(input, !m_sequential, m_engine.Stopping(), m_waitingForInput);
    }
    return element;
}

DODOIOElt* DODOModule::TryStartReading(DODOInput& input) {
    DODOOutput* output = input.ConnectedOutput();
    if (output == nullptr) return nullptr;
    // The ring counts the read as activity when the element is given back.
    return output->Ring().StartReading(input, false, m_engine.Stopping(), m_waitingForInput);
}

void DODOModule::StopReading(DODOInput& input) {
    // An unconnected input has nothing to give back.
    if (DODOOutput* output = input.ConnectedOutput()) output->Ring().StopReading(input);
}

DODOIOElt* DODOModule::StartWriting(DODOOutput& output) {
    m_waitedOutput.store(&output, std::memory_order_release);
    WaitingMark waiting(m_waitingToWrite);
    // The ring clears the waiting flag itself when it hands out a slot; the mark clears it again
    // on exit.
    return output.Ring().StartWriting(m_engine.Stopping(), m_waitingToWrite);
}

void DODOModule::StopWriting(DODOIOElt* element, bool discard) {
    if (element == nullptr) return;
    DODOOutputRing& ring = *element->Ring();
    if (!discard) {
        // Readers trust 0 <= VectorSize() <= BufferSize(): an element outside it is never published.
        const std::int32_t size = element->VectorSize();
        if (size < 0 || size > element->BufferSize()) {
            const std::string text =
                size < 0 ? "Negative vector size detected: VectorSize(" + std::to_string(size) + ") < 0"
                         : "Buffer overflow detected: VectorSize(" + std::to_string(size) + ") > BufferSize(" +
                               std::to_string(element->BufferSize()) + ")";
            // The element is discarded before the error throws, so its slot returns to the ring
            // instead of staying marked as written.
            ring.StopWriting(element, true);
            Error(text);
        }
        // A zero time of issue is taken from the engine clock, and a zero timestamp from the time
        // of issue.
        if (element->TimeOfIssue() == 0) element->TimeOfIssue() = m_engine.Now();
        if (element->Timestamp() == 0) element->Timestamp() = element->TimeOfIssue();
    }
    // False means discarded or skipped by subsampling: no reader has anything new, so no step
    // runs.
    if (!ring.StopWriting(element, discard)) return;
    // Sequential readers run their step now, in this (the writer's) thread, on their engine's clock
    // (bound only for such a step: a publication to threaded readers costs no thread binding).
    for (DODOInput* reader : ring.Readers())
        if (reader->Owner().IsSequential() && reader->IsLossless()) {
            // Binds the engine for the step's duration and restores the previous binding
            // afterwards.
            dozeru::detail::EngineThreadScope engineThread(m_engine);
            reader->Owner().SequentialStep();
        }
}

// The event argument is ignored; only the engine time matters.
void DODOModule::Wait(std::int64_t engineTime, DODOEvent*) { m_engine.WaitUntil(engineTime); }

void DODOModule::Report(const char* text, int level, int) {
    // Lines read "<kind> <name>: <text>"; a null text logs as empty.
    DODO::Log(level, std::string(m_kind) + " " + m_name + ": " + (text ? text : ""));
}

void DODOModule::Error(const char* text) {
    // Marked before reporting, so the module is already in error when the log line appears.
    MarkInError();
    Report(text, DODO::ReportErrorLevel, 0);
    throw DODO::ErrorException;
}
