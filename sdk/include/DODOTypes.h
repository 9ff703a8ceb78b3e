#pragma once
// Element type codes of the host and the mapping from C++ element types to them.
// Only the low 32 bits of a code name the element type; bit 63 marks a vector output.

#include <cstddef>
#include <cstdint>

struct _IplImage;

namespace DODO {

enum TypeCode : std::uint64_t {
    TypeInteger32 = 0x2,
    TypeFloat64 = 0x4,
    TypeTextAscii = 0x8,
    TypeIplImage = 0x20,
    TypeUnsignedInteger8 = 0x1000,
    TypeUnsignedInteger16 = 0x2000,
    TypeUnsignedInteger32 = 0x4000,
    TypeInteger64 = 0x8000,
    TypeFloat32 = 0x10000,
    TypeInteger8 = 0x100000,
    TypeInteger16 = 0x200000,
    TypeUnsignedInteger64 = 0x400000,
};

constexpr std::uint64_t VectorTypeFlag = std::uint64_t{1} << 63;

// The element-type part of a type code.
constexpr std::uint32_t ElementTypeOf(std::uint64_t code) { return static_cast<std::uint32_t>(code); }

// Bytes of one item of an element type; 0 for an unknown code. An IplImage item is its header.
std::size_t ItemSize(std::uint64_t code);

// Name of an element type ("Float64", "Integer32", ...), "Unknown" for other codes.
const char* TypeName(std::uint64_t code);

template <class T> struct ElementTypeCode;
template <> struct ElementTypeCode<double> { static constexpr std::uint64_t value = TypeFloat64; };
template <> struct ElementTypeCode<float> { static constexpr std::uint64_t value = TypeFloat32; };
template <> struct ElementTypeCode<int> { static constexpr std::uint64_t value = TypeInteger32; };
template <> struct ElementTypeCode<char> { static constexpr std::uint64_t value = TypeTextAscii; };
template <> struct ElementTypeCode<signed char> { static constexpr std::uint64_t value = TypeInteger8; };
template <> struct ElementTypeCode<short> { static constexpr std::uint64_t value = TypeInteger16; };
template <> struct ElementTypeCode<long> { static constexpr std::uint64_t value = TypeInteger64; };
template <> struct ElementTypeCode<long long> { static constexpr std::uint64_t value = TypeInteger64; };
template <> struct ElementTypeCode<unsigned char> { static constexpr std::uint64_t value = TypeUnsignedInteger8; };
template <> struct ElementTypeCode<unsigned short> { static constexpr std::uint64_t value = TypeUnsignedInteger16; };
template <> struct ElementTypeCode<unsigned int> { static constexpr std::uint64_t value = TypeUnsignedInteger32; };
template <> struct ElementTypeCode<unsigned long> { static constexpr std::uint64_t value = TypeUnsignedInteger64; };
template <> struct ElementTypeCode<unsigned long long> { static constexpr std::uint64_t value = TypeUnsignedInteger64; };
template <> struct ElementTypeCode<_IplImage> { static constexpr std::uint64_t value = TypeIplImage; };

}  // namespace DODO
