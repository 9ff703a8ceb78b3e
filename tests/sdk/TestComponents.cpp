/*
 * Defines three test components and the run records they write to. Each instance finds its
 * RunRecord by its own name through Record, which creates records on first use in a mutex-guarded
 * map; ResetRecords empties that map. Relay and Blocker share Recorded's life cycle, which does
 * the counting, and each supplies only its own Step. The definition tables are static arrays whose
 * output and property rows tablesFilled fills once, during static initialization.
 */
#include "TestComponents.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "DODOClock.h"
#include "DODOGuards.h"

namespace enginetest {

namespace {
std::mutex g_recordsLock;
// Keyed by instance name; a reference returned by Record stays valid as other names are added,
// until ResetRecords destroys the record.
std::map<std::string, std::unique_ptr<RunRecord>> g_records;
}  // namespace

RunRecord& Record(const std::string& instance) {
    std::lock_guard<std::mutex> lock(g_recordsLock);
    auto& record = g_records[instance];
    // The first lookup of a name creates a zeroed record, and every later lookup returns that same
    // record.
    if (!record) record = std::make_unique<RunRecord>();
    return *record;
}

void ResetRecords() {
    std::lock_guard<std::mutex> lock(g_recordsLock);
    // Destroys every record, so any reference taken earlier dangles; components must not touch
    // their records after this.
    g_records.clear();
}

namespace {

// Common life cycle: counts Birth/Death and Cores left by the stop exception.
class Recorded : public DODOComponent {
public:
    using DODOComponent::DODOComponent;
    void Birth() override { ++Record(Name()).births; }
    void Death() override { ++Record(Name()).deaths; }
    void Core() override {
        RunRecord& record = Record(Name());
        // coresBegun counts each entry into Core, while cores counts only Steps that returned, so
        // a gap between the two is the number of Cores left by an exception.
        ++record.coresBegun;
        try {
            Step(record);
            ++record.cores;
        } catch (int code) {
            // Only an int equal to the stop value is counted; every int is rethrown so the engine
            // still sees it, and other exception types pass through uncounted.
            if (code == DODO::StopException) ++record.stopExceptions;
            throw;
        }
    }

protected:
    virtual void Step(RunRecord& record) = 0;
};

class Relay : public Recorded {
public:
    using Recorded::Recorded;
    static DODOComponent* Instantiate(const char* name, DODOComponentDefinition& definition) {
        return new Relay(name, definition);
    }

private:
    void Step(RunRecord& record) override {
        DODO::InputGuard<double> input(this, Input("input"));
        double gain = 1.0;
        DODOInput& gainInput = Input("gain");
        // gain stays 1.0 unless the sampling input has a connected output, so an unconnected gain
        // leaves the copied value unchanged.
        if (gainInput.ConnectedOutput()) {
            DODO::InputGuard<double> gainElement(this, gainInput);
            gain = *gainElement.Item(0);
        }
        const long pace = GetPropertyValue<long>("pace_us");
        // A pace of zero or less skips the sleep.
        if (pace > 0) std::this_thread::sleep_for(std::chrono::microseconds(pace));
        DODO::OutputGuard<double> output(this, Output("output"), false);
        *output.Item(0) = *input.Item(0) * gain;
        output->Timestamp() = input->Timestamp();
        output->VectorSize() = 1;
        // Latches true if any Core runs on the thread a test stored in writerThread.
        if (std::this_thread::get_id() == record.writerThread) record.coreOnWriterThread = true;
    }
};

// Each table ends with an all-null row; "input" is FIFO and "gain" is sampling, both Float64.
DODOInputDefinition relayInputs[] = {
    {"input", nullptr, &DODO::FilterFloat64, DODO::FifoReader, 1},
    {"gain", nullptr, &DODO::FilterFloat64, DODO::SamplingReader, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};
// Two rows each: tablesFilled fills the first, and the zero-initialized second ends the table.
DODOOutputDefinition relayOutputs[2];
DODOPropertyDefinition relayProperties[2];
// A single zero row, shared by all three models as their empty action table.
DODOActionDefinition noActions[1];

class Blocker : public Recorded {
public:
    using Recorded::Recorded;
    static DODOComponent* Instantiate(const char* name, DODOComponentDefinition& definition) {
        return new Blocker(name, definition);
    }

private:
    void Step(RunRecord&) override {
        const std::string mode = GetPropertyValue<DODOStackedString<40>>("mode").str();
        if (mode == "read") {
            // The guard's construction is the blocking read; the element is released as soon as
            // the guard goes out of scope.
            DODO::InputGuard<double> input(this, Input("input"));
        } else if (mode == "write") {
            // The loop has no exit, so Core leaves only through an exception from the host call.
            for (;;) {
                DODO::OutputGuard<double> output(this, Output("output"), false);
                output->VectorSize() = 1;
            }
        } else if (mode == "fail") {
            Error("failed on purpose");
        } else {
            // Any other mode, "wait" included, waits until a far-off time.
            Wait(DODO::CurrentTime() + 3'600'000'000LL);
        }
    }
};

DODOInputDefinition blockerInputs[] = {
    {"input", nullptr, &DODO::FilterFloat64, DODO::FifoReader, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};
DODOOutputDefinition blockerOutputs[2];
DODOPropertyDefinition blockerProperties[2];

class Dynamo : public DODOComponent {
public:
    using DODOComponent::DODOComponent;
    static DODOComponent* Instantiate(const char* name, DODOComponentDefinition& definition) {
        return new Dynamo(name, definition);
    }
    void Dynamic() override {
        const std::string throws = GetPropertyValue<DODOStackedString<40>>("throws").str();
        // The throw checks come first, so a throwing Dynamo creates no inputs or outputs.
        if (throws == "int") Error("thrown on purpose");
        if (throws == "std") throw std::runtime_error("thrown on purpose");
        if (throws == "other") throw 2.5;
        const long count = GetPropertyValue<long>("count");
        const std::string kind = GetPropertyValue<DODOStackedString<40>>("kind").str();
        // Inputs are numbered from 1: count 2 gives "in1" and "in2", each built from the row named
        // by kind; a count of zero or less creates none.
        for (long i = 1; i <= count; ++i) NewInput(kind.c_str(), ("in" + std::to_string(i)).c_str());
        if (GetPropertyValue<bool>("with_extra")) NewOutput("extra", nullptr);
    }
    void Birth() override {}
    void Core() override { Wait(INT64_MAX); }
    void Death() override {}
};

DODOInputDefinition dynamoInputs[] = {
    {"fifo", nullptr, &DODO::FilterFloat64, DODO::FifoReader, 1},
    {"sampling", nullptr, &DODO::FilterFloat64, DODO::SamplingReader, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};
DODOOutputDefinition dynamoOutputs[2];
// Four rows are filled; the fifth stays zero and ends the table.
DODOPropertyDefinition dynamoProperties[5];

// The lambda runs once during static initialization; the bool exists only to trigger that run.
const bool tablesFilled = [] {
    DODO::FillOutputRow(relayOutputs[0], "output", DODO::TypeFloat64, 1);
    DODO::FillPropertyRow(relayProperties[0], "pace_us", DODOPropertyValue::Integer(0));
    DODO::FillOutputRow(blockerOutputs[0], "output", DODO::TypeFloat64, 1);
    DODO::FillPropertyRow(blockerProperties[0], "mode", DODOPropertyValue::String("read"));
    DODO::FillOutputRow(dynamoOutputs[0], "extra", DODO::TypeFloat64, 1);
    DODO::FillPropertyRow(dynamoProperties[0], "count", DODOPropertyValue::Integer(2));
    // Index 0 makes "fifo" the default kind.
    DODO::FillPropertyRow(dynamoProperties[1], "kind", DODOPropertyValue::Enum("fifo|sampling", 0));
    DODO::FillPropertyRow(dynamoProperties[2], "with_extra", DODOPropertyValue::Boolean(false));
    DODO::FillPropertyRow(dynamoProperties[3], "throws", DODOPropertyValue::String(""));
    return true;
}();

// Counts of -1 take every row at construction; Relay's threading mask is 3, and the other two
// models use 1.
DODOComponentDefinition relayModel = {"Relay", "1.0", &Relay::Instantiate, nullptr, nullptr, 0,
                                      -1, relayInputs, -1, relayOutputs, -1, relayProperties, -1, noActions,
                                      128, 3, true};
DODOComponentDefinition blockerModel = {"Blocker", "1.0", &Blocker::Instantiate, nullptr, nullptr, 0,
                                        -1, blockerInputs, -1, blockerOutputs, -1, blockerProperties, -1, noActions,
                                        128, 1, true};
// Input and output counts of 0 create no rows at construction, leaving Dynamic to add them from
// these rows.
DODOComponentDefinition dynamoModel = {"Dynamo", "1.0", &Dynamo::Instantiate, nullptr, nullptr, 0,
                                       0, dynamoInputs, 0, dynamoOutputs, -1, dynamoProperties, -1, noActions,
                                       128, 1, true};

}  // namespace

DODOComponentDefinition& RelayModel() { return relayModel; }
DODOComponentDefinition& BlockerModel() { return blockerModel; }
DODOComponentDefinition& DynamoModel() { return dynamoModel; }

}  // namespace enginetest
