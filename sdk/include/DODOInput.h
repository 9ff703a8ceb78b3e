#pragma once
// A connection point that reads elements of one output. The reading position lives here;
// the elements stay with the output (readers are views, nothing is copied).

#include <cstdint>
#include <string>

#include "DODODefinitions.h"

class DODOModule;
class DODOOutput;
class DODOOutputRing;

class DODOInput {
public:
    DODOInput(DODOModule& owner, const std::string& shortName, const std::string& rowName,
              const DODOTypeFilterBase& filter, std::int32_t readerKind);
    ~DODOInput();
    DODOInput(const DODOInput&) = delete;
    DODOInput& operator=(const DODOInput&) = delete;

    const char* Name() const { return m_fullName.c_str(); }  // "<instance>.<input>"
    const char* ShortName() const { return m_fullName.c_str() + m_shortNameOffset; }
    const std::string& RowName() const { return m_rowName; }
    DODOModule& Owner() const { return m_owner; }
    const DODOTypeFilterBase& Filter() const { return m_filter; }
    std::int32_t ReaderKind() const { return m_readerKind; }
    // Readers of kind FifoReader and NeverSkippingReader hold writers back rather than lose.
    bool IsLossless() const;
    DODOOutput* ConnectedOutput() const { return m_output; }

private:
    friend class DODOOutputRing;
    friend class DODOModule;

    DODOModule& m_owner;
    std::string m_fullName;
    std::size_t m_shortNameOffset;
    std::string m_rowName;
    const DODOTypeFilterBase& m_filter;
    std::int32_t m_readerKind;

    // Reading state, guarded by the connected output's ring lock. The reading thread writes it at
    // every element: on cache lines of its own, away from what the writer looks at above.
    alignas(64) DODOOutput* m_output = nullptr;
    std::int64_t m_cursor = 0;        // lossless kinds: next sequence number to read
    std::int64_t m_lastSequence = -1;  // sequence number of the element last handed out
    int m_heldSlot = -1;              // slot held between StartReading and StopReading
    bool m_holdsBack = false;         // counted by the writer's flow control
};
