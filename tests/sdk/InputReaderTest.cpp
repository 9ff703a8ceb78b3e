// The input reader through the SDK: a small component reads host sources through the loaded
// input-reader library.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "DODOInputReader.h"
#include "PackageFixture.h"
#include "ReaderComponent.h"

namespace {

using namespace std::chrono_literals;
using readertest::ReaderScript;
using readertest::Reading;
using Elements = std::vector<std::pair<std::string, double>>;

// This status is returned by a read that ends because the engine stops, whether by Stop or by the
// callback throwing StopException.
constexpr std::int32_t Stopping = -15;

// Each test starts with empty scripts and names the real library by argument, so the environment
// plays no part.
class InputReaderTest : public ::testing::Test {
protected:
    InputReaderTest() {
        readertest::ResetScripts();
        DODO::SetInputReaderLibraryArgument(DOZERU_INPUT_READER_PATH);
    }

    // A reader instance with a source on each named input.
    DODOComponent& AddReader(dozeru::Engine& on, const std::string& name, std::vector<std::string> fed = {"trigger"}) {
        // Each fed input gets a one-value float64 source named "<component>_<input>", stored under
        // "<component>.<input>", which is the key Write takes.
        DODOComponent& reader = on.AddComponent(readertest::ReaderModel(), name);
        for (const std::string& input : fed) {
            m_sources[name + "." + input] = &on.AddSource(name + "_" + input, DODO::TypeFloat64, 1);
            on.Connect(m_sources[name + "." + input]->Out(), reader.Input(input.c_str()));
        }
        return reader;
    }
    // at() throws for an input that AddReader did not feed.
    void Write(const std::string& input, std::int64_t timestamp, double value) {
        ASSERT_TRUE(m_sources.at(input)->Write(timestamp, std::vector<double>{value}));
    }

    pellmora::test::LogCapture log;
    dozeru::Engine engine;

private:
    // The pointers belong to the engine that made the source. Adding the same component name again
    // overwrites the entries, as the second run in ARunLeavesNoThreadOrOpenFileBehind does.
    std::map<std::string, dozeru::HostSource*> m_sources;
};

TEST_F(InputReaderTest, EveryTriggerElementGivesOneReadingInOrderBehindASlowCallback) {
    AddReader(engine, "reader");
    ReaderScript& script = readertest::Script("reader");
    // The callback sleeps 200 µs per reading, so the trigger's FIFO fills and the 100 writes must
    // wait for the reader rather than drop elements.
    script.onData = [] { std::this_thread::sleep_for(200us); };
    engine.Start();
    constexpr int Count = 100;  // far more than the trigger's FIFO holds: the writer waits
    for (int i = 1; i <= Count; ++i) Write("reader.trigger", i, i * 0.5);
    ASSERT_TRUE(script.WaitUntil([](const ReaderScript& s) { return s.readings.size() >= Count; }));
    const auto readings = script.Copy(script.readings);
    ASSERT_EQ(readings.size(), std::size_t(Count));
    for (int i = 0; i < Count; ++i) {
        EXPECT_EQ(readings[std::size_t(i)].timestamp, i + 1);
        EXPECT_EQ(readings[std::size_t(i)].elements, (Elements{{"trigger", (i + 1) * 0.5}}));
    }
    // A read's result is the number of elements in its reading. Here it is 1 each time, the
    // trigger alone.
    for (std::int32_t result : script.Copy(script.results)) EXPECT_EQ(result, 1);
}

TEST_F(InputReaderTest, SampledInputsGiveTheirNewestElementAndAreAbsentBeforeTheirFirst) {
    AddReader(engine, "reader", {"trigger", "a", "b"});
    ReaderScript& script = readertest::Script("reader");
    engine.Start();
    struct Step {
        std::vector<double> a, b;  // written before the trigger element
        Elements expected;         // the reading's elements, trigger first
    };
    // The readings are traced step by step. Step 1 has only the trigger. Step 2 writes a = 2, 3, 5
    // and reads a's newest, 5. Step 3 adds b = 7 and keeps a at 5. Step 4 gives a = 11 and b's
    // newest of 13 and 17. The results are 1, 2, 3, 3.
    const std::vector<Step> steps = {
        {{}, {}, {{"trigger", 1}}},
        {{2, 3, 5}, {}, {{"trigger", 2}, {"a", 5}}},
        {{}, {7}, {{"trigger", 3}, {"a", 5}, {"b", 7}}},
        {{11}, {13, 17}, {{"trigger", 4}, {"a", 11}, {"b", 17}}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Sampled elements carry timestamp 1000, later than any trigger, yet each reading's
        // timestamp is still the trigger's.
        for (double value : steps[i].a) Write("reader.a", 1000, value);
        for (double value : steps[i].b) Write("reader.b", 1000, value);
        Write("reader.trigger", std::int64_t(i) + 1, double(i) + 1);
        // Waiting for more than i results means step i's read has finished before its reading is
        // inspected.
        ASSERT_TRUE(script.WaitUntil([&](const ReaderScript& s) { return s.results.size() > i; })) << "step " << i;
        const Reading reading = script.Copy(script.readings)[i];
        EXPECT_EQ(reading.elements, steps[i].expected) << "step " << i;
        EXPECT_EQ(reading.timestamp, std::int64_t(i) + 1) << "the trigger's timestamp, step " << i;
        EXPECT_EQ(script.Copy(script.results)[i], std::int32_t(steps[i].expected.size())) << "step " << i;
    }
}

TEST_F(InputReaderTest, StopWhileWaitingForTheTriggerEndsTheReadWithMinus15AndStoppingState) {
    DODOComponent& reader = AddReader(engine, "reader");
    ReaderScript& script = readertest::Script("reader");
    engine.Start();
    Write("reader.trigger", 1, 1.0);
    ASSERT_TRUE(script.WaitUntil([](const ReaderScript& s) { return s.results.size() == 1; }));
    // The reader is polled for up to 1000 × 10 ms for its second read to block on the empty
    // trigger, so the stop lands mid-wait.
    for (int i = 0; i < 1000 && !reader.IsWaitingForInput(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(reader.IsWaitingForInput());
    engine.Stop();
    EXPECT_EQ(script.Copy(script.results), (std::vector<std::int32_t>{1, Stopping}));
    // The first read ends in state 0 (running), the second one in the stopping state.
    EXPECT_EQ(script.Copy(script.statesAfter), (std::vector<std::uint32_t>{0, DODO::EngineStateStopping}));
    EXPECT_TRUE(script.Copy(script.failures).empty()) << "a stop is no failed reading";
    EXPECT_TRUE(engine.ComponentsEndedInError().empty());
    // GetState reports per calling thread, and the test thread hosts no module.
    EXPECT_EQ(DODO::GetState(), 0u) << "the test's thread runs no module";
}

TEST_F(InputReaderTest, ExceptionsOutOfTheDataCallbackBecomeStatusesWithTheirReports) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::int32_t result;
        const char* report;  // error-level text; null: no error report
    };
    // A stop gives -15 with no error report, the error exception gives -5, and anything else
    // thrown gives -1 with a report naming what was thrown.
    const std::vector<Case> cases = {
        {"stop", [] { throw DODO::StopException; }, Stopping, nullptr},
        {"error", [] { throw DODO::ErrorException; }, -5, "the data callback ended with the error exception (-5)"},
        {"other_int", [] { throw 42; }, -1, "the data callback threw the integer 42"},
        {"standard", [] { throw std::runtime_error("lost the plot"); }, -1, "the data callback failed: lost the plot"},
        {"unknown", [] { throw 2.5; }, -1, "the data callback threw an exception of unknown type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        dozeru::Engine caseEngine;
        // Each case has its own engine and a component named after the case, so its script and
        // sources are its own.
        AddReader(caseEngine, c.name);
        ReaderScript& script = readertest::Script(c.name);
        script.onData = [&script, raise = c.raise] {
            // Throwing only on the first reading lets the second trigger in the error cases read
            // normally.
            if (script.Copy(script.readings).size() == 1) raise();  // the first reading only
        };
        caseEngine.Start();
        Write(std::string(c.name) + ".trigger", 1, 1.0);
        ASSERT_TRUE(script.WaitUntil([](const ReaderScript& s) { return !s.results.empty(); }));
        EXPECT_EQ(script.Copy(script.results)[0], c.result);
        if (c.report) {
            EXPECT_TRUE(log.Contains(2, c.report));
            EXPECT_EQ(script.Copy(script.failures), (std::vector<std::int32_t>{c.result}));
            // The reader goes on: the elements of the failed reading were released.
            Write(std::string(c.name) + ".trigger", 2, 2.0);
            ASSERT_TRUE(script.WaitUntil([](const ReaderScript& s) { return s.results.size() == 2; }));
            EXPECT_EQ(script.Copy(script.results)[1], 1);
        } else {
            EXPECT_TRUE(log.Texts(2).empty());
            EXPECT_TRUE(script.Copy(script.failures).empty());
        }
        // A failed reading does not end the component in error. It keeps reading until the stop.
        caseEngine.Stop();
        EXPECT_TRUE(caseEngine.ComponentsEndedInError().empty());
    }
}

TEST_F(InputReaderTest, AWaitLimitEndsAReadingWithoutTriggerWithMinus3) {
    // With no trigger written, each read gives up after the limit with -3. Waiting for three
    // results shows the reader keeps reading after each timeout. Limit 0 means no wait at all.
    for (std::int64_t limit : {0, 2000}) {  // microseconds
        SCOPED_TRACE(limit);
        const std::string name = "limit" + std::to_string(limit);
        dozeru::Engine caseEngine;
        AddReader(caseEngine, name);
        ReaderScript& script = readertest::Script(name);
        script.waitLimit = limit;
        caseEngine.Start();
        ASSERT_TRUE(script.WaitUntil([](const ReaderScript& s) { return s.results.size() >= 3; }));
        for (std::int32_t result : script.Copy(script.results)) EXPECT_EQ(result, -3) << "no trigger yet";
        Write(name + ".trigger", 7, 1.0);
        ASSERT_TRUE(script.WaitUntil([](const ReaderScript& s) { return !s.readings.empty(); }));
        EXPECT_EQ(script.Copy(script.readings)[0].timestamp, 7);
        // Timed-out reads are recorded as failures, so the first failure is -3 even once a trigger
        // arrives.
        EXPECT_EQ(script.Copy(script.failures).front(), -3);
        caseEngine.Stop();
    }
}

TEST_F(InputReaderTest, BadArgumentsAreRefusedWithAReportAndMinus5) {
    // No inputs are fed, because only argument checking is exercised and nothing runs.
    DODOComponent& reader = AddReader(engine, "reader", {});
    DODOInput* trigger = &reader.Input("trigger");
    DODOInput* a = &reader.Input("a");
    // The single null event pointer lets each case pass a span of 0 or 1 events. 1 is refused.
    DODOEvent* oneEvent[] = {nullptr};
    struct Case {
        const char* name;
        DODOComponent* component;
        DODOInput* trigger;
        std::int32_t kind, sampling;
        std::vector<DODOInput*> inputs;
        std::int64_t waitLimit;
        std::size_t events;
        const char* report;
    };
    // The accepted baseline is kind 1, sampling 0, a list holding the trigger, wait limit -1 and
    // no events. Each case changes one of these. Input a is a sampled input, so as a trigger it is
    // refused for not being a FIFO.
    const std::vector<Case> cases = {
        {"no component", nullptr, trigger, 1, 0, {trigger}, -1, 0, "no component is given"},
        {"trigger kind", &reader, trigger, 2, 0, {trigger}, -1, 0, "trigger kind 2 is not supported"},
        {"sampling", &reader, trigger, 1, 3, {trigger}, -1, 0, "sampling behaviour 3 is not supported"},
        {"empty list", &reader, trigger, 1, 0, {}, -1, 0, "the input list is empty"},
        {"trigger not listed", &reader, trigger, 1, 0, {a}, -1, 0, "the trigger input is not in the input list"},
        {"no trigger", &reader, nullptr, 1, 0, {a}, -1, 0, "the trigger input is not in the input list"},
        {"listed twice", &reader, trigger, 1, 0, {trigger, a, a}, -1, 0, "an input appears twice"},
        {"null input", &reader, trigger, 1, 0, {trigger, nullptr}, -1, 0, "the input list holds a null input"},
        {"wait limit", &reader, trigger, 1, 0, {trigger}, -2, 0, "the wait limit -2 is neither"},
        {"events", &reader, trigger, 1, 0, {trigger}, -1, 1, "1 events are given"},
        {"sampling trigger", &reader, a, 1, 0, {a}, -1, 0, "the trigger input reader.a is not a FIFO input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        try {
            DODO::MakeInputReader::detail_::make_Triggered(
                c.component, c.trigger, DODO::InputReaderOption::Triggered::TriggerKind(c.kind),
                DODO::InputReaderOption::Triggered::SamplingBehavior(c.sampling), c.inputs,
                DODO::detail::null_input_reader_callback_t{}, DODO::detail::null_input_reader_callback_t{},
                DODO::detail::null_input_reader_callback_t{}, c.waitLimit, {oneEvent, c.events}, {});
            // This is reached only when make_Triggered returned instead of throwing.
            ADD_FAILURE() << "accepted";
        } catch (int code) {
            // Each refusal throws the integer ErrorException and logs its report at error level.
            EXPECT_EQ(code, DODO::ErrorException);
        }
        EXPECT_TRUE(log.Contains(2, c.report)) << testing::PrintToString(log.Texts());
    }
}

#ifdef __linux__  // threads and files counted in /proc
// The count includes "." and "..". Every count here includes them, so the comparisons still hold.
// A folder that cannot be opened counts as 0.
std::size_t EntriesOf(const char* folder) {
    std::size_t count = 0;
    if (DIR* dir = opendir(folder)) {
        while (readdir(dir) != nullptr) ++count;
        closedir(dir);
    }
    return count;
}

TEST_F(InputReaderTest, ARunLeavesNoThreadOrOpenFileBehind) {
    auto run = [this] {
        dozeru::Engine runEngine;
        AddReader(runEngine, "reader", {"trigger", "a"});
        ReaderScript& script = readertest::Script("reader");
        runEngine.Start();
        Write("reader.a", 1, 1.0);
        for (int i = 1; i <= 20; ++i) Write("reader.trigger", i, i);
        ASSERT_TRUE(script.WaitUntil([](const ReaderScript& s) { return s.readings.size() == 20; }));
    };
    // The first run loads the library, whose own threads and files stay. Counting after it leaves
    // only what a run itself starts.
    run();  // the library is loaded once per process: from here on it stays
    // The scripts are reset so the second run again waits for exactly 20 readings, not 40.
    readertest::ResetScripts();
    const std::size_t threads = EntriesOf("/proc/self/task");
    const std::size_t files = EntriesOf("/proc/self/fd");
    run();
    // A joined thread can stay listed for a moment while the system completes its exit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The thread count is polled for up to 2 s before comparing.
    while (EntriesOf("/proc/self/task") != threads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(EntriesOf("/proc/self/task"), threads);
    // Open files are compared at once, with no waiting.
    EXPECT_EQ(EntriesOf("/proc/self/fd"), files);
}
#endif

}  // namespace
