#pragma once
// A time-stamped sample buffer of an output's FIFO. Components see elements only between
// StartReading/StopReading or StartWriting/StopWriting; the output owns them.

#include <cstdint>

#include "DODODefinitions.h"

class DODOOutputRing;

class DODOIOElt {
public:
    DODOIOElt() = default;
    DODOIOElt(const DODOIOElt&) = delete;
    DODOIOElt& operator=(const DODOIOElt&) = delete;

    std::int64_t& Timestamp() { return m_timestamp; }      // microseconds
    std::int64_t& TimeOfIssue() { return m_timeOfIssue; }  // engine time of publication, microseconds
    std::int32_t& VectorSize() { return m_vectorSize; }    // valid items
    std::int32_t BufferSize() const { return m_bufferSize; }  // capacity in items
    const DODOTypeInfo& Type() const { return m_type; }
    std::int64_t& Frequency() { return m_frequency; }
    std::int32_t& Quality() { return m_quality; }
    std::int32_t& Misc1() { return m_misc[0]; }
    std::int32_t& Misc2() { return m_misc[1]; }
    std::int32_t& Misc3() { return m_misc[2]; }
    void* Data() { return m_data; }
    DODOOutputRing* Ring() const { return m_ring; }

    std::int64_t Timestamp() const { return m_timestamp; }
    std::int32_t VectorSize() const { return m_vectorSize; }
    const void* Data() const { return m_data; }

    // Typed item access; the index is checked against the capacity and the type against the
    // element type (report and throw -5 on failure, as DODO::GetIOElementPointer does).
    double& Float64(int index);
    std::int32_t& Integer32(int index);

private:
    friend class DODOOutputRing;

    // What a reader looks at first leads (data, sizes, type): in a FIFO slot it shares one cache
    // line with a small element's items.
    void* m_data = nullptr;
    std::int32_t m_vectorSize = 0;
    std::int32_t m_bufferSize = 0;
    DODOTypeInfo m_type{0, nullptr, nullptr};
    std::int64_t m_timestamp = 0;
    std::int64_t m_timeOfIssue = 0;
    std::int64_t m_frequency = 0;
    std::int32_t m_quality = 0;
    std::int32_t m_misc[3] = {0, 0, 0};
    DODOOutputRing* m_ring = nullptr;  // the FIFO that owns the element
    std::size_t m_slot = 0;            // its slot in that FIFO
};
