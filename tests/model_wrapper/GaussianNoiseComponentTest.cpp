// The "GaussianNoiseGenerator" component through the loaded package: what Dynamic creates, a
// reading through the input reader, and repeated runs.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "GaussianNoiseGenerator.h"
#include "PackageFixture.h"

namespace {

// One output element as the component published it.
struct Published {
  // Timestamp and frequency of the published element.
  std::int64_t timestamp, frequency;
  // VectorSize, quality and misc fields of the published element.
  std::int32_t vectorSize, quality, misc1, misc2, misc3;
  // The element's data, read as one double.
  double value;
};

// Records every element the probe sees on the component's GaussianNoise output, guarded by a mutex
// because the callback and the test read published separately.
class GaussianNoiseDiagram : public pellmora::test::DiagramTest {
 protected:
  // Two float64 sources of width 1 feed Covariance and SampleHz. The probe's callback copies each
  // element's fields and reads Data() as one double.
  void Build() {
    noise = &Add("GaussianNoiseGenerator", "noise");
    covariance = &Source("covariance", DODO::TypeFloat64, 1);
    sampleHz = &Source("sample_hz", DODO::TypeFloat64, 1);
    Connect(*covariance, *noise, "Covariance");
    Connect(*sampleHz, *noise, "SampleHz");
    probe = &Probe(*noise, "GaussianNoise");
    probe->SetCallback([this](DODOIOElt& element) {
      std::lock_guard<std::mutex> lock(publishedLock);
      published.push_back({element.Timestamp(), element.Frequency(), element.VectorSize(), element.Quality(),
                           element.Misc1(), element.Misc2(), element.Misc3(),
                           *static_cast<const double*>(element.Data())});
    });
  }

  // One run: SampleHz once, then one Covariance element per value; the published values.
  std::vector<Published> Run(double sampleRate, const std::vector<double>& covariances) {
    {
      // Clearing under the lock drops any element from an earlier run.
      std::lock_guard<std::mutex> lock(publishedLock);
      published.clear();
    }
    // SampleHz is written at timestamp 5, before any covariance, so each reading sees the rate.
    // Covariances get timestamps 1000, 1001 and so on.
    engine.Start();
    EXPECT_TRUE(sampleHz->Write(5, std::vector<double>{sampleRate}));
    std::int64_t timestamp = 1000;
    for (double value : covariances) EXPECT_TRUE(covariance->Write(timestamp++, std::vector<double>{value}));
    // The run only counts once the engine has gone idle within 10 s; published is then copied out
    // under the lock.
    EXPECT_TRUE(engine.WaitUntilIdle(std::chrono::milliseconds(10000)));
    engine.Stop();
    std::lock_guard<std::mutex> lock(publishedLock);
    return published;
  }

  DODOComponent* noise = nullptr;
  dozeru::HostSource* covariance = nullptr;
  dozeru::HostSource* sampleHz = nullptr;
  dozeru::HostProbe* probe = nullptr;
  std::mutex publishedLock;
  std::vector<Published> published;
};

// shape() lists inputs, then outputs, then properties, each with its short name and, for ports,
// its row name. It must be the same before and after Dynamic runs again.
TEST_F(GaussianNoiseDiagram, DynamicCreatesTheModelPortsFromTheirRowsAndKeepsThemWhenRepeated) {
  Build();
  const auto shape = [this] {
    std::vector<std::string> objects;
    for (const auto& input : noise->Inputs())
      objects.push_back(std::string("input ") + input->ShortName() + " " + input->RowName());
    for (const auto& output : noise->Outputs())
      objects.push_back(std::string("output ") + output->ShortName() + " " + output->RowName());
    for (const auto& property : noise->Properties()) objects.push_back(std::string("property ") + property->ShortName());
    return objects;
  };
  const std::vector<std::string> expected = {
      "input Covariance i_fifo_float64", "input SampleHz i_sampling_float64", "output GaussianNoise o_float64",
      "property threaded",               "property priority",                 "property autoStart",
      "property componentModelVersion",  "property primaryThreadID"};
  EXPECT_EQ(shape(), expected);
  DODOInput* covarianceInput = &noise->Input("Covariance");
  EXPECT_EQ(covarianceInput->ReaderKind(), DODO::FifoReader);
  EXPECT_EQ(noise->Input("SampleHz").ReaderKind(), DODO::SamplingReader);

  // If Dynamic rebuilt the inputs, the address check or the connection check below would fail.
  Set(*noise, "priority", "100");  // a property change runs Dynamic again
  EXPECT_EQ(shape(), expected);
  EXPECT_EQ(&noise->Input("Covariance"), covarianceInput);
  EXPECT_EQ(noise->Input("Covariance").ConnectedOutput(), &covariance->Out());
  EXPECT_TRUE(log.Texts(DODO::ReportErrorLevel).empty());
}

TEST_F(GaussianNoiseDiagram, OneReadingGivesOneElementOfTheModelsValue) {
  Build();
  // One covariance of 4.0 at 100 Hz gives exactly one element. Its value must equal, bit for bit,
  // one step of a freshly initialised model given those two inputs.
  const std::vector<Published> out = Run(100.0, {4.0});
  ASSERT_EQ(out.size(), 1u);
  GaussianNoiseGenerator model;
  model.initialize();
  model.inputs = {4.0, 100.0};
  model.step();
  EXPECT_EQ(out[0].value, model.outputs.GaussianNoise);
  EXPECT_EQ(out[0].vectorSize, 1);
  // The timestamp comes from the covariance element (1000), not from SampleHz (5).
  EXPECT_EQ(out[0].timestamp, 1000) << "the reading's (trigger element's) timestamp";
  EXPECT_EQ(out[0].frequency, 0);
  EXPECT_EQ(out[0].quality, 0);
  EXPECT_EQ(out[0].misc1 | out[0].misc2 | out[0].misc3, 0);
  EXPECT_TRUE(log.Contains(DODO::ReportInformation, "AllocOutputBuffer: GaussianNoise: 1 elements"));
}

TEST_F(GaussianNoiseDiagram, EveryRunRepeatsTheSameSequence) {
  Build();
  // Both runs feed the same 50 covariances of 1.0 at 1 Hz. Each draw k of both runs must equal
  // step k of one fresh model, so each run starts the sequence anew.
  const std::vector<double> covariances(50, 1.0);
  const std::vector<Published> first = Run(1.0, covariances);
  const std::vector<Published> second = Run(1.0, covariances);
  ASSERT_EQ(first.size(), covariances.size());
  ASSERT_EQ(second.size(), covariances.size());
  GaussianNoiseGenerator model;
  model.initialize();
  model.inputs = {1.0, 1.0};
  for (std::size_t k = 0; k < first.size(); ++k) {
    model.step();
    EXPECT_EQ(first[k].value, model.outputs.GaussianNoise) << "draw " << k;
    EXPECT_EQ(second[k].value, first[k].value) << "draw " << k;
  }
}

// A sampled input that has received nothing yet leaves its staged value at 0: with SampleHz 0
// the output is a signed zero, never a value from uninitialised memory.
TEST_F(GaussianNoiseDiagram, AnUnfedSampledInputFeedsZero) {
  // No SampleHz is written, so the model steps with a sample rate of 0. The one published value
  // must compare equal to 0.0, which holds for either signed zero.
  Build();
  engine.Start();
  ASSERT_TRUE(covariance->Write(1000, std::vector<double>{4.0}));
  ASSERT_TRUE(engine.WaitUntilIdle(std::chrono::milliseconds(10000)));
  engine.Stop();
  std::lock_guard<std::mutex> lock(publishedLock);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0].value, 0.0);
}

}  // namespace
