#pragma once
// Checks of a model's definition record and its rows as the host reads them after loading the
// package: the parts every component table of this package shares, and the output rows.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PackageFixture.h"

namespace pellmora::test {

// One output row: name, element type (low 32 bits of the code) and items per element.
struct ExpectedOutputRow {
    const char* name;
    std::uint64_t elementType;
    std::int32_t vectorSize;
};

// The record of `model` with every count -1 (all rows from construction), no action, the given
// threading mask and output rows in order (each with FIFO size 16, subsampling 1, last field 1).
// Returns the record for the component's own checks of its input and property rows, or null.
inline const DODOComponentDefinition* ExpectDefinition(const char* model, std::uint32_t threadingMask,
                                                       const std::vector<ExpectedOutputRow>& outputs) {
    SCOPED_TRACE(model);
    const DODOComponentDefinition* definition = ThePackage().Find(model);
    EXPECT_NE(definition, nullptr);
    if (definition == nullptr) return nullptr;
    EXPECT_EQ(definition->threadingMask, threadingMask);
    EXPECT_EQ(definition->inputCount, -1);
    EXPECT_EQ(definition->outputCount, -1);
    EXPECT_EQ(definition->propertyCount, -1);
    EXPECT_EQ(definition->actionCount, -1);
    EXPECT_EQ(definition->actions[0].name, nullptr);
    EXPECT_EQ(DODO::RowCount(definition->outputs), static_cast<int>(outputs.size()));
    for (std::size_t i = 0; i < outputs.size() && definition->outputs[i].name; ++i) {
        const DODOOutputDefinition& row = definition->outputs[i];
        SCOPED_TRACE(outputs[i].name);
        EXPECT_STREQ(row.name, outputs[i].name) << "output row " << i;
        EXPECT_EQ(DODO::ElementTypeOf(row.typeInfo.typeCode), outputs[i].elementType);
        EXPECT_EQ(row.vectorSize, outputs[i].vectorSize);
        EXPECT_EQ(row.fifoSize, 16);
        EXPECT_EQ(row.subsampling, 1);
        EXPECT_EQ(row.last, 1);
    }
    return definition;
}

// An input row: name, accepted element type, reader kind, last field 1.
inline void ExpectInputRow(const DODOInputDefinition& row, const char* name, std::uint32_t elementType,
                           std::int32_t readerKind) {
    EXPECT_STREQ(row.name, name);
    ASSERT_NE(row.typeFilter, nullptr);
    EXPECT_EQ(row.typeFilter->elementType, elementType);
    EXPECT_EQ(row.readerKind, readerKind);
    EXPECT_EQ(row.last, 1);
}

}  // namespace pellmora::test
