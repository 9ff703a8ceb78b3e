/*
 * Builds Triggered input readers over a component's inputs and forwards reads to the shared input
 * reader library. make_Triggered checks the component and trigger and loads the library from the
 * package's folder. It moves the callbacks into a Connection, whose interop table lets the library
 * call back into the engine. ReaderFactory then asks the library for a reader handle and its
 * policy. The InputReader owns the Connection and the library handle, and deletes the handle
 * before the Connection goes.
 */
#include "DODOInputReader.h"

#include <string>

#include "DODOComponent.h"
#include "DODOGuards.h"
#include "DODOReport.h"
#include "InputReaderConnection.h"

namespace DODO {

namespace {

// Reports at error level on the component, then throws ErrorException, so no caller continues past
// a refusal.
[[noreturn]] void Refuse(DODOComponent& component, const std::string& text) {
    component.Report(text, ReportErrorLevel);
    throw ErrorException;
}

// The library's handle for a callback: null for an absent or empty one, so it is never called.
template <class Callback>
dodo_input_reader_callback HandleOf(Callback& callback) {
    // A std::function holding the null placeholder callback counts as absent, just as an empty one
    // does.
    if (!callback || callback.template target<detail::null_input_reader_callback_t>() != nullptr) return nullptr;
    // The handle is the address of the std::function inside the Connection, which Deliver and
    // ReadingFailed cast back; it stays valid while the reader owns the Connection.
    return &callback;
}

// The folder of the package whose image holds the component's definition.
std::string PackageFolderOf(const DODOComponent& component) {
    const std::string path = dozeru::platform::PathOfLibraryContaining(&component.Definition());
    // A component whose library path is unknown gives an empty folder.
    return path.empty() ? std::string() : dozeru::platform::FolderOf(path);
}

}  // namespace

struct ReaderFactory {
    static std::unique_ptr<InputReader> Make(std::unique_ptr<InputReader::Connection> connection,
                                             const dodo_input_reader_triggered_config& config) {
        // The references taken here stay valid after the move below, because moving the unique_ptr
        // does not move the Connection it points to.
        const dozeru::InputReaderLibrary& library = *connection->library;
        std::unique_ptr<InputReader> reader(new InputReader());
        DODOComponent& component = connection->component;
        const dodo_input_reader_interop_factory& interop = connection->interop;
        // The Connection is owned by the reader before any Refuse. A refusal on the policy then
        // destroys the reader, and its destructor deletes the already created handle; a refusal on
        // the handle finds it null.
        reader->m_connection = std::move(connection);
        reader->m_handle = library.newTriggeredReader(&interop, &config);
        if (reader->m_handle == nullptr)
            Refuse(component, "Input reader: the library " + library.Path() + " created no Triggered reader");
        reader->m_policy = library.getPolicy(reader->m_handle);
        if (reader->m_policy == nullptr)
            Refuse(component, "Input reader: the library " + library.Path() + " gave no policy for its reader");
        return reader;
    }
};

InputReader::~InputReader() {
    // The library's reader first: it may still refer to the interop factory and the callbacks.
    if (m_handle != nullptr) m_connection->library->deleteReader(m_handle);
}

namespace MakeInputReader::detail_ {

std::unique_ptr<InputReader> make_Triggered(DODOComponent* component, DODOInput* trigger,
                                            InputReaderOption::Triggered::TriggerKind triggerKind,
                                            InputReaderOption::Triggered::SamplingBehavior samplingBehavior,
                                            ArrayView<DODOInput* const> inputs, InputReaderDataCallback firstCallback,
                                            InputReaderDataCallback secondCallback,
                                            InputReaderFailureCallback failureCallback, std::int64_t waitLimit,
                                            ArrayView<DODOEvent* const> events,
                                            ArrayView<const InputReaderDataCloner> cloners) {
    // With no component to report through, the global ReportError is used instead of Refuse.
    if (component == nullptr) {
        ReportError("Input reader: no component is given", 0);
        throw ErrorException;
    }
    // Every trigger element must reach a reading: only a lossless reader waits for each one.
    if (trigger != nullptr && !trigger->IsLossless())
        Refuse(*component, std::string("Input reader: the trigger input ") + trigger->Name() +
                               " is not a FIFO input (reader kind " + std::to_string(trigger->ReaderKind()) + ")");

    std::string failures;
    // failures receives the text explaining why loading failed, used in the refusal message.
    auto library = dozeru::InputReaderLibrary::Shared(PackageFolderOf(*component), failures);
    if (!library) Refuse(*component, "Input reader: cannot load the input reader library: " + failures);

    // One InputElt slot per input, which Deliver fills for each callback.
    auto connection = std::make_unique<InputReader::Connection>(*component, library, inputs.size());
    connection->dataCallbacks[0] = std::move(firstCallback);
    connection->dataCallbacks[1] = std::move(secondCallback);
    connection->failureCallback = std::move(failureCallback);

    // Zero-initialized, so every field not set below starts null or zero.
    dodo_input_reader_triggered_config config{};
    config.abi_version = DODO_INPUT_READER_ABI_VERSION;
    config.component = component;
    config.trigger = trigger;
    config.trigger_kind = triggerKind;
    config.sampling_behavior = samplingBehavior;
    // DODOInput* and the library's opaque input handle are both plain object pointers.
    std::vector<dodo_input_reader_input> handles(inputs.begin(), inputs.end());
    config.inputs = handles.data();
    config.input_count = static_cast<std::int32_t>(handles.size());
    // The callbacks are taken from the Connection after they were moved in, so the handles point
    // at storage the reader keeps.
    config.first_callback = HandleOf(connection->dataCallbacks[0]);
    config.second_callback = HandleOf(connection->dataCallbacks[1]);
    config.failure_callback = HandleOf(connection->failureCallback);
    config.wait_limit_us = waitLimit;
    config.event_count = static_cast<std::int32_t>(events.size());
    config.cloner_count = static_cast<std::int32_t>(cloners.size());
    return ReaderFactory::Make(std::move(connection), config);
}

}  // namespace MakeInputReader::detail_

namespace detail {

// A null input is reported with an empty name; the function always throws.
void FailMissingInputElement(const DODOInput* input) {
    ReportError(std::string("DODO::InputElt: no element [input_name:") + (input ? input->ShortName() : "") + "]", 0);
    throw ErrorException;
}

const void* InputElementItem(DODOIOElt* element, std::int64_t index, std::uint64_t typeCode) {
    return ElementItem(element, index, typeCode, true);
}

}  // namespace detail

}  // namespace DODO

// Returns DODO_INPUT_READER_NO_READER when given no reader or when the library's read function is
// not available.
std::int32_t dodo_input_reader_read(dodo_input_reader* reader) {
    const dodo_input_reader_read_fn read = dozeru::InputReaderLibrary::SharedRead();
    if (reader == nullptr || read == nullptr) return DODO_INPUT_READER_NO_READER;
    return read(reader);
}
