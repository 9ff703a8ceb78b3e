/*
 * Maps a type code to the byte size of one item and to a name, using a fixed table. Only the
 * element-type part of the code, as ElementTypeOf extracts it, is compared.
 */
#include "DODOTypes.h"

#include "DODOIplImage.h"

namespace DODO {

namespace {
struct TypeEntry {
    std::uint32_t code;
    std::size_t itemSize;
    const char* name;
};
constexpr std::size_t IplImageHeaderSize = 144;  // sizeof(_IplImage) on x86-64
static_assert(sizeof(_IplImage) == IplImageHeaderSize, "an IplImage item is its header");
constexpr TypeEntry Types[] = {
    {TypeInteger32, 4, "Integer32"},
    {TypeFloat64, 8, "Float64"},
    {TypeTextAscii, 1, "TextAscii"},
    {TypeIplImage, IplImageHeaderSize, "IplImage"},
    {TypeUnsignedInteger8, 1, "UnsignedInteger8"},
    {TypeUnsignedInteger16, 2, "UnsignedInteger16"},
    {TypeUnsignedInteger32, 4, "UnsignedInteger32"},
    {TypeInteger64, 8, "Integer64"},
    {TypeFloat32, 4, "Float32"},
    {TypeInteger8, 1, "Integer8"},
    {TypeInteger16, 2, "Integer16"},
    {TypeUnsignedInteger64, 8, "UnsignedInteger64"},
};

// Scans the table in order. A code whose element type is not listed gives null, which ItemSize
// turns into 0 and TypeName into "Unknown".
const TypeEntry* Find(std::uint64_t code) {
    for (const TypeEntry& entry : Types)
        if (entry.code == ElementTypeOf(code)) return &entry;
    return nullptr;
}
}  // namespace

std::size_t ItemSize(std::uint64_t code) {
    const TypeEntry* entry = Find(code);
    return entry ? entry->itemSize : 0;
}

const char* TypeName(std::uint64_t code) {
    const TypeEntry* entry = Find(code);
    return entry ? entry->name : "Unknown";
}

}  // namespace DODO
