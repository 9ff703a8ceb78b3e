// The Gaussian-noise model's own tables in a constructed wrapper, and the component records
// derived from them.
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "WrapperUnderTest.h"

namespace {

class GaussianNoiseWrapperTables : public ::testing::Test {
 protected:
  pellmora::test::LogCapture log;
  dozeru::Engine engine;
  pellmora::test::WrapperUnderTest& wrapper = pellmora::test::WrapperUnderTest::Add(engine, "noise");
};

// Every port: a scalar double ("real_T", 8 bytes) at its storage in the wrapper.
TEST_F(GaussianNoiseWrapperTables, ModelTablesDescribeTheModelPorts) {
  // ASSERT rather than EXPECT stops the test before the indexing below could read past a table
  // that came out shorter.
  ASSERT_EQ(wrapper.m_modelInputs.size(), 2u);
  ASSERT_EQ(wrapper.m_modelOutputs.size(), 1u);
  EXPECT_TRUE(wrapper.m_modelParams.empty());
  // Generic so that one check serves both the input and the output table entry types.
  const auto check = [](const auto& port, const char* name, int index, const void* storage) {
    EXPECT_EQ(port.name, name);
    EXPECT_EQ(port.port_index, index) << name;
    EXPECT_EQ(port.width, 1) << name;
    EXPECT_EQ(port.sk_type_id, SkType_Double) << name;
    EXPECT_EQ(port.type_name, "real_T") << name;
    EXPECT_EQ(port.element_size, 8) << name;
    EXPECT_EQ(port.data, storage) << name;
    EXPECT_NE(port.convert, nullptr) << name;
  };
  // Input ports point at the wrapper's staged copies of the inputs, while the output port points
  // straight into the model's outputs.
  check(wrapper.m_modelInputs[0], "Covariance", 0, &wrapper.m_stagedInputs.Covariance);
  check(wrapper.m_modelInputs[1], "SampleHz", 1, &wrapper.m_stagedInputs.SampleHz);
  check(wrapper.m_modelOutputs[0], "GaussianNoise", 0, &wrapper.m_model.outputs.GaussianNoise);
  // Building the wrapper and its tables leaves no log entry.
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(GaussianNoiseWrapperTables, ComponentRecordsLinkOnlyTheDataPorts) {
  ASSERT_EQ(wrapper.m_componentInputs.size(), 2u);
  ASSERT_EQ(wrapper.m_componentOutputs.size(), 1u);
  EXPECT_EQ(wrapper.m_componentInputs[0].name, "Covariance");
  EXPECT_EQ(wrapper.m_componentInputs[0].data_io, &wrapper.m_modelInputs[0]);
  EXPECT_EQ(wrapper.m_componentInputs[1].name, "SampleHz");
  EXPECT_EQ(wrapper.m_componentInputs[1].data_io, &wrapper.m_modelInputs[1]);
  EXPECT_EQ(wrapper.m_componentOutputs[0].name, "GaussianNoise");
  EXPECT_EQ(wrapper.m_componentOutputs[0].data_io, &wrapper.m_modelOutputs[0]);
  // Ports have no "_size", "_ts" and similar names here, so every companion link of each input
  // record stays null.
  for (const ComponentInputInfo& io : wrapper.m_componentInputs) {
    EXPECT_EQ(io.type_id, TypeID_Float64);
    EXPECT_FALSE(io.size_io || io.ts_io || io.freq_io || io.qual_io || io.misc1_io || io.misc2_io || io.misc3_io ||
                 io.image_size_io || io.image_channel_seq_io);
  }
  EXPECT_EQ(wrapper.m_componentOutputs[0].type_id, TypeID_Float64);
}

// The conversions stored in the tables move values between elements and the model's storage.
TEST_F(GaussianNoiseWrapperTables, PortConversionsReachTheModelStorage) {
  // Each convert takes the source type code: an Int32 4 and a Float32 100 arrive in the staged
  // storage as the doubles 4.0 and 100.0.
  const std::int32_t covariance = 4;
  const float sampleHz = 100.0f;
  wrapper.m_modelInputs[0].convert(TypeID_Int32, &covariance, wrapper.m_modelInputs[0].data, 1);
  wrapper.m_modelInputs[1].convert(TypeID_Float32, &sampleHz, wrapper.m_modelInputs[1].data, 1);
  EXPECT_EQ(wrapper.m_stagedInputs.Covariance, 4.0);
  EXPECT_EQ(wrapper.m_stagedInputs.SampleHz, 100.0);
  wrapper.m_model.outputs.GaussianNoise = -2.5;
  double element = 0.0;
  // Output conversions run the other way: from the port's data into the element.
  wrapper.m_modelOutputs[0].convert(TypeID_Float64, &element, wrapper.m_modelOutputs[0].data, 1);
  EXPECT_EQ(element, -2.5);
}

TEST_F(GaussianNoiseWrapperTables, RefillingATableReplacesItsEntries) {
  // Refilling keeps the sizes 2, 1 and 0, so each compute call clears its table before filling it
  // rather than appending.
  wrapper.computeSkModelInputs();
  wrapper.computeSkModelOutputs();
  wrapper.computeSkModelProps();
  EXPECT_EQ(wrapper.m_modelInputs.size(), 2u);
  EXPECT_EQ(wrapper.m_modelOutputs.size(), 1u);
  EXPECT_TRUE(wrapper.m_modelParams.empty());
  // The component records now point at replaced entries; rebuild them before the wrapper goes.
  dodo_GaussianNoiseGenerator::computeComponentIOs(wrapper.m_modelInputs, wrapper.m_componentInputs);
  dodo_GaussianNoiseGenerator::computeComponentIOs(wrapper.m_modelOutputs, wrapper.m_componentOutputs);
}

}  // namespace
