#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "ComponentIOInfo.h"
#include "DODOComponent.h"
#include "DODOGuards.h"
#include "DODOInputReader.h"
#include "GaussianNoiseGenerator.h"
#include "ModelIOInfo.h"

// The host component "GaussianNoiseGenerator": a generated wrapper that runs the numeric model
// GaussianNoiseGenerator and shows the model's ports as host inputs and outputs. The model is
// described in three tables (input ports, output ports, parameters); the component inputs and
// outputs are derived from the port tables once, in the constructor, and created by name in
// Dynamic from row prototypes chosen by element type. Nothing but the tables' contents is
// specific to this model.
//
// Run cycle: Birth allocates the output buffers whose size the tables give, initialises the
// model and builds a Triggered input reader over every input (the first one triggers a reading,
// the others are sampled with it); each Core performs one reading, during which processData
// copies the elements into the model, steps it and writes one element on every output.
//
// Record pointers stay valid for the instance's life: the tables and the derived lists are
// filled in the constructor and never changed afterwards, and the ports' `data` address members
// of this object. Threads: Dynamic runs under the host's component lock before start; Birth, Core
// and Death on the component's thread; the Set overrides on any thread, parameter updates
// serialised by s_propertiesMutex.
class dodo_GaussianNoiseGenerator : public DODOComponent {
 public:
  static DODOComponentDefinition s_componentDefinition;
  static DODOInputDefinition inputsDefinition[];
  static DODOOutputDefinition outputsDefinition[];
  static DODOPropertyDefinition propertiesDefinition[];
  static DODOActionDefinition actionsDefinition[];

  static DODOComponent* Instantiate(const char* instanceName, DODOComponentDefinition& definition);

  dodo_GaussianNoiseGenerator(const char* instanceName, DODOComponentDefinition& definition);
  ~dodo_GaussianNoiseGenerator() override;

  // A boolean or text value given to a property: the host's Set first, then the setters of the
  // model parameters of the same name, under s_propertiesMutex.
  using DODOComponent::Set;
  void Set(DODOProperty& property, bool value) override;
  void Set(DODOProperty& property, const DODOStackedString<40>& value) override;
  void Dynamic() override;
  void Core() override;
  void Birth() override;
  void Death() override;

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
  // their data ports. An empty model table, a companion of a derived record narrower than the
  // values the transfer converts through it, or a derived custom-type record whose data port has
  // an element_size below 1, a negative width or more than 2^31-1 bytes, is reported and the
  // int -5 thrown.
  template <class TModelIOInfo, class TComponentIOInfo>
  static void computeComponentIOs(const std::vector<TModelIOInfo>& modelIos,
                                  std::vector<TComponentIOInfo>& componentIos);

 protected:
  // Index of the "executionMode" choices; only TriggeredByFirstInput is ever used.
  enum ExecutionMode : std::int64_t { Periodic = 0, TriggeredByFirstInput = 1, PeriodicSamplingWhilePostProcessing = 2 };

  // Each empties its table and fills it with this model's entries, in port order.
  void computeSkModelInputs();
  void computeSkModelOutputs();
  void computeSkModelProps();

  // Dynamic's parts: host inputs (the first from an "i_fifo_" row, the others from
  // "i_sampling_" rows), host outputs, and the properties of the model parameters.
  void createInputs();
  void createOutputs();
  DODOProperty& createProperties_modelParams();
  // Calls the setter of every model parameter named like the property; s_propertiesMutex held.
  void setModelParameters(DODOProperty& property);

  void createInputReader();
  void initSkModel();
  void doSkModelStep();  // stages the inputs into the model, then steps it
  void terminateSkModel();

  // Transfer of one reading (component thread, inside Core). Each element's data and companions
  // go into the model; a reading whose sizes do not fit the model's ports or the element's
  // buffer is refused with an error report naming the port and both sizes, and the int -5.
  void processData(std::int64_t timestamp, DODO::ArrayView<DODO::InputElt<void>> elements);
  void readInputs(std::int64_t timestamp, DODO::ArrayView<const DODO::InputElt<void>> elements);
  void readInput(const DODO::InputElt<void>& element, const ComponentInputInfo& info);
  void writeOutputs(std::int64_t timestamp);
  void writeOutput(std::int64_t timestamp, DODO::OutputGuard<void>& guard, const ComponentOutputInfo& info);
  void allocOutputBuffers_birth();
  void allocOutputBuffers_deferred();  // image outputs, once per run, after the first model step

  static std::mutex s_propertiesMutex;  // serialises every model-parameter update of the class

  std::vector<ModelInputInfo> m_modelInputs;
  std::vector<ModelOutputInfo> m_modelOutputs;
  std::vector<ModelParamInfo> m_modelParams;
  std::vector<ComponentInputInfo> m_componentInputs;    // ascending model port order
  std::vector<ComponentOutputInfo> m_componentOutputs;  // ascending model port order
  bool m_firstDynamic = true;                            // until the first Dynamic has run to its end
  std::int64_t m_executionMode;                          // an ExecutionMode; set by Dynamic
  std::unique_ptr<DODO::InputReader> m_inputReader;      // from Birth to Death
  std::map<DODOInput*, const ComponentInputInfo*> m_inputInfoByInput;
  std::vector<DODOInput*> m_readerInputs;  // read through m_inputReader; the first triggers
  std::vector<DODOInput*> m_forcedInputs;  // inputs with forced values (none in this build)
  std::map<DODOOutput*, const ComponentOutputInfo*> m_outputInfoByOutput;
  std::vector<DODOOutput*> m_outputs;      // creation order, that of m_componentOutputs
  bool m_deferredBuffersAllocated;         // image output buffers of the current run exist
  GaussianNoiseGenerator m_model;          // its output fields are the data of m_modelOutputs
  // Staged copy of the model inputs, the data of m_modelInputs; copied into m_model before each
  // step. Zero until the first element arrives, so a sampled input that has received nothing
  // yet feeds 0, never an indeterminate value.
  GaussianNoiseGenerator::Inputs m_stagedInputs{};
};
