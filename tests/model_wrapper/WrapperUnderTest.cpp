/*
 * Builds wrapper instances whose model tables can be replaced. The engine's factory receives only
 * a name and a definition, so Add parks the tables in nextModel just around AddComponent and
 * clears it on success and on exception. The constructor copies the tables and derives the
 * component I/Os from them; with no tables it keeps the model's own.
 */
#include "WrapperUnderTest.h"

namespace pellmora::test {

namespace {

const SyntheticModel* nextModel = nullptr;

DODOComponent* InstantiateUnderTest(const char* name, DODOComponentDefinition& definition) {
  return new WrapperUnderTest(name, definition);
}

}  // namespace

WrapperUnderTest::WrapperUnderTest(const char* instanceName, DODOComponentDefinition& definition)
    : dodo_GaussianNoiseGenerator(instanceName, definition) {
  if (nextModel == nullptr) return;
  m_modelInputs = nextModel->inputs;
  m_modelOutputs = nextModel->outputs;
  m_modelParams = nextModel->params;
  computeComponentIOs(m_modelInputs, m_componentInputs);
  computeComponentIOs(m_modelOutputs, m_componentOutputs);
}

WrapperUnderTest& WrapperUnderTest::Add(dozeru::Engine& engine, const char* name,
                                        const std::optional<SyntheticModel>& model) {
  // The wrapper's own definition rows, made by this program's factory.
  static DODOComponentDefinition definition = [] {
    DODOComponentDefinition copy = dodo_GaussianNoiseGenerator::s_componentDefinition;
    copy.factory = &InstantiateUnderTest;
    return copy;
  }();
  // Points into the caller's optional, which is valid only during this call, so it is cleared on
  // both paths.
  nextModel = model ? &*model : nullptr;
  DODOComponent* added = nullptr;
  try {
    added = &engine.AddComponent(definition, name);
  } catch (...) {
    nextModel = nullptr;
    throw;
  }
  nextModel = nullptr;
  return static_cast<WrapperUnderTest&>(*added);
}

}  // namespace pellmora::test
