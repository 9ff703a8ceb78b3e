#pragma once

#include <vector>

#include "ComponentIOInfo.h"
#include "DODOComponent.h"
#include "GaussianNoiseGenerator.h"
#include "ModelIOInfo.h"

// The host component "GaussianNoiseGenerator": a generated wrapper that runs the numeric model
// GaussianNoiseGenerator and shows the model's ports as host inputs and outputs. The model is
// described in three tables (input ports, output ports, parameters); the component inputs and
// outputs are derived from the port tables once, in the constructor. Nothing but the tables'
// contents is specific to this model.
//
// Record pointers stay valid for the instance's life: the tables and the derived lists are
// filled in the constructor and never changed afterwards, and the ports' `data` address members
// of this object.
class dodo_GaussianNoiseGenerator : public DODOComponent {
 public:
  dodo_GaussianNoiseGenerator(const char* instanceName, DODOComponentDefinition& definition);
  ~dodo_GaussianNoiseGenerator() override;

  // Derivation of component inputs (outputs) from the model input (output) table; one instance
  // per record pair, (ModelInputInfo, ComponentInputInfo) and (ModelOutputInfo,
  // ComponentOutputInfo).

  // Links one model port into the record of its group under the role its name's suffix gives.
  // A data port with a model type outside the supported ones is reported and the int -5 thrown.
  template <class TModelIOInfo, class TComponentIOInfo>
  static void computeComponentIO(const TModelIOInfo& modelIo, TComponentIOInfo& componentIo);
  // Drops, with a warning each, the records without a data port and the image records that lack
  // their size or channel-sequence port; the others keep their order.
  template <class TComponentIOInfo>
  static void filterComponentIOs(std::vector<TComponentIOInfo>& componentIos);
  // Replaces `componentIos` with the records derived from `modelIos`, in ascending port index of
  // their data ports. An empty model table is reported and the int -5 thrown.
  template <class TModelIOInfo, class TComponentIOInfo>
  static void computeComponentIOs(const std::vector<TModelIOInfo>& modelIos,
                                  std::vector<TComponentIOInfo>& componentIos);

 protected:
  // Each empties its table and fills it with this model's entries, in port order.
  void computeSkModelInputs();
  void computeSkModelOutputs();
  void computeSkModelProps();

  std::vector<ModelInputInfo> m_modelInputs;
  std::vector<ModelOutputInfo> m_modelOutputs;
  std::vector<ModelParamInfo> m_modelParams;
  std::vector<ComponentInputInfo> m_componentInputs;    // ascending model port order
  std::vector<ComponentOutputInfo> m_componentOutputs;  // ascending model port order

  GaussianNoiseGenerator m_model;  // its output fields are the data of m_modelOutputs
  // Staged copy of the model inputs, the data of m_modelInputs; copied into m_model before each
  // step. Zero until the first element arrives, so a sampled input that has received nothing
  // yet feeds 0, never an indeterminate value.
  GaussianNoiseGenerator::Inputs m_stagedInputs{};
};
