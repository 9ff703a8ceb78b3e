#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class DODOProperty;

// How the model wrapper knows its generated model: one record per model input port, per model
// output port and per tunable model parameter. A port record says where the port's values live
// (`data`, `width` elements of `element_size` bytes), of which model-side type, and carries the
// conversion that moves values between a host element's data and that storage.

// Type of the elements of a host sample buffer, as the wrapper sees it.
using TypeID_Value = std::int32_t;

enum : TypeID_Value {
  TypeID_Float64 = 1000,  // 8 bytes, type word "float64"
  TypeID_Float32 = 1001,  // 4 bytes, "float32"
  TypeID_Int8 = 1002,     // 1 byte, "int8"
  TypeID_Uint8 = 1003,    // 1 byte, "uint8"
  TypeID_Int16 = 1004,    // 2 bytes, "int16"
  TypeID_Uint16 = 1005,   // 2 bytes, "uint16"
  TypeID_Int32 = 1006,    // 4 bytes, "int32"
  TypeID_Uint32 = 1007,   // 4 bytes, "uint32"
  TypeID_Int64 = 1008,    // 8 bytes, "int64"
  TypeID_Uint64 = 1009,   // 8 bytes, "uint64"
  TypeID_Boolean = 1010,  // 1 byte, zero false, else true; a conversion code only, no type word
  TypeID_IplImage = 1011,  // IplImage header and pixels, "iplimage"; pixels are copied by the wrapper
  TypeID_Custom = 2000,    // a model-defined record of `element_size` bytes, named by `type_name`
};

// Model-side type of a port or parameter (Simulink's built-in data type numbering).
enum : std::int32_t {
  SkType_Double = 0,  // "real_T"
  SkType_Single = 1,
  SkType_Int8 = 2,
  SkType_Uint8 = 3,
  SkType_Int16 = 4,
  SkType_Uint16 = 5,
  SkType_Int32 = 6,
  SkType_Uint32 = 7,
  SkType_Boolean = 8,
  SkType_Custom = 100,  // record type named by `type_name`, `element_size` bytes per element
};

// A port's conversion: (element type code, element-side data, model-side data, element count).
// It converts exactly `count` elements and checks no bound: the caller passes a count that fits
// both buffers. An element type code it does not accept is reported through DODO::ReportError
// and the int -5 is thrown before any element is touched.
template <class TElementData, class TModelData>
using ModelIOConvertFn = void (*)(TypeID_Value typeId, TElementData elementData, TModelData modelData,
                                  std::size_t count);

// Fields of a model port, shared by the input and output records in this order.
template <class TConvertFn>
struct ModelPortInfo {
  std::string name;           // the port's name in the model; companions carry it plus a suffix
  std::int32_t port_index;    // zero-based among the model's input (output) ports
  std::int32_t width;         // number of elements; the default vector size of an output sample
  std::int32_t sk_type_id;    // model-side type
  std::string type_name;      // the model's type name ("real_T"); a custom type's type word
  std::int32_t element_size;  // bytes per model element
  void* data;                 // the port's first element in the model-side storage
  TConvertFn convert;
};

// Input port: `convert` reads the element data and writes the model storage.
struct ModelInputInfo : ModelPortInfo<ModelIOConvertFn<const void*, void*>> {};
// Output port: `convert` reads the model storage and writes the element data.
struct ModelOutputInfo : ModelPortInfo<ModelIOConvertFn<void*, const void*>> {};

// Takes over the value of a parameter's property into the parameter's storage `data`; false
// when it could not.
using ModelParamSetterFn = bool (*)(DODOProperty& property, void* data);

struct ModelParamInfo {
  std::string name;            // instance name of the parameter's component property
  std::int32_t index;          // read by no operation
  std::int32_t width;          // read by no operation
  std::int32_t sk_type_id;     // SkType_Boolean gives a boolean property, anything else a string one
  std::string default_value;   // initial value as text; for a boolean exactly "1" or "true" is true
  void* data;                  // the parameter's storage, handed to `setter`
  ModelParamSetterFn setter;
};
