// Property access, lookups, Dynamic and the guard texts, each with the host's exact texts.
#include <gtest/gtest.h>

#include "DODOGuards.h"
#include "PackageFixture.h"
#include "TestComponents.h"

namespace {

using namespace std::chrono_literals;

class ModuleAccessTest : public ::testing::Test {
protected:
    // relay is declared after engine, so the engine is already built when this initializer adds
    // the component to it.
    ModuleAccessTest() : relay(engine.AddComponent(enginetest::RelayModel(), "relay")) {}
    // Stops the engine before any member is destroyed, so no test needs its own teardown.
    ~ModuleAccessTest() override { engine.Stop(); }

    // Runs a call that must fail with -5 and returns the error-level texts it reported.
    template <class Call>
    std::vector<std::string> Failure(Call call) {
        // Clearing first keeps reports from earlier steps out of the returned list.
        log.Clear();
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (int code) {
            EXPECT_EQ(code, DODO::ErrorException);
        }
        return log.Texts(DODO::ReportErrorLevel);
    }

    // log is declared before engine, so it is built before the engine and destroyed after it,
    // capturing reports for the engine's whole life.
    pellmora::test::LogCapture log;
    dozeru::Engine engine;
    DODOComponent& relay;
};

// Every component gets these standard properties; primaryThreadID reads -1 while the engine has
// not started.
TEST_F(ModuleAccessTest, StandardPropertiesAfterConstruction) {
    EXPECT_TRUE(relay.GetPropertyValue<bool>("threaded"));
    EXPECT_EQ(relay.GetPropertyValue<long>("priority"), 128);
    EXPECT_TRUE(relay.GetPropertyValue<bool>("autoStart"));
    EXPECT_EQ(relay.GetPropertyValue<DODOStackedString<40>>("componentModelVersion"), "1.0");
    EXPECT_EQ(relay.GetPropertyValue<long>("primaryThreadID"), -1);
}

TEST_F(ModuleAccessTest, UnknownNamesAndIndicesAreReportedAndThrow) {
    // Columns: lookup, beginning of its report.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { relay.Input("nope"); }, "Trying to access unknown input [nope]"},
        {[&] { relay.Input(7); }, "Trying to access unknown input #7"},
        {[&] { relay.Output("nope"); }, "Trying to access unknown output [nope]"},
        {[&] { relay.Output(3); }, "Trying to access unknown output #3"},
        {[&] { relay.Property("nope"); }, "Trying to access unknown property [nope]"},
    };
    // Each lookup must report exactly once. rfind at position 0 matches only a prefix, because a
    // report may go on past the given beginning.
    for (const auto& [call, text] : cases) {
        const auto reports = Failure(call);
        ASSERT_EQ(reports.size(), 1u) << text;
        EXPECT_EQ(reports[0].rfind(text, 0), 0u) << reports[0];
    }
}

TEST_F(ModuleAccessTest, ValuesOfTheWrongKindAreRefused) {
    // pace_us holds an integer, so reading it as bool or double fails with the wanted kind named
    // in the report.
    EXPECT_EQ(Failure([&] { relay.GetPropertyValue<bool>("pace_us"); }),
              std::vector<std::string>{"component relay: Can't get boolean value from property pace_us"});
    EXPECT_EQ(Failure([&] { relay.GetPropertyValue<double>("pace_us"); }),
              std::vector<std::string>{"component relay: Can't get float value from property pace_us"});
    // Text that does not parse as the property's kind is refused with a false return and leaves
    // the value at 0. An unknown name instead throws HostError.
    EXPECT_FALSE(engine.SetProperty(relay, "pace_us", "fast"));
    EXPECT_FALSE(engine.SetProperty(relay, "threaded", "maybe"));
    EXPECT_EQ(relay.GetPropertyValue<long>("pace_us"), 0);
    EXPECT_THROW(engine.SetProperty(relay, "nope", "1"), dozeru::HostError);
}

TEST_F(ModuleAccessTest, ReadOnlyAndAfterStartChangesAreRefusedAndTheValueKept) {
    // A read-only property refuses every change. After Start, pace_us also refuses a change and
    // keeps the 5 set before.
    EXPECT_FALSE(engine.SetProperty(relay, "componentModelVersion", "2.0"));
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel,
                             "Failure while trying to set value of property componentModelVersion. This property is "
                             "read-only."));
    ASSERT_TRUE(engine.SetProperty(relay, "pace_us", "5"));
    engine.Start();
    EXPECT_FALSE(engine.SetProperty(relay, "pace_us", "7"));
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel,
                             "component relay: Failure while trying to set value of property pace_us. This property "
                             "can't be modified after start."));
    EXPECT_EQ(relay.GetPropertyValue<long>("pace_us"), 5);
}

TEST_F(ModuleAccessTest, EnumerationsReadAsStructIndexOrTextAndSetByChoiceOrIndex) {
    DODOComponent& dynamo = engine.AddComponent(enginetest::DynamoModel(), "dynamo");
    // Setting by choice text stores its index in "fifo|sampling", so "sampling" reads back as 1 as
    // a long, as its text, or as the struct with its choice list.
    ASSERT_TRUE(engine.SetProperty(dynamo, "kind", "sampling"));
    EXPECT_EQ(dynamo.GetPropertyValue<long>("kind"), 1);
    EXPECT_EQ(dynamo.GetPropertyValue<DODOStackedString<40>>("kind"), "sampling");
    EXPECT_EQ(dynamo.GetPropertyValue<DODOEnumStruct>("kind").choices, "fifo|sampling");
    ASSERT_TRUE(engine.SetProperty(dynamo, "kind", "0"));
    EXPECT_EQ(dynamo.GetPropertyValue<long>("kind"), 0);
    // "2" is past the last of the two choices and "lifo" is not among them, so both are refused.
    EXPECT_FALSE(engine.SetProperty(dynamo, "kind", "2"));
    EXPECT_FALSE(engine.SetProperty(dynamo, "kind", "lifo"));
    // Locked choices: a full choice text changes only the selection.
    DODOEnumStruct replacement{"x|y|z", 1};
    dynamo.Set(dynamo.Property("kind"), replacement);
    EXPECT_EQ(dynamo.GetPropertyValue<DODOEnumStruct>("kind").choices, "fifo|sampling");
    EXPECT_EQ(dynamo.GetPropertyValue<long>("kind"), 1);
}

// Each property change reruns Dynamic, which declares the inputs and outputs it wants from
// definition rows.
TEST_F(ModuleAccessTest, DynamicKeepsReplacesAndRemoves) {
    DODOComponent& dynamo = engine.AddComponent(enginetest::DynamoModel(), "dynamo");
    ASSERT_EQ(dynamo.Inputs().size(), 2u);
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1);
    DODOInput* first = &dynamo.Input("in1");
    engine.Connect(source.Out(), *first);

    // Raising count to 3 keeps in1 as the same object with its connection, and adds in3 at index
    // 2.
    ASSERT_TRUE(engine.SetProperty(dynamo, "count", "3"));  // declared again from the same row: kept
    ASSERT_EQ(dynamo.Inputs().size(), 3u);
    EXPECT_EQ(&dynamo.Input("in1"), first);
    EXPECT_EQ(first->ConnectedOutput(), &source.Out());
    EXPECT_STREQ(dynamo.Input(2).ShortName(), "in3");

    ASSERT_TRUE(engine.SetProperty(dynamo, "count", "1"));  // not declared again: removed
    ASSERT_EQ(dynamo.Inputs().size(), 1u);
    EXPECT_EQ(dynamo.FindInput("in2"), nullptr);

    // Changing kind declares in1 from the sampling row, so in1 is a new input with the sampling
    // reader and no connection.
    ASSERT_TRUE(engine.SetProperty(dynamo, "kind", "sampling"));  // another row: replaced
    ASSERT_EQ(dynamo.Inputs().size(), 1u);
    EXPECT_EQ(dynamo.Input("in1").ReaderKind(), DODO::SamplingReader);
    EXPECT_EQ(dynamo.Input("in1").ConnectedOutput(), nullptr);

    ASSERT_TRUE(engine.SetProperty(dynamo, "with_extra", "true"));
    EXPECT_NE(dynamo.FindOutput("extra"), nullptr);
    ASSERT_TRUE(engine.SetProperty(dynamo, "with_extra", "false"));
    EXPECT_EQ(dynamo.FindOutput("extra"), nullptr);
}

// Columns: what Dynamic throws. Whatever it is, the component is marked in error with a report,
// and the next property change runs Dynamic again.
TEST_F(ModuleAccessTest, DynamicThatThrowsAnyTypeIsReportedAndRunsAgain) {
    DODOComponent& dynamo = engine.AddComponent(enginetest::DynamoModel(), "dynamo");
    // The text picks the thrown type. Each one must leave the component in error with exactly one
    // error report.
    for (const char* thrown : {"int", "std", "other"}) {
        log.Clear();
        ASSERT_TRUE(engine.SetProperty(dynamo, "throws", thrown)) << thrown;
        EXPECT_TRUE(dynamo.IsInError()) << thrown;
        EXPECT_EQ(log.Texts(DODO::ReportErrorLevel).size(), 1u) << thrown;
        // Clearing throws reruns Dynamic, which now succeeds and lifts the error. The count change
        // proves Dynamic still runs, and count 2 restores the start for the next pass.
        ASSERT_TRUE(engine.SetProperty(dynamo, "throws", "")) << thrown;
        EXPECT_FALSE(dynamo.IsInError()) << thrown;
        ASSERT_TRUE(engine.SetProperty(dynamo, "count", "3")) << thrown;
        EXPECT_EQ(dynamo.Inputs().size(), 3u) << thrown;
        ASSERT_TRUE(engine.SetProperty(dynamo, "count", "2")) << thrown;
    }
}

TEST_F(ModuleAccessTest, NewObjectsNeedAnExistingRowAndAValidName) {
    DODOComponent& dynamo = engine.AddComponent(enginetest::DynamoModel(), "dynamo");
    // A row name the definition lacks is reported with both arguments.
    EXPECT_EQ(Failure([&] { dynamo.NewInput("nope", "x"); }),
              std::vector<std::string>{
                  "component dynamo: Call to NewInput(nope, x). The given model (nope) does not exist."});
    // Refused names: a leading digit, a leading underscore, a hyphen, an empty name and a space.
    for (const char* name : {"9lives", "_x", "a-b", "", "a b"}) {
        const auto reports = Failure([&] { dynamo.NewInput("fifo", name); });
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("is not valid"), std::string::npos) << name;
    }
    // No refused call may leave an input behind.
    EXPECT_EQ(dynamo.Inputs().size(), 2u);
}

TEST_F(ModuleAccessTest, GuardsAndItemAccessReportTheirExactTexts) {
    DODOComponent& dynamo = engine.AddComponent(enginetest::DynamoModel(), "dynamo");
    ASSERT_TRUE(engine.SetProperty(dynamo, "with_extra", "true"));
    // Elements of this source hold two doubles, which is the capacity of 2 named in the index
    // report below.
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 2);
    engine.Connect(source.Out(), dynamo.Input("in1"));
    engine.Start();
    source.Write(1, std::vector<double>{1.0});  // read by the failing guard
    source.Write(2, std::vector<double>{2.0});  // read by the item-access checks
    DODOComponent* component = &dynamo;

    // The input carries doubles, so an int guard is refused. The expected texts include the full
    // signature the guard reports.
    EXPECT_EQ(Failure([&] { DODO::InputGuard<int> guard(component, dynamo.Input("in1")); }),
              std::vector<std::string>{
                  "dynamo: dodo_io_access:395 DODO::InputGuard<TElementType>::InputGuard(TComponentType*, DODOInput&, "
                  "bool) [with TComponentType = DODOComponent; TElementType = int]: The ElementType of the InputGuard "
                  "of [input_name:in1] doesn't match the actual type of the input"});
    EXPECT_EQ(Failure([&] { DODO::OutputGuard<int> guard(component, dynamo.Output("extra"), false); }),
              std::vector<std::string>{
                  "dynamo: dodo_io_access:678 DODO::OutputGuard<TElementType>::OutputGuard(TComponentType*, "
                  "DODOOutput&, bool) [with TComponentType = DODOComponent; TElementType = int]: The ElementType of "
                  "the OutputGuard of [output_name:extra] doesn't match the actual type of the output"});
    // With a null component the report has no component name in front, and it is an assertion
    // failure instead of a type mismatch.
    EXPECT_EQ(Failure([&] {
                  DODO::OutputGuard<double> guard(static_cast<DODOComponent*>(nullptr), dynamo.Output("extra"), false);
              }),
              std::vector<std::string>{
                  "dodo_io_access:671 DODO::OutputGuard<TElementType>::OutputGuard(TComponentType*, DODOOutput&, "
                  "bool) [with TComponentType = DODOComponent; TElementType = double]: Assertion Failed: m_component "
                  "!= NULL"});
    EXPECT_EQ(Failure([&] {
                  DODO::OutputGuard<void> guard(static_cast<DODOComponent*>(nullptr), dynamo.Output("extra"), true);
              }),
              std::vector<std::string>{
                  "dodo_io_access:869 DODO::OutputGuard<void>::OutputGuard(TComponentType*, DODOOutput&, bool) [with "
                  "TComponentType = DODOComponent]: Assertion Failed: m_component != NULL"});

    // This guard matches the input's type and takes the second written element.
    DODO::InputGuard<double> input(component, dynamo.Input("in1"));
    // Index 2 equals the capacity and is out of bounds; the valid indices are 0 and 1.
    EXPECT_EQ(Failure([&] { DODO::GetIOElementPointer<double>(input.Element(), 2, true); }),
              std::vector<std::string>{"Element index is out of bounds. [elementIndex:2] >= [bufferElementCapacity:2]"});
    const auto nullElement = Failure([&] { DODO::GetIOElementPointer<double>(nullptr, 0, true); });
    ASSERT_EQ(nullElement.size(), 1u);
    // Only the end of the null-element report is fixed. The length check keeps substr from
    // throwing on a shorter text.
    EXPECT_TRUE(nullElement[0].size() >= 15 && nullElement[0].substr(nullElement[0].size() - 15) == "[ioElt == NULL]");
}

}  // namespace
