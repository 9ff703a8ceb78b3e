/*
 * Fills output and property definition rows with defaults and heap-allocated parts that the row
 * destructors delete, so each filled row owns its type name, unit and default value.
 */
#include "DODODefinitions.h"

DODOOutputDefinition::~DODOOutputDefinition() {
    delete typeInfo.typeName;
    delete typeInfo.unit;
}

DODOPropertyDefinition::~DODOPropertyDefinition() { delete defaultValue; }

namespace DODO {

void FillOutputRow(DODOOutputDefinition& row, const char* name, std::uint64_t typeCode, std::int32_t vectorSize) {
    row.name = name;
    row.pointer = nullptr;
    // The type name and unit start as empty strings owned by the row; the destructor deletes both.
    row.typeInfo = DODOTypeInfo{typeCode, new DODOStackedString<40>(), new DODOStackedString<40>()};
    row.vectorSize = vectorSize;
    // Default FIFO depth 16 and no subsampling (every written element is published).
    row.fifoSize = 16;
    row.subsampling = 1;
    row.last = 1;
}

void FillPropertyRow(DODOPropertyDefinition& row, const char* name, const DODOPropertyValue& defaultValue,
                     DODOPropertyFlags flags) {
    row.name = name;
    // The row keeps its own copy of the default, freed by the row destructor.
    row.defaultValue = new DODOPropertyValue(defaultValue);
    row.pointer = nullptr;
    row.flags = flags;
}

}  // namespace DODO
