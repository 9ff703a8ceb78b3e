/*
 * Runs a triggered input reader inside a test component and records what it does in a script kept
 * per component instance. Script finds or creates the script for an instance name in a
 * mutex-guarded global map. Birth builds the reader over the trigger, a and b inputs, and Core
 * calls the read once per pass, appending its result and the state after it. The reader's
 * callbacks append readings and failure results, each under the script's lock and followed by a
 * notify, so tests block in WaitUntil until the records they need arrive. ResetScripts drops every
 * script, so references returned by Script must not be kept across it.
 */
#include "ReaderComponent.h"

#include <chrono>
#include <map>
#include <memory>

#include "DODOInputReader.h"

namespace readertest {

namespace {
std::mutex g_scriptsLock;
std::map<std::string, std::unique_ptr<ReaderScript>> g_scripts;
}  // namespace

ReaderScript& Script(const std::string& instance) {
    std::lock_guard<std::mutex> guard(g_scriptsLock);
    // operator[] inserts a null pointer for a new name, which is filled on first use. Heap
    // allocation keeps each script at one address while the map changes.
    auto& script = g_scripts[instance];
    if (!script) script = std::make_unique<ReaderScript>();
    return *script;
}

void ResetScripts() {
    std::lock_guard<std::mutex> guard(g_scriptsLock);
    g_scripts.clear();
}

bool ReaderScript::WaitUntil(const std::function<bool(const ReaderScript&)>& done) {
    std::unique_lock<std::mutex> guard(lock);
    // done is checked under the lock on each notify. The call returns false if 10 seconds pass
    // without done holding.
    return changed.wait_for(guard, std::chrono::seconds(10), [&] { return done(*this); });
}

namespace {

class Reader : public DODOComponent {
public:
    using DODOComponent::DODOComponent;
    static DODOComponent* Instantiate(const char* name, DODOComponentDefinition& definition) {
        return new Reader(name, definition);
    }

    void Birth() override {
        ReaderScript& script = Script(Name());
        // trigger is both the triggering input and the first of the inputs read.
        m_inputs = {&Input("trigger"), &Input("a"), &Input("b")};
        m_reader = DODO::MakeInputReader::detail_::make_Triggered(
            this, m_inputs[0], DODO::InputReaderOption::Triggered::TriggerKind(1),
            DODO::InputReaderOption::Triggered::SamplingBehavior(0), m_inputs,
            DODO::detail::null_input_reader_callback_t{},
            [this](std::int64_t timestamp, DODO::ArrayView<DODO::InputElt<void>> elements) {
                OnData(timestamp, elements);
            },
            [&script](const DODO::InputReaderReadingFailureInfo& info) {
                std::lock_guard<std::mutex> guard(script.lock);
                script.failures.push_back(info.result);
            },
            script.waitLimit, {}, {});
    }

    void Core() override {
        const std::int32_t result = dodo_input_reader_read(m_reader->Handle());
        ReaderScript& script = Script(Name());
        {
            std::lock_guard<std::mutex> guard(script.lock);
            script.results.push_back(result);
            script.statesAfter.push_back(DODO::GetState());
        }
        script.changed.notify_all();
        // The result is recorded and waiters are notified before the throw, so a test sees the
        // last result.
        if (result == -15) throw DODO::StopException;
    }

    void Death() override { m_reader.reset(); }

private:
    void OnData(std::int64_t timestamp, DODO::ArrayView<DODO::InputElt<void>> elements) {
        ReaderScript& script = Script(Name());
        Reading reading{timestamp, {}};
        for (const DODO::InputElt<void>& element : elements)
            reading.elements.emplace_back(element.Input()->ShortName(), *element.DataAs<double>(0));
        {
            std::lock_guard<std::mutex> guard(script.lock);
            script.readings.push_back(std::move(reading));
        }
        script.changed.notify_all();
        // onData runs after the lock is released, so it may lock the script itself.
        if (script.onData) script.onData();
    }

    std::vector<DODOInput*> m_inputs;
    std::unique_ptr<DODO::InputReader> m_reader;
};

// The all-null row ends the list.
DODOInputDefinition readerInputs[] = {
    {"trigger", nullptr, &DODO::FilterFloat64, DODO::FifoReader, 1},
    {"a", nullptr, &DODO::FilterFloat64, DODO::SamplingReader, 1},
    {"b", nullptr, &DODO::FilterFloat64, DODO::SamplingReader, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};
DODOOutputDefinition noOutputs[1];
DODOPropertyDefinition noProperties[1];
DODOActionDefinition noActions[1];

DODOComponentDefinition readerModel = {"Reader", "1.0", &Reader::Instantiate, nullptr, nullptr, 0,
                                       -1, readerInputs, -1, noOutputs, -1, noProperties, -1, noActions,
                                       128, 1, true};

}  // namespace

DODOComponentDefinition& ReaderModel() { return readerModel; }

}  // namespace readertest
