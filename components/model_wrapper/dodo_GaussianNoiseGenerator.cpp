// dodo_GaussianNoiseGenerator: the generated wrapper component of the Gaussian-noise model. This
// file holds its definition, the model's tables, the dynamic set-up and the run cycle; the
// transfer of a reading lives in ModelDataTransfer.cpp, the derivation in ComponentIODerivation.cpp.
#include "dodo_GaussianNoiseGenerator.h"

#include <string>

#include "DODOModuleRegistry.h"
#include "DODOReport.h"
#include "ModelValueConversion.h"
#include "ReadResult.h"

// Row prototypes, one per element type and reading kind, in the type order int8, int16, int32,
// int64, uint8, uint16, uint32, uint64, float32, float64, iplimage.
DODOInputDefinition dodo_GaussianNoiseGenerator::inputsDefinition[] = {
    {"i_fifo_int8", nullptr, &DODO::FilterInteger8, DODO::FifoReader, 1},
    {"i_fifo_int16", nullptr, &DODO::FilterInteger16, DODO::FifoReader, 1},
    {"i_fifo_int32", nullptr, &DODO::FilterInteger32, DODO::FifoReader, 1},
    {"i_fifo_int64", nullptr, &DODO::FilterInteger64, DODO::FifoReader, 1},
    {"i_fifo_uint8", nullptr, &DODO::FilterUnsignedInteger8, DODO::FifoReader, 1},
    {"i_fifo_uint16", nullptr, &DODO::FilterUnsignedInteger16, DODO::FifoReader, 1},
    {"i_fifo_uint32", nullptr, &DODO::FilterUnsignedInteger32, DODO::FifoReader, 1},
    {"i_fifo_uint64", nullptr, &DODO::FilterUnsignedInteger64, DODO::FifoReader, 1},
    {"i_fifo_float32", nullptr, &DODO::FilterFloat32, DODO::FifoReader, 1},
    {"i_fifo_float64", nullptr, &DODO::FilterFloat64, DODO::FifoReader, 1},
    {"i_fifo_iplimage", nullptr, &DODO::FilterIplImage, DODO::FifoReader, 1},
    {"i_sampling_int8", nullptr, &DODO::FilterInteger8, DODO::SamplingReader, 1},
    {"i_sampling_int16", nullptr, &DODO::FilterInteger16, DODO::SamplingReader, 1},
    {"i_sampling_int32", nullptr, &DODO::FilterInteger32, DODO::SamplingReader, 1},
    {"i_sampling_int64", nullptr, &DODO::FilterInteger64, DODO::SamplingReader, 1},
    {"i_sampling_uint8", nullptr, &DODO::FilterUnsignedInteger8, DODO::SamplingReader, 1},
    {"i_sampling_uint16", nullptr, &DODO::FilterUnsignedInteger16, DODO::SamplingReader, 1},
    {"i_sampling_uint32", nullptr, &DODO::FilterUnsignedInteger32, DODO::SamplingReader, 1},
    {"i_sampling_uint64", nullptr, &DODO::FilterUnsignedInteger64, DODO::SamplingReader, 1},
    {"i_sampling_float32", nullptr, &DODO::FilterFloat32, DODO::SamplingReader, 1},
    {"i_sampling_float64", nullptr, &DODO::FilterFloat64, DODO::SamplingReader, 1},
    {"i_sampling_iplimage", nullptr, &DODO::FilterIplImage, DODO::SamplingReader, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};
// Eleven rows are filled by tablesFilled below; the twelfth keeps its zero initialisation, like
// the all-null last row of inputsDefinition.
DODOOutputDefinition dodo_GaussianNoiseGenerator::outputsDefinition[12];
// Rows 0 to 9 are filled by tablesFilled; row 10 stays zero-initialised.
DODOPropertyDefinition dodo_GaussianNoiseGenerator::propertiesDefinition[11];
// No action is defined: the single entry stays zero-initialised.
DODOActionDefinition dodo_GaussianNoiseGenerator::actionsDefinition[1];

// The four tables are referenced by address, so their rows can still be filled after this
// initialiser runs, as tablesFilled does.
DODOComponentDefinition dodo_GaussianNoiseGenerator::s_componentDefinition = {
    "GaussianNoiseGenerator", "1.0", &dodo_GaussianNoiseGenerator::Instantiate, nullptr, nullptr, 0,
    0, inputsDefinition, 0, outputsDefinition, 0, propertiesDefinition, 0, actionsDefinition,
    128, 1, true};

// Static, so parameter updates of all instances of the class are serialised, not only those of one
// instance.
std::mutex dodo_GaussianNoiseGenerator::s_propertiesMutex;

namespace {

// Runs once during this unit's dynamic initialisation, after the arrays above exist. Its bool
// result is never read; filling the output and property rows is the only purpose.
const bool tablesFilled = [] {
  struct OutputRow {
    const char* name;
    std::uint64_t typeCode;
  };
  const OutputRow outputs[] = {
      {"o_int8", DODO::TypeInteger8},           {"o_int16", DODO::TypeInteger16},
      {"o_int32", DODO::TypeInteger32},         {"o_int64", DODO::TypeInteger64},
      {"o_uint8", DODO::TypeUnsignedInteger8},  {"o_uint16", DODO::TypeUnsignedInteger16},
      {"o_uint32", DODO::TypeUnsignedInteger32}, {"o_uint64", DODO::TypeUnsignedInteger64},
      {"o_float32", DODO::TypeFloat32},         {"o_float64", DODO::TypeFloat64},
      {"o_iplimage", DODO::TypeIplImage},
  };
  int row = 0;
  // Rows are filled in the order of outputs, 0 to 10, so each row name and its type code stay
  // paired.
  for (const OutputRow& output : outputs)
    DODO::FillOutputRow(dodo_GaussianNoiseGenerator::outputsDefinition[row++], output.name, output.typeCode, 0);

  // Flags: must be set 0, changeable while running, read-only, choices locked 1, group marker.
  const DODOPropertyFlags fixed{0, 0, 0, 1, 0};
  // Only the p_bool and p_string prototypes use these flags, which lets a parameter property
  // change while the component runs.
  const DODOPropertyFlags live{0, 1, 0, 1, 0};
  const DODOPropertyFlags groupBegin{0, 0, 1, 1, DODO::PropertyGroupBegin};
  const DODOPropertyFlags groupEnd{0, 0, 1, 1, DODO::PropertyGroupEnd};
  DODOPropertyDefinition* properties = dodo_GaussianNoiseGenerator::propertiesDefinition;
  // The default choice is 0 (Periodic), but Dynamic always sets m_executionMode to
  // TriggeredByFirstInput, whatever this property holds.
  DODO::FillPropertyRow(properties[0], "executionMode",
                        DODOPropertyValue::Enum("Periodic|Triggered by First Input|Periodic Sampling While "
                                                "Post-Processing", 0),
                        fixed);
  const DODOPropertyFlags periodFlags{0, 0, 1, 1, 1};  // read-only, the row's marker 1
  DODO::FillPropertyRow(properties[1], "executionPeriod", DODOPropertyValue::Integer(0), periodFlags);
  // createProperties_modelParams creates this row and the end row by name around the parameter
  // properties.
  DODO::FillPropertyRow(properties[2], "p_model_params_begin", DODOPropertyValue::String("model_parameters"),
                        groupBegin);
  DODO::FillPropertyRow(properties[3], "p_model_params_end", DODOPropertyValue::Boolean(true), groupEnd);
  // Prototype of a parameter whose sk_type_id is SkType_Boolean; every other parameter uses
  // p_string.
  DODO::FillPropertyRow(properties[4], "p_bool", DODOPropertyValue::Boolean(false), live);
  DODO::FillPropertyRow(properties[5], "p_string", DODOPropertyValue::String(""), live);
  DODO::FillPropertyRow(properties[6], "p_input_values_begin", DODOPropertyValue::String("input_values"),
                        groupBegin);
  DODO::FillPropertyRow(properties[7], "p_input_values_end", DODOPropertyValue::Boolean(true), groupEnd);
  DODO::FillPropertyRow(properties[8], "p_force_value_of_input", DODOPropertyValue::Boolean(false), fixed);
  DODO::FillPropertyRow(properties[9], "p_value_of_input", DODOPropertyValue::String("0"), fixed);
  return true;
}();

// Conversion functions of the ports, by model element type (double for every port of this model).
template <class TModel>
void convertElementsToModel(TypeID_Value typeId, const void* element, void* model, std::size_t count) {
  // The element pointer is const void* and the model pointer TModel*, which selects the
  // element-to-model overload of copyData.
  copyData<TModel>(typeId, element, static_cast<TModel*>(model), count);
}

template <class TModel>
void convertModelToElements(TypeID_Value typeId, void* element, const void* model, std::size_t count) {
  // Here the model pointer is const TModel*, which selects the model-to-element overload. For
  // example, a float32 element and a double model round each value to the nearest float.
  copyData<TModel>(typeId, static_cast<const TModel*>(model), element, count);
}

// element_size of every real_T port of this model: 8 bytes.
constexpr std::int32_t kRealTSize = sizeof(double);

// The word of a record's element type in row names ("float64" in "i_fifo_float64").
template <class TComponentIOInfo>
std::string getIOModelName(const TComponentIOInfo& info) {
  // Indexed by type_id - TypeID_Float64, in the order of the enum codes 1000 to 1009. For example,
  // TypeID_Int16 (1004) gives index 4, "int16".
  static const char* const kScalarWords[] = {"float64", "float32", "int8",  "uint8",  "int16",
                                             "uint16",  "int32",   "uint32", "int64", "uint64"};
  // TypeID_Boolean (1010) lies outside this range and matches no other case, so it ends in the
  // error below; there are no boolean rows.
  if (info.type_id >= TypeID_Float64 && info.type_id <= TypeID_Uint64) return kScalarWords[info.type_id - TypeID_Float64];
  if (info.type_id == TypeID_IplImage) return "iplimage";
  // A custom record is named by the type_name of its data port.
  if (info.type_id == TypeID_Custom) return info.data_io->type_name;
  DODO::ReportError(std::string(__PRETTY_FUNCTION__) + ": Unsupported I/O Type ID [info_id:" +
                    std::to_string(info.type_id) + "]");
  throw DODO::ErrorException;
}

void reportFailedSetter(DODOComponent& component, const ModelParamInfo& param) {
  // Reports only and does not throw, so the remaining parameters are still set.
  component.Report("Failed to set the value of parameter [" + param.name + "]", DODO::ReportErrorLevel);
}

}  // namespace

DODO_REGISTER_COMPONENT(dodo_GaussianNoiseGenerator, "GaussianNoiseGenerator", "1.0")

DODOComponent* dodo_GaussianNoiseGenerator::Instantiate(const char* instanceName, DODOComponentDefinition& definition) {
  return new dodo_GaussianNoiseGenerator(instanceName, definition);
}

dodo_GaussianNoiseGenerator::dodo_GaussianNoiseGenerator(const char* instanceName,
                                                         DODOComponentDefinition& definition)
    : DODOComponent(instanceName, definition) {
  // The model tables must be filled first: the two derivations below read them, and an empty table
  // makes computeComponentIOs throw -5 out of the constructor.
  computeSkModelInputs();
  computeSkModelOutputs();
  computeSkModelProps();
  computeComponentIOs(m_modelInputs, m_componentInputs);
  computeComponentIOs(m_modelOutputs, m_componentOutputs);
}

dodo_GaussianNoiseGenerator::~dodo_GaussianNoiseGenerator() = default;

void dodo_GaussianNoiseGenerator::computeSkModelInputs() {
  m_modelInputs.clear();
  // data points into m_stagedInputs, not into m_model.inputs, so a reading in progress changes the
  // model only when doSkModelStep copies the staged values over.
  m_modelInputs.push_back({{"Covariance", 0, 1, SkType_Double, "real_T", kRealTSize, &m_stagedInputs.Covariance,
                            &convertElementsToModel<double>}});
  m_modelInputs.push_back({{"SampleHz", 1, 1, SkType_Double, "real_T", kRealTSize, &m_stagedInputs.SampleHz,
                            &convertElementsToModel<double>}});
}

void dodo_GaussianNoiseGenerator::computeSkModelOutputs() {
  m_modelOutputs.clear();
  // The output record reads the model's own output field, which is valid after each step.
  m_modelOutputs.push_back({{"GaussianNoise", 0, 1, SkType_Double, "real_T", kRealTSize,
                             &m_model.outputs.GaussianNoise, &convertModelToElements<double>}});
}

// No parameters, so setModelParameters matches nothing and Dynamic creates no parameter
// properties.
void dodo_GaussianNoiseGenerator::computeSkModelProps() { m_modelParams.clear(); }

void dodo_GaussianNoiseGenerator::Set(DODOProperty& property, bool value) {
  // The base Set runs first, so the property already holds the new value when a setter reads it.
  DODOComponent::Set(property, value);
  setModelParameters(property);
}

void dodo_GaussianNoiseGenerator::Set(DODOProperty& property, const DODOStackedString<40>& value) {
  DODOComponent::Set(property, value);
  setModelParameters(property);
}

void dodo_GaussianNoiseGenerator::setModelParameters(DODOProperty& property) {
  // Taken after the base Set, whose Dynamic takes the same (non-recursive) mutex itself.
  std::lock_guard<std::mutex> lock(s_propertiesMutex);
  // Matched by the property's short name. A failed setter is reported and the loop goes on.
  for (const ModelParamInfo& param : m_modelParams)
    if (param.name == property.ShortName() && !param.setter(property, param.data)) reportFailedSetter(*this, param);
}

void dodo_GaussianNoiseGenerator::Dynamic() {
  // Fixed mode: the reader built in Birth is always Triggered.
  m_executionMode = TriggeredByFirstInput;
  if (!m_modelParams.empty()) createProperties_modelParams();
  createInputs();
  createOutputs();
  // Stays true if createInputs or createOutputs throws, so the next Dynamic still applies the
  // parameters' default values.
  m_firstDynamic = false;
}

void dodo_GaussianNoiseGenerator::createInputs() {
  // Cleared so that a repeated Dynamic keeps no pointers to inputs of an earlier call.
  m_inputInfoByInput.clear();
  m_readerInputs.clear();
  m_forcedInputs.clear();
  // Triggered by the first input; every other input is sampled with it.
  for (const ComponentInputInfo& info : m_componentInputs) {
    // For example, a record of type 1000 in first place gives the row "i_fifo_float64", and one in
    // second place gives "i_sampling_float64".
    const char* kind = &info == &m_componentInputs.front() ? "fifo" : "sampling";
    const std::string row = std::string("i_") + kind + "_" + getIOModelName(info);
    DODOInput& input = NewInput(row.c_str(), info.name.c_str());
    // Keyed by the host input's address; the transfer finds an element's record through this map.
    m_inputInfoByInput[&input] = &info;
    (info.forced_values.empty() ? m_readerInputs : m_forcedInputs).push_back(&input);
  }
}

void dodo_GaussianNoiseGenerator::createOutputs() {
  m_outputInfoByOutput.clear();
  m_outputs.clear();
  for (const ComponentOutputInfo& info : m_componentOutputs) {
    // For example, a record of type 1001 gives the row "o_float32".
    const std::string row = "o_" + getIOModelName(info);
    DODOOutput& output = NewOutput(row.c_str(), info.name.c_str());
    m_outputInfoByOutput[&output] = &info;
    m_outputs.push_back(&output);
  }
}

DODOProperty& dodo_GaussianNoiseGenerator::createProperties_modelParams() {
  NewProperty("p_model_params_begin", "p_model_params_begin");
  for (const ModelParamInfo& param : m_modelParams) {
    const bool isBoolean = param.sk_type_id == SkType_Boolean;
    DODOProperty& property = NewProperty(isBoolean ? "p_bool" : "p_string", param.name.c_str());
    // On later runs the setter takes the property's current value into the parameter storage
    // instead, under the mutex as in Set.
    if (m_firstDynamic) {
      // The initial value, stored without the Set path; the parameter's storage stays as built.
      if (isBoolean)
        DirectSet(property, param.default_value == "1" || param.default_value == "true");
      else
        DirectSet(property, DODOStackedString<40>(param.default_value));
    } else {
      std::lock_guard<std::mutex> lock(s_propertiesMutex);
      if (!param.setter(property, param.data)) reportFailedSetter(*this, param);
    }
  }
  // The end marker row is the one returned.
  return NewProperty("p_model_params_end", "p_model_params_end");
}

void dodo_GaussianNoiseGenerator::Birth() {
  // Reset on every Birth, so the image buffers are allocated once per run, after that run's first
  // model step.
  m_deferredBuffersAllocated = false;
  // Buffers and model must be ready before the reader exists, because its callback writes outputs
  // and steps the model.
  allocOutputBuffers_birth();
  initSkModel();
  createInputReader();
}

void dodo_GaussianNoiseGenerator::createInputReader() {
  using namespace DODO::InputReaderOption::Triggered;
  // Captures this: the reader must not outlive the object, which is why Death resets it.
  const auto dataCallback = [this](std::int64_t timestamp, DODO::ArrayView<DODO::InputElt<void>> elements) {
    processData(timestamp, elements);
  };
  // Null when every input has forced values and nothing is left to read.
  DODOInput* trigger = m_readerInputs.empty() ? nullptr : m_readerInputs.front();
  // Only the data callback is set; the two other callback slots get null callbacks.
  m_inputReader = DODO::MakeInputReader::detail_::make_Triggered(
      this, trigger, TriggerKind(1), SamplingBehavior(0), DODO::ArrayView<DODOInput* const>(m_readerInputs),
      DODO::detail::null_input_reader_callback_t{}, dataCallback, DODO::detail::null_input_reader_callback_t{}, -1,
      DODO::ArrayView<DODOEvent* const>(), DODO::ArrayView<const DODO::InputReaderDataCloner>());
}

void dodo_GaussianNoiseGenerator::Core() {
  // Before Birth or after Death there is no reader, and a null handle is passed to the read.
  const std::int32_t result = dodo_input_reader_read(m_inputReader ? m_inputReader->Handle() : nullptr);
  // An empty result means no exception: Core returns and the next Core reads again.
  if (const std::optional<int> exception = coreExceptionForReadResult(result, &DODO::GetState)) throw *exception;
}

void dodo_GaussianNoiseGenerator::Death() {
  // The reader goes first, so no reading can reach processData after the model has been
  // terminated.
  m_inputReader.reset();
  terminateSkModel();
}

void dodo_GaussianNoiseGenerator::initSkModel() { m_model.initialize(); }

void dodo_GaussianNoiseGenerator::doSkModelStep() {
  // The whole staged set is copied, so a sampled input that received nothing in this reading keeps
  // its last value.
  m_model.inputs = m_stagedInputs;
  m_model.step();
}

void dodo_GaussianNoiseGenerator::terminateSkModel() { m_model.terminate(); }
