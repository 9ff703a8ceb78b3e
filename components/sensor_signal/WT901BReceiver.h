#pragma once
// The receive buffer of a WT901B byte stream: keeps the bytes not yet consumed, finds packet
// boundaries and the group of packets at the head of the buffer. No host calls, no allocation;
// one thread owns an instance (the decoder component's own thread).
//
// One decoding step is Append (the sample's bytes), NextGroup again and again until it returns an
// empty group (resynchronise if needed, then walk the types in WalkOrder, each walk starting where
// the one before ended), then Consume (drop every group the step walked). A step thus decodes
// every complete group the buffer holds, so a healthy stream never leaves more than one partial
// group behind. Consume is a separate call so that a step that fails while publishing leaves its
// packets in the buffer.

#include <array>
#include <cstddef>
#include <cstdint>

#include "WT901BPacket.h"

namespace pellmora::wt901b {

class WT901BReceiver {
public:
    static constexpr std::size_t Capacity = 8192;  // bytes

    // The packets of one walk, from buffer position `offset`: `skippedBytes` of valid packets
    // whose type is outside the walk (consumed without outputs), then `count` packets of the
    // walk, back to back, of the types in `types`.
    struct Group {
        std::uint16_t offset = 0;
        std::uint16_t skippedBytes = 0;
        std::uint8_t count = 0;
        std::array<std::uint8_t, WalkOrder.size()> types{};

        std::size_t ConsumedBytes() const { return skippedBytes + std::size_t{count} * PacketSize; }
        bool Empty() const { return ConsumedBytes() == 0; }
    };

    // Empties the buffer and clears the synchronised flag (the bytes themselves are left).
    void Reset();

    // Begins a step: appends `size` bytes behind the buffered ones. When they do not fit, the
    // oldest buffered bytes are dropped to make room (of a sample larger than the buffer only its
    // newest Capacity bytes are kept) and the receiver resynchronises. Returns the number of
    // bytes dropped.
    std::size_t Append(const std::uint8_t* bytes, std::size_t size);

    // The next walk of this step. The first one resynchronises when not synchronised (drops the
    // bytes before the first valid packet; without one, returns an empty group and keeps every
    // byte) and starts at the head of the buffer; each later one starts where the one before
    // ended. An empty group ends the step's walks.
    Group NextGroup();

    // The i-th walked packet of `group` (11 bytes), valid until Append, Consume or Reset.
    const std::uint8_t* Packet(const Group& group, std::size_t i) const {
        return m_buffer.data() + group.offset + group.skippedBytes + i * PacketSize;
    }

    // Ends the step: drops the bytes of every group it walked. A step that consumed nothing
    // clears the synchronised flag, so that the next step resynchronises past the head.
    void Consume();

    // Header 0x55 at `position`, type byte `type` after it and a holding checksum at position + 10.
    // The caller guarantees position + 11 <= BufferedBytes().
    bool checkPacket(std::size_t position, std::uint8_t type) const { return IsPacket(&m_buffer[position], type); }

    std::size_t BufferedBytes() const { return m_count; }

private:
    void DropFront(std::size_t bytes);
    // Drops the bytes before the first position that starts a packet with a holding checksum.
    bool Resynchronise();
    // Whether a valid packet whose type is outside the walk starts at `position`.
    bool IsForeignPacket(std::size_t position) const;

    bool m_synchronised = false;                // the buffer begins at a packet boundary
    std::array<std::uint8_t, Capacity> m_buffer;  // oldest byte first, always from index 0
    std::uint16_t m_count = 0;                  // valid bytes at the start of m_buffer
    std::uint16_t m_walked = 0;                 // bytes consumed by the walks of this step
};

}  // namespace pellmora::wt901b
