#pragma once
// Static definition records of a component model: the definition record and its four row
// tables. Each table ends with an all-zero row. A count of -1 creates every row with the
// component; a count N creates the first N rows and leaves the rest as prototypes for
// DODOComponent::NewInput/NewOutput/NewProperty.

#include <cstdint>

#include "DODOPropertyValue.h"
#include "DODOStackedString.h"
#include "DODOTypes.h"

class DODOComponent;
struct DODOComponentDefinition;

// Element type of an output: code, type name and unit (the two texts owned by the output row).
struct DODOTypeInfo {
    std::uint64_t typeCode;
    DODOStackedString<40>* typeName;
    DODOStackedString<40>* unit;
};

// Which element types an input accepts.
struct DODOTypeFilterBase {
    std::uint32_t elementType;  // low 32 bits of the accepted type code
    const char* name;
    bool Accepts(std::uint64_t typeCode) const { return DODO::ElementTypeOf(typeCode) == elementType; }
};

namespace DODO {

inline constexpr DODOTypeFilterBase FilterInteger8{TypeInteger8, "Integer8"};
inline constexpr DODOTypeFilterBase FilterInteger16{TypeInteger16, "Integer16"};
inline constexpr DODOTypeFilterBase FilterInteger32{TypeInteger32, "Integer32"};
inline constexpr DODOTypeFilterBase FilterInteger64{TypeInteger64, "Integer64"};
inline constexpr DODOTypeFilterBase FilterUnsignedInteger8{TypeUnsignedInteger8, "UnsignedInteger8"};
inline constexpr DODOTypeFilterBase FilterUnsignedInteger16{TypeUnsignedInteger16, "UnsignedInteger16"};
inline constexpr DODOTypeFilterBase FilterUnsignedInteger32{TypeUnsignedInteger32, "UnsignedInteger32"};
inline constexpr DODOTypeFilterBase FilterUnsignedInteger64{TypeUnsignedInteger64, "UnsignedInteger64"};
inline constexpr DODOTypeFilterBase FilterFloat32{TypeFloat32, "Float32"};
inline constexpr DODOTypeFilterBase FilterFloat64{TypeFloat64, "Float64"};
inline constexpr DODOTypeFilterBase FilterTextAscii{TypeTextAscii, "TextAscii"};
inline constexpr DODOTypeFilterBase FilterIplImage{TypeIplImage, "IplImage"};

// How StartReading picks an element.
enum ReaderKind : std::int32_t {
    FifoReader = 0,           // the next unread element, waiting for one; nothing is lost
    NeverSkippingReader = 1,  // as FifoReader
    LastOrNextReader = 2,     // the newest element when it is unread, else waits for the next
    Wait4NextReader = 3,      // waits for an element published after the call
    SamplingReader = 4,       // the newest element, waiting only until a first one exists
};

// Group markers of property rows.
constexpr std::int32_t PropertyGroupBegin = 0x100;
constexpr std::int32_t PropertyGroupEnd = 0x200;

}  // namespace DODO

struct DODOInputDefinition {
    const char* name;
    void* pointer;
    const DODOTypeFilterBase* typeFilter;
    std::int32_t readerKind;
    std::int32_t last;
};

struct DODOOutputDefinition {
    const char* name;
    void* pointer;
    DODOTypeInfo typeInfo;
    std::int32_t vectorSize;  // items per element the host allocates; 0: the component allocates
    std::int32_t fifoSize;
    std::int32_t subsampling;
    std::int32_t last;

    ~DODOOutputDefinition();
};

// The four flag bytes and the group marker of a property row.
struct DODOPropertyFlags {
    std::uint8_t mustBeSet;
    std::uint8_t changeableWhileRunning;
    std::uint8_t readOnly;
    std::uint8_t choicesLocked;
    std::int32_t groupMarker;
};

struct DODOPropertyDefinition {
    const char* name;
    DODOPropertyValue* defaultValue;  // owned by the row
    void* pointer;
    DODOPropertyFlags flags;

    ~DODOPropertyDefinition();
};

struct DODOActionDefinition {
    const char* name;
    void* pointer;
};

using DODOComponentFactory = DODOComponent* (*)(const char* instanceName, DODOComponentDefinition& definition);

struct DODOComponentDefinition {
    const char* name;     // model name
    const char* version;  // "1.0"
    DODOComponentFactory factory;
    void* reserved1;
    void* reserved2;
    std::int32_t reserved3;
    std::int32_t inputCount;
    DODOInputDefinition* inputs;
    std::int32_t outputCount;
    DODOOutputDefinition* outputs;
    std::int32_t propertyCount;
    DODOPropertyDefinition* properties;
    std::int32_t actionCount;
    DODOActionDefinition* actions;
    std::uint16_t priority;
    std::uint32_t threadingMask;  // bit 0: may run threaded; bit 1: may run sequentially
    bool threadedDefault;
};

namespace DODO {

// Not to be set before start, not changeable while running, not read-only, choices locked.
constexpr DODOPropertyFlags CommonComponentFlags{0, 0, 0, 1, 0};
// As CommonComponentFlags, but the value may change while the diagram runs.
constexpr DODOPropertyFlags ChangeableWhileRunningFlags{0, 1, 0, 1, 0};

// Fill one output row: empty type name and unit created on the heap, FIFO size 16, subsampling 1.
void FillOutputRow(DODOOutputDefinition& row, const char* name, std::uint64_t typeCode, std::int32_t vectorSize);
// Fill one property row with its flags and a new default value owned by the row.
void FillPropertyRow(DODOPropertyDefinition& row, const char* name, const DODOPropertyValue& defaultValue,
                     DODOPropertyFlags flags = CommonComponentFlags);

// Number of rows of a table before its all-zero end row.
template <class Row>
int RowCount(const Row* table) {
    int count = 0;
    while (table && table[count].name) ++count;
    return count;
}

}  // namespace DODO
