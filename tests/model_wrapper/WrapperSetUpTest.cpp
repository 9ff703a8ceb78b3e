// The wrapper's set-up with synthetic model tables (rows by element type and reading kind, model
// parameters and their setters, output buffers at Birth) and Core's handling of read results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PackageFixture.h"
#include "ReadResult.h"
#include "WrapperUnderTest.h"

namespace {

using pellmora::test::SyntheticModel;
using pellmora::test::WrapperUnderTest;

// Storage shared by the synthetic ports: inputs use the slot of their index, outputs use slot 4
// plus their index, so output index 3 uses slot 7.
double storage[8];

// Every input is one wide with an eight-byte real_T record; only the name, the index and the Sk
// type vary.
ModelInputInfo input(const char* name, int index, int skTypeId) {
  return {{name, index, 1, skTypeId, "real_T", 8, &storage[index], nullptr}};
}
ModelOutputInfo output(const char* name, int index, int width, int skTypeId) {
  return {{name, index, width, skTypeId, "real_T", 8, &storage[4 + index], nullptr}};
}

// Setter calls per parameter; the storage of parameter k is calls[k].
int calls[4];
// Counts its call in the int the parameter carries and reports success. failingSetter counts the
// same way but reports failure, which the wrapper logs as a failed parameter.
bool countingSetter(DODOProperty&, void* data) {
  ++*static_cast<int*>(data);
  return true;
}
bool failingSetter(DODOProperty&, void* data) {
  ++*static_cast<int*>(data);
  return false;
}

// The parameter's data pointer is &calls[k], so each parameter's setter counts into its own slot.
ModelParamInfo parameter(const char* name, int skTypeId, const char* initial, int k, ModelParamSetterFn setter) {
  return {name, k, 1, skTypeId, initial, &calls[k], setter};
}

// Inputs are listed out of index order (C first), yet the objects come out in port order. Among
// the outputs, the expected objects list only Y and Img_IplImage.
SyntheticModel syntheticModel(std::vector<ModelParamInfo> params = {}) {
  SyntheticModel model;
  model.inputs = {input("C", 2, SkType_Single), input("A", 0, SkType_Double), input("B", 1, SkType_Boolean)};
  model.outputs = {output("Y", 0, 3, SkType_Int16), output("Img_IplImage", 1, 1, 0),
                   output("Img_IplImageSize", 2, 2, 0), output("Img_IplImageChannelSeq", 3, 4, 0)};
  model.params = std::move(params);
  return model;
}

class WrapperSetUp : public ::testing::Test {
 protected:
  // calls has static storage and keeps its counts across tests, so each fixture resets them to
  // zero.
  WrapperSetUp() { std::fill(std::begin(calls), std::end(calls), 0); }

  // Describes the wrapper as "short name row name" lines: inputs, then outputs, then the
  // parameter-row properties with their value as text. rfind at position 0 is a prefix test for
  // "p_".
  std::vector<std::string> objects(const WrapperUnderTest& wrapper) {
    std::vector<std::string> shape;
    for (const auto& in : wrapper.Inputs()) shape.push_back(std::string(in->ShortName()) + " " + in->RowName());
    for (const auto& out : wrapper.Outputs()) shape.push_back(std::string(out->ShortName()) + " " + out->RowName());
    for (const auto& property : wrapper.Properties())  // those of the parameter rows
      if (property->RowName().rfind("p_", 0) == 0)
        shape.push_back(std::string(property->ShortName()) + " " + property->RowName() + " = " +
                        property->Value().ToText());
    return shape;
  }

  pellmora::test::LogCapture log;
  // Declared after log, so the engine is destroyed first and anything it reports while shutting
  // down is still captured.
  dozeru::Engine engine;
};

TEST_F(WrapperSetUp, TheFirstInputIsFromAFifoRowTheOthersFromSamplingRowsInPortOrder) {
  WrapperUnderTest& wrapper = WrapperUnderTest::Add(engine, "wrapper", syntheticModel());
  EXPECT_EQ(objects(wrapper), (std::vector<std::string>{"A i_fifo_float64", "B i_sampling_int32",
                                                         "C i_sampling_float32", "Y o_int16",
                                                         "Img_IplImage o_iplimage"}));
  ASSERT_EQ(wrapper.m_readerInputs.size(), 3u);
  EXPECT_STREQ(wrapper.m_readerInputs[0]->ShortName(), "A");
  EXPECT_TRUE(wrapper.m_forcedInputs.empty());
}

TEST_F(WrapperSetUp, OutputBuffersAtBirthByElementType) {
  WrapperUnderTest& wrapper = WrapperUnderTest::Add(engine, "wrapper", syntheticModel());
  log.Clear();
  // Y has width 3, so Birth allocates three elements; the IplImage output's buffer is deferred.
  wrapper.allocOutputBuffers_birth();
  EXPECT_EQ(log.Texts(DODO::ReportInformation),
            (std::vector<std::string>{"component wrapper: AllocOutputBuffer: Y: 3 elements",
                                      "component wrapper: AllocOutputBuffer: Img_IplImage: deferred"}));
  // Forcing Y to boolean makes Birth refuse it; the report carries the boolean code, 1010.
  wrapper.m_componentOutputs[0].type_id = TypeID_Boolean;
  log.Clear();
  EXPECT_THROW(wrapper.allocOutputBuffers_birth(), int);
  EXPECT_EQ(log.Texts(DODO::ReportErrorLevel),
            (std::vector<std::string>{"AllocOutputBuffer: Unsupported Output Type [output_name:Y] [type_id:1010]"}));
}

TEST_F(WrapperSetUp, ARecordWithoutTypeWordFailsDynamic) {
  WrapperUnderTest& wrapper = WrapperUnderTest::Add(engine, "wrapper", syntheticModel());
  // Input B gets a type with no row word. Setting any property reruns Dynamic, which reports the
  // unsupported code from getIOModelName and leaves the wrapper in error.
  wrapper.m_componentInputs[1].type_id = TypeID_Boolean;
  log.Clear();
  engine.SetProperty(wrapper, "priority", "100");
  EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel,
                           "std::string {anonymous}::getIOModelName(const TComponentIOInfo&) [with TComponentIOInfo = "
                           "ComponentInputInfo; std::string = std::__cxx11::basic_string<char>]: Unsupported I/O "
                           "Type ID [info_id:1010]"));
  EXPECT_TRUE(wrapper.IsInError());
}

TEST_F(WrapperSetUp, ParameterPropertiesTakeTheirInitialValuesFirstAndReachTheSettersLater) {
  WrapperUnderTest& wrapper = WrapperUnderTest::Add(
      engine, "wrapper",
      syntheticModel({parameter("gain", SkType_Double, "2.5", 0, &countingSetter),
                      parameter("enabled", SkType_Boolean, "true", 1, &countingSetter),
                      parameter("fails", SkType_Int32, "x", 2, &failingSetter)}));
  const std::vector<std::string> properties = {
      "p_model_params_begin p_model_params_begin = model_parameters", "gain p_string = 2.5", "enabled p_bool = true",
      "fails p_string = x", "p_model_params_end p_model_params_end = true"};
  std::vector<std::string> shape = objects(wrapper);
  // The first five lines are the I/O objects, so the parameter properties start at index 5. The
  // boolean parameter gets a p_bool row and the others p_string, between the begin and end
  // markers.
  EXPECT_EQ(std::vector<std::string>(shape.begin() + 5, shape.end()), properties);
  EXPECT_EQ(calls[0] + calls[1] + calls[2], 0) << "the first Dynamic calls no setter";

  engine.SetProperty(wrapper, "priority", "100");  // Dynamic again: every setter once
  EXPECT_EQ(std::vector<int>(calls, calls + 3), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(log.Texts(DODO::ReportErrorLevel),
            (std::vector<std::string>{"component wrapper: Failed to set the value of parameter [fails]"}));

  log.Clear();
  ASSERT_TRUE(engine.SetProperty(wrapper, "gain", "3"));  // Dynamic, then the override
  // Setting gain reruns Dynamic, which calls every setter once (1,1,1 becomes 2,2,2). Gain's
  // setter then runs once more for the override, giving 3,2,2.
  EXPECT_EQ(std::vector<int>(calls, calls + 3), (std::vector<int>{3, 2, 2}));
  EXPECT_EQ(wrapper.Property("gain").Value().ToText(), "3");
  log.Clear();
  ASSERT_TRUE(engine.SetProperty(wrapper, "fails", "y"));
  EXPECT_EQ(log.Texts(DODO::ReportErrorLevel).size(), 2u) << "once from Dynamic, once from the override";
  EXPECT_EQ(wrapper.Property("fails").Value().ToText(), "y");
  shape = objects(wrapper);
  // Five I/O objects plus five properties; the count must not grow with each Dynamic.
  EXPECT_EQ(shape.size(), 10u) << "repeated Dynamic keeps the same objects";
}

// Columns: a boolean parameter's initial text, the property's first value.
TEST_F(WrapperSetUp, OnlyOneAndTrueAreTrueInitialBooleans) {
  // Only the exact texts "1" and "true" give true; a case difference, a trailing space, "10", the
  // empty text and "0" give false.
  const std::pair<const char*, const char*> cases[] = {{"1", "true"},     {"true", "true"}, {"True", "false"},
                                                       {"TRUE", "false"}, {"10", "false"},  {"true ", "false"},
                                                       {"", "false"},     {"0", "false"}};
  int instance = 0;
  for (const auto& [initial, value] : cases) {
    // Each instance needs its own name in the one engine, hence the counter.
    const std::string name = "wrapper" + std::to_string(instance++);
    WrapperUnderTest& wrapper = WrapperUnderTest::Add(
        engine, name.c_str(), syntheticModel({parameter("flag", SkType_Boolean, initial, 0, &countingSetter)}));
    EXPECT_EQ(wrapper.Property("flag").Value().ToText(), value) << "\"" << initial << "\"";
  }
  // Making the instances calls no setter.
  EXPECT_EQ(calls[0], 0);
}

// Columns: read result, whether the engine is stopping, what Core throws (0: returns), whether
// the engine state was read.
TEST(CoreReadResult, MapsEveryResult) {
  // Static, so the captureless lambdas can reach it. Only captureless lambdas convert by unary +
  // to the function pointer passed to coreExceptionForReadResult, and this count shows whether the
  // state was read.
  static int stateReads;
  const auto stopping = [] { return ++stateReads, std::uint32_t{4 | 1}; };
  const auto running = [] { return ++stateReads, std::uint32_t{1}; };
  struct Case {
    std::int32_t result;
    bool engineStopping;
    int thrown;
    bool readsState;
  };
  // 0 and 3 return, -15 throws 0xDEAD whether or not the engine is stopping, and -16, -20, -3 and
  // -10 return; none of these read the state.
  std::vector<Case> cases = {{0, false, 0, false},       {3, true, 0, false},         {-15, false, 0xDEAD, false},
                             {-15, true, 0xDEAD, false}, {-16, true, 0, false},       {-20, false, 0, false},
                             {-3, true, 0, false},       {-10, false, 0, false}};
  // These results read the engine state, then throw -5 while running and 0xDEAD while stopping; -4
  // to -9 return without reading it.
  for (std::int32_t result : {-1, -2, -11, -12, -13, -14}) {
    cases.push_back({result, false, -5, true});
    cases.push_back({result, true, 0xDEAD, true});
  }
  for (std::int32_t result = -4; result >= -9; --result) cases.push_back({result, false, 0, false});
  for (const Case& row : cases) {
    stateReads = 0;
    const std::optional<int> thrown =
        coreExceptionForReadResult(row.result, row.engineStopping ? +stopping : +running);
    // value_or(0) turns "no exception" into the 0 used in the table.
    EXPECT_EQ(thrown.value_or(0), row.thrown) << "result " << row.result << ", stopping " << row.engineStopping;
    EXPECT_EQ(stateReads > 0, row.readsState) << "result " << row.result;
  }
}

}  // namespace
