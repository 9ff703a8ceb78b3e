// dodo_GaussianNoiseGenerator: the generated wrapper component of the Gaussian-noise model.
#include "dodo_GaussianNoiseGenerator.h"

#include "ModelValueConversion.h"

namespace {

// Conversion functions of the ports, by model element type (double for every port of this model).
template <class TModel>
void convertElementsToModel(TypeID_Value typeId, const void* element, void* model, std::size_t count) {
  copyData<TModel>(typeId, element, static_cast<TModel*>(model), count);
}

template <class TModel>
void convertModelToElements(TypeID_Value typeId, void* element, const void* model, std::size_t count) {
  copyData<TModel>(typeId, static_cast<const TModel*>(model), element, count);
}

constexpr std::int32_t kRealTSize = sizeof(double);

}  // namespace

dodo_GaussianNoiseGenerator::dodo_GaussianNoiseGenerator(const char* instanceName,
                                                         DODOComponentDefinition& definition)
    : DODOComponent(instanceName, definition) {
  computeSkModelInputs();
  computeSkModelOutputs();
  computeSkModelProps();
  computeComponentIOs(m_modelInputs, m_componentInputs);
  computeComponentIOs(m_modelOutputs, m_componentOutputs);
}

dodo_GaussianNoiseGenerator::~dodo_GaussianNoiseGenerator() = default;

void dodo_GaussianNoiseGenerator::computeSkModelInputs() {
  m_modelInputs.clear();
  m_modelInputs.push_back({{"Covariance", 0, 1, SkType_Double, "real_T", kRealTSize, &m_stagedInputs.Covariance,
                            &convertElementsToModel<double>}});
  m_modelInputs.push_back({{"SampleHz", 1, 1, SkType_Double, "real_T", kRealTSize, &m_stagedInputs.SampleHz,
                            &convertElementsToModel<double>}});
}

void dodo_GaussianNoiseGenerator::computeSkModelOutputs() {
  m_modelOutputs.clear();
  m_modelOutputs.push_back({{"GaussianNoise", 0, 1, SkType_Double, "real_T", kRealTSize,
                             &m_model.outputs.GaussianNoise, &convertModelToElements<double>}});
}

void dodo_GaussianNoiseGenerator::computeSkModelProps() { m_modelParams.clear(); }
