#pragma once

// copyData: the value conversion between a host element buffer and a model port's storage that
// every port conversion function forwards to, one instance per model element type.
//
// Element to model (`copyData<TDst>`): element i read as the code's type, stored converted to
// TDst. Model to element (`copyData<TSrc>`): model value i converted to the code's type and stored.
// Accepted codes 1000 to 1010; conversions, here for a double model type:
//   1000         block copy, every bit kept (NaN payloads too)
//   1001         float widened exactly / double rounded to nearest, ties to even, ±inf beyond range
//   1002..1009   integer to double exactly (64-bit: nearest) / double truncated toward zero
//   1010         byte non-zero gives 1 / value != 0 gives 1 (NaN counts as non-zero, -0.0 as zero)
// A floating value whose truncation lies outside an integer destination's range saturates to
// that range, and NaN becomes 0 (plain casts of such values are undefined behaviour).
//
// The code is examined once per call; each case is a plain loop over contiguous arrays. No bound
// is checked: the caller passes a count that fits both buffers; with a count of 0 neither buffer
// is touched, and either may be null. Reentrant, any thread.
//
// Included by the wrapper's source files only: the functions live in their unnamed namespace,
// and their failure text carries the signature the compiler gives them there.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "DODOModule.h"
#include "DODOReport.h"
#include "ModelIOInfo.h"

namespace {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "float conversions rely on IEEE 754 rounding and infinities");

// The element type that a scalar code names; a one-byte boolean for 1010.
template <TypeID_Value Code> struct ElementOfTypeID;
template <> struct ElementOfTypeID<TypeID_Float64> { using type = double; };
template <> struct ElementOfTypeID<TypeID_Float32> { using type = float; };
template <> struct ElementOfTypeID<TypeID_Int8> { using type = std::int8_t; };
template <> struct ElementOfTypeID<TypeID_Uint8> { using type = std::uint8_t; };
template <> struct ElementOfTypeID<TypeID_Int16> { using type = std::int16_t; };
template <> struct ElementOfTypeID<TypeID_Uint16> { using type = std::uint16_t; };
template <> struct ElementOfTypeID<TypeID_Int32> { using type = std::int32_t; };
template <> struct ElementOfTypeID<TypeID_Uint32> { using type = std::uint32_t; };
template <> struct ElementOfTypeID<TypeID_Int64> { using type = std::int64_t; };
template <> struct ElementOfTypeID<TypeID_Uint64> { using type = std::uint64_t; };

struct BooleanByte {
  std::uint8_t value;
};
template <> struct ElementOfTypeID<TypeID_Boolean> { using type = BooleanByte; };

// A floating value truncated toward zero into the integer type TTo, saturated to its range,
// NaN as 0.
template <class TTo, class TFrom>
TTo truncateSaturating(TFrom value) {
  constexpr TFrom lower = TFrom(std::numeric_limits<TTo>::min());  // 0 or -2^digits: exact
  if constexpr (std::numeric_limits<TTo>::digits <= std::numeric_limits<TFrom>::digits) {
    // The maximum is exact too: clamp, then truncate in range. No branch, so loops vectorise.
    constexpr TFrom upper = TFrom(std::numeric_limits<TTo>::max());
    const TFrom clamped = std::min(std::max(value, lower), upper);
    return static_cast<TTo>(value == value ? clamped : TFrom(0));
  } else {
    // 2^digits is the first value past the maximum; everything in (minimum - 1, minimum)
    // truncates to the minimum.
    constexpr TFrom pastUpper = TFrom(2) * TFrom(std::numeric_limits<TTo>::max() / 2 + 1);
    if (value >= pastUpper) return std::numeric_limits<TTo>::max();
    if (value < lower) return std::numeric_limits<TTo>::min();
    if (value != value) return 0;
    return static_cast<TTo>(value);
  }
}

template <class TTo, class TFrom>
TTo convertValue(TFrom value) {
  if constexpr (std::is_same_v<TFrom, BooleanByte>) {
    return static_cast<TTo>(value.value != 0 ? 1 : 0);
  } else if constexpr (std::is_same_v<TTo, BooleanByte>) {
    return BooleanByte{static_cast<std::uint8_t>(value != 0 ? 1 : 0)};
  } else if constexpr (std::is_same_v<TTo, bool>) {
    return value != 0;
  } else if constexpr (std::is_integral_v<TTo> && std::is_floating_point_v<TFrom>) {
    return truncateSaturating<TTo>(value);
  } else {
    return static_cast<TTo>(value);
  }
}

template <class TTo, class TFrom>
void convertArray(const void* from, void* to, std::size_t count) {
  if constexpr (std::is_same_v<TTo, TFrom>) {
    // An empty buffer may be null, and memcpy wants valid pointers even for 0 bytes.
    if (count != 0) std::memcpy(to, from, count * sizeof(TTo));
  } else {
    // Elements are read and written by value: host buffers carry no alignment promise.
    const unsigned char* source = static_cast<const unsigned char*>(from);
    unsigned char* destination = static_cast<unsigned char*>(to);
    for (std::size_t i = 0; i < count; ++i) {
      TFrom value;
      std::memcpy(&value, source + i * sizeof(TFrom), sizeof(TFrom));
      const TTo converted = convertValue<TTo>(value);
      std::memcpy(destination + i * sizeof(TTo), &converted, sizeof(TTo));
    }
  }
}

[[noreturn]] inline void failUnknownTypeID(const char* signature, const char* direction, TypeID_Value typeId) {
  DODO::ReportError(std::string(signature) + ": Unknown Type ID [" + direction + ":" + std::to_string(typeId) + "]");
  throw DODO::ErrorException;
}

// Calls convert.template operator()<Element>() for the element type of a scalar code; false
// for any other code.
template <class TConvert>
bool withElementType(TypeID_Value typeId, TConvert&& convert) {
  switch (typeId) {
    case TypeID_Float64: convert(ElementOfTypeID<TypeID_Float64>{}); return true;
    case TypeID_Float32: convert(ElementOfTypeID<TypeID_Float32>{}); return true;
    case TypeID_Int8: convert(ElementOfTypeID<TypeID_Int8>{}); return true;
    case TypeID_Uint8: convert(ElementOfTypeID<TypeID_Uint8>{}); return true;
    case TypeID_Int16: convert(ElementOfTypeID<TypeID_Int16>{}); return true;
    case TypeID_Uint16: convert(ElementOfTypeID<TypeID_Uint16>{}); return true;
    case TypeID_Int32: convert(ElementOfTypeID<TypeID_Int32>{}); return true;
    case TypeID_Uint32: convert(ElementOfTypeID<TypeID_Uint32>{}); return true;
    case TypeID_Int64: convert(ElementOfTypeID<TypeID_Int64>{}); return true;
    case TypeID_Uint64: convert(ElementOfTypeID<TypeID_Uint64>{}); return true;
    case TypeID_Boolean: convert(ElementOfTypeID<TypeID_Boolean>{}); return true;
    default: return false;
  }
}

// Element data of code `src_type_id` to the model's TDst values.
template <class TDst>
void copyData(TypeID_Value src_type_id, const void* src, TDst* dst, std::size_t count) {
  const bool known = withElementType(src_type_id, [&](auto element) {
    convertArray<TDst, typename decltype(element)::type>(src, dst, count);
  });
  if (!known) failUnknownTypeID(__PRETTY_FUNCTION__, "src_type_id", src_type_id);
}

// The model's TSrc values to element data of code `dst_type_id`.
template <class TSrc>
void copyData(TypeID_Value dst_type_id, const TSrc* src, void* dst, std::size_t count) {
  const bool known = withElementType(dst_type_id, [&](auto element) {
    convertArray<typename decltype(element)::type, TSrc>(src, dst, count);
  });
  if (!known) failUnknownTypeID(__PRETTY_FUNCTION__, "dst_type_id", dst_type_id);
}

}  // namespace
