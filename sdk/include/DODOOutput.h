#pragma once
// A connection point that publishes elements. The output owns its FIFO: a ring of elements
// with their buffers, shared without copies with every connected input.

#include <cstdint>
#include <memory>
#include <string>

#include "DODODefinitions.h"

class DODOModule;
class DODOOutputRing;
struct _IplImage;

class DODOOutput {
public:
    DODOOutput(DODOModule& owner, const std::string& shortName, const std::string& rowName, std::uint64_t typeCode,
               std::int32_t vectorSize, std::int32_t fifoSize, std::int32_t subsampling);
    ~DODOOutput();
    DODOOutput(const DODOOutput&) = delete;
    DODOOutput& operator=(const DODOOutput&) = delete;

    const char* Name() const { return m_fullName.c_str(); }  // "<instance>.<output>"
    const char* ShortName() const { return m_fullName.c_str() + m_shortNameOffset; }
    const std::string& RowName() const { return m_rowName; }
    DODOModule& Owner() const { return m_owner; }
    // Element type code; bit 63 is set for a vector output (row vector size other than 1).
    std::uint64_t TypeCode() const { return m_type.typeCode; }
    const DODOTypeInfo& Type() const { return m_type; }
    std::int32_t RowVectorSize() const { return m_vectorSize; }
    std::int32_t FifoSize() const { return m_fifoSize; }
    std::int32_t Subsampling() const { return m_subsampling; }

    // Gives every element of the FIFO a buffer of `items` items of the output's type, also the
    // element currently taken by StartWriting. Allocates only when the capacity changes.
    void AllocOutputBuffer(std::int32_t items, bool flag);
    // Image outputs: gives every element of the FIFO one image of the model's shape, also the
    // element currently taken by StartWriting. Item 0 of each element is a copy of `model` whose
    // imageData and imageDataOrigin point at the element's own imageSize pixel bytes (zeroed when
    // allocated); capacity 1. Allocates only when the size changes.
    void AllocOutputBufferIplImage(const _IplImage& model, bool flag);

    DODOOutputRing& Ring() { return *m_ring; }

private:
    DODOModule& m_owner;
    std::string m_fullName;
    std::size_t m_shortNameOffset;
    std::string m_rowName;
    DODOTypeInfo m_type;
    std::int32_t m_vectorSize;
    std::int32_t m_fifoSize;
    std::int32_t m_subsampling;
    std::unique_ptr<DODOOutputRing> m_ring;
};
