/*
 * Keeps the stream's bytes in a fixed buffer packed from index 0. Append adds bytes and drops the
 * oldest when they do not fit. NextGroup finds a packet boundary when unsynchronised and walks
 * packets forward, advancing m_walked. Consume removes the walked bytes with one memmove. Any drop
 * clears m_synchronised, so the next first walk searches for a header again.
 */
#include "WT901BReceiver.h"

#include <cstring>

namespace pellmora::wt901b {

// m_count and m_walked are 16-bit, so this keeps every stored byte count up to Capacity intact.
static_assert(WT901BReceiver::Capacity <= 0xFFFF, "the buffered byte count is 16-bit");

void WT901BReceiver::Reset() {
    m_synchronised = false;
    m_count = 0;
    m_walked = 0;
}

std::size_t WT901BReceiver::Append(const std::uint8_t* bytes, std::size_t size) {
    std::size_t dropped = 0;
    // Example: 100 buffered, 8200 appended: 108 dropped, all 100 old bytes plus the first 8 new
    // ones.
    if (size >= Capacity) {
        dropped = m_count + (size - Capacity);
        bytes += size - Capacity;
        size = Capacity;
        m_count = 0;
    } else if (m_count + size > Capacity) {
        dropped = m_count + size - Capacity;
        DropFront(dropped);
    }
    if (dropped > 0) m_synchronised = false;  // the head may now lie inside a packet
    std::memcpy(m_buffer.data() + m_count, bytes, size);
    m_count = static_cast<std::uint16_t>(m_count + size);
    return dropped;
}

WT901BReceiver::Group WT901BReceiver::NextGroup() {
    Group group;
    // Only a step's first walk may resynchronise; later walks continue at m_walked.
    if (m_walked == 0 && !m_synchronised && !Resynchronise()) return group;

    group.offset = m_walked;
    std::size_t position = m_walked;
    while (m_count - position >= PacketSize && IsForeignPacket(position)) position += PacketSize;
    group.skippedBytes = static_cast<std::uint16_t>(position - m_walked);

    // A type absent from the stream is passed over, not awaited, so a walk holds any ordered
    // subset of WalkOrder.
    for (std::uint8_t type : WalkOrder) {
        if (m_count - position >= PacketSize && checkPacket(position, type)) {
            group.types[group.count++] = type;
            position += PacketSize;
        }
    }
    m_walked = static_cast<std::uint16_t>(position);
    return group;
}

void WT901BReceiver::Consume() {
    // Clearing the flag makes the next step's first walk call Resynchronise.
    if (m_walked == 0)
        m_synchronised = false;
    else
        DropFront(m_walked);
    m_walked = 0;
}

void WT901BReceiver::DropFront(std::size_t bytes) {
    std::memmove(m_buffer.data(), m_buffer.data() + bytes, m_count - bytes);
    m_count = static_cast<std::uint16_t>(m_count - bytes);
}

bool WT901BReceiver::Resynchronise() {
    const std::uint8_t* const begin = m_buffer.data();
    // The bound keeps the memchr length from underflowing. The search covers only positions with a
    // full packet behind them, and a failing checksum resumes one byte past that header.
    for (std::size_t position = 0; position + PacketSize <= m_count; ++position) {
        const void* header = std::memchr(begin + position, PacketHeader, m_count - PacketSize + 1 - position);
        if (header == nullptr) return false;
        position = static_cast<std::size_t>(static_cast<const std::uint8_t*>(header) - begin);
        if (ChecksumHolds(begin + position)) {
            DropFront(position);
            m_synchronised = true;
            return true;
        }
    }
    return false;
}

bool WT901BReceiver::IsForeignPacket(std::size_t position) const {
    const std::uint8_t* packet = &m_buffer[position];
    return packet[0] == PacketHeader && !InWalk(packet[1]) && ChecksumHolds(packet);
}

}  // namespace pellmora::wt901b
