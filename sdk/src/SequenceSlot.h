#pragma once
// The slot of a sequence in a ring of slots (sequence % slots), from the last one looked up:
// where sequences come one after another, as on a FIFO's lock-free path, a 64-bit division would
// cost tens of cycles on both sides of every hand-off. Any other sequence is divided as usual.

#include <cstddef>
#include <cstdint>

class SequenceSlot {
public:
    std::size_t Of(std::int64_t sequence, std::size_t slotCount) {
        if (sequence == m_sequence + 1)
            m_slot = m_slot + 1 == slotCount ? 0 : m_slot + 1;
        else if (sequence != m_sequence)
            m_slot = static_cast<std::size_t>(sequence % static_cast<std::int64_t>(slotCount));
        m_sequence = sequence;
        return m_slot;
    }

private:
    // The last lookup; a new ring starts as if sequence 0 had been looked up.
    std::int64_t m_sequence = 0;
    std::size_t m_slot = 0;
};
