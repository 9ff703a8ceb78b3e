#pragma once
// Builders of WT901B byte streams for tests and benchmarks: packets with their checksum and
// packet groups as the sensor sends them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace pellmora::test::wt901b {

using Bytes = std::vector<std::uint8_t>;

// The types of a full group in sending order.
inline const std::initializer_list<std::uint8_t> FullGroup = {0x50, 0x51, 0x53, 0x54, 0x55, 0x56, 0x59};

// An 11-byte packet: header, type, payload, checksum.
inline Bytes Packet(std::uint8_t type, const std::array<std::uint8_t, 8>& payload) {
    Bytes packet(11);
    packet[0] = 0x55;
    packet[1] = type;
    unsigned sum = 0x55u + type;
    for (std::size_t i = 0; i < payload.size(); ++i) {
        packet[2 + i] = payload[i];
        sum += payload[i];
    }
    packet[10] = static_cast<std::uint8_t>(sum);
    return packet;
}

// A packet whose payload is four little-endian words.
inline Bytes PacketOfWords(std::uint8_t type, const std::array<std::uint16_t, 4>& words) {
    std::array<std::uint8_t, 8> payload{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        payload[2 * i] = static_cast<std::uint8_t>(words[i]);
        payload[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    return Packet(type, payload);
}

// One packet of each type, every payload word equal to `seed` (a seed whose bytes are not 0x55
// keeps stray headers out of the payloads).
inline Bytes Group(std::uint16_t seed, std::initializer_list<std::uint8_t> types = FullGroup) {
    Bytes group;
    for (std::uint8_t type : types) {
        const Bytes packet = PacketOfWords(type, {seed, seed, seed, seed});
        group.insert(group.end(), packet.begin(), packet.end());
    }
    return group;
}

// The parts one after the other.
inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

}  // namespace pellmora::test::wt901b
