#pragma once
// The wrapper component linked into the test program, with its protected parts in reach and,
// optionally, synthetic model tables in place of the Gaussian model's.

#include <optional>
#include <vector>

#include "DozeruEngine.h"
#include "dodo_GaussianNoiseGenerator.h"

namespace pellmora::test {

// Model tables that replace the model's own in the next wrapper made (then derived as usual).
struct SyntheticModel {
  std::vector<ModelInputInfo> inputs;
  std::vector<ModelOutputInfo> outputs;
  std::vector<ModelParamInfo> params;
};

class WrapperUnderTest : public dodo_GaussianNoiseGenerator {
 public:
  WrapperUnderTest(const char* instanceName, DODOComponentDefinition& definition);

  // Adds an instance to the engine, with `model` in place of the model's tables when given.
  static WrapperUnderTest& Add(dozeru::Engine& engine, const char* name,
                               const std::optional<SyntheticModel>& model = std::nullopt);

  using dodo_GaussianNoiseGenerator::allocOutputBuffers_birth;
  using dodo_GaussianNoiseGenerator::allocOutputBuffers_deferred;
  using dodo_GaussianNoiseGenerator::computeSkModelInputs;
  using dodo_GaussianNoiseGenerator::computeSkModelOutputs;
  using dodo_GaussianNoiseGenerator::computeSkModelProps;
  using dodo_GaussianNoiseGenerator::m_componentInputs;
  using dodo_GaussianNoiseGenerator::m_componentOutputs;
  using dodo_GaussianNoiseGenerator::m_forcedInputs;
  using dodo_GaussianNoiseGenerator::m_model;
  using dodo_GaussianNoiseGenerator::m_modelInputs;
  using dodo_GaussianNoiseGenerator::m_modelOutputs;
  using dodo_GaussianNoiseGenerator::m_modelParams;
  using dodo_GaussianNoiseGenerator::m_outputs;
  using dodo_GaussianNoiseGenerator::m_readerInputs;
  using dodo_GaussianNoiseGenerator::m_stagedInputs;
  using dodo_GaussianNoiseGenerator::readInput;
  using dodo_GaussianNoiseGenerator::writeOutput;
};

}  // namespace pellmora::test
