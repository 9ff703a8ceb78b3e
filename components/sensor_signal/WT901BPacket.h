#pragma once
// WT901B inertial-sensor packets: layout, packet test and the decoding of each packet type into
// physical values. Pure functions over bytes: no state, callable from any thread.
//
// A packet is 11 bytes: header 0x55, type byte, eight payload bytes, checksum (the low 8 bits of
// the sum of bytes 0 to 9). Payload words are little-endian; signed words are two's complement.
// Floating values are computed in double precision, left to right as written below.

#include <array>
#include <cstddef>
#include <cstdint>

namespace pellmora::wt901b {

constexpr std::size_t PacketSize = 11;  // bytes
constexpr std::uint8_t PacketHeader = 0x55;

// Types that carry outputs.
constexpr std::uint8_t TimeType = 0x50;
constexpr std::uint8_t AccelerationType = 0x51;
constexpr std::uint8_t AngleType = 0x53;
constexpr std::uint8_t MagneticFieldType = 0x54;
constexpr std::uint8_t PortDataType = 0x55;
constexpr std::uint8_t AirPressureType = 0x56;
constexpr std::uint8_t QuaternionType = 0x59;

// The types of one packet group, in the order the sensor sends them and the receiver walks them.
// 0x52, 0x58 and 0x5A are consumed without outputs; 0x57 is not part of the walk.
constexpr std::array<std::uint8_t, 10> WalkOrder = {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x58, 0x59, 0x5A};

constexpr bool InWalk(std::uint8_t type) {
    for (std::uint8_t walked : WalkOrder)
        if (walked == type) return true;
    return false;
}

// Whether byte 10 of the packet at `packet` is the low 8 bits of the sum of bytes 0 to 9.
inline bool ChecksumHolds(const std::uint8_t* packet) {
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < PacketSize; ++i) sum += packet[i];
    return static_cast<std::uint8_t>(sum) == packet[PacketSize - 1];
}

// Header 0x55, type byte `type` and a holding checksum.
inline bool IsPacket(const std::uint8_t* packet, std::uint8_t type) {
    return packet[0] == PacketHeader && packet[1] == type && ChecksumHolds(packet);
}

// Payload word at packet offset `offset`.
inline std::uint16_t UnsignedWord(const std::uint8_t* packet, std::size_t offset) {
    return static_cast<std::uint16_t>(packet[offset] | (packet[offset + 1] << 8));
}
inline std::int16_t SignedWord(const std::uint8_t* packet, std::size_t offset) {
    return static_cast<std::int16_t>(UnsignedWord(packet, offset));
}

// 0x50: the sensor's calendar date and time of day.
struct TimeOfDay {
    std::uint32_t date;               // (2000 + YY) * 10000 + MM * 100 + DD
    std::uint64_t epochMilliseconds;  // milliseconds since midnight: (hh*3600 + mm*60 + ss)*1000 + ms
};

// Computed in 32-bit arithmetic; bytes of 255 and a millisecond word of 65535 stay below 2^32.
inline TimeOfDay DecodeTime(const std::uint8_t* packet) {
    const std::uint32_t date = (2000u + packet[2]) * 10000u + packet[3] * 100u + packet[4];
    const std::uint32_t milliseconds =
        (packet[5] * 3600u + packet[6] * 60u + packet[7]) * 1000u + UnsignedWord(packet, 8);
    return {date, milliseconds};
}

// 0x51: acceleration in m/s² (±16 g range, g = 9.8 m/s²) and temperature in °C.
struct Acceleration {
    double x, y, z;
    double temperature;
};

inline double AccelerationFromRaw(std::int16_t raw) { return raw / 32768.0 * 16.0 * 9.8; }

inline Acceleration DecodeAcceleration(const std::uint8_t* packet) {
    return {AccelerationFromRaw(SignedWord(packet, 2)), AccelerationFromRaw(SignedWord(packet, 4)),
            AccelerationFromRaw(SignedWord(packet, 6)), SignedWord(packet, 8) / 100.0};
}

// 0x53: attitude angles in degrees, in [0, 360): the words are read unsigned.
struct Angles {
    double roll, pitch, yaw;
};

inline double AngleFromRaw(std::uint16_t raw) { return raw / 32768.0 * 180.0; }

inline Angles DecodeAngles(const std::uint8_t* packet) {
    return {AngleFromRaw(UnsignedWord(packet, 2)), AngleFromRaw(UnsignedWord(packet, 4)),
            AngleFromRaw(UnsignedWord(packet, 6))};
}

// 0x54: magnetic field, raw count / 150.
struct MagneticField {
    double x, y, z;
};

inline MagneticField DecodeMagneticField(const std::uint8_t* packet) {
    return {SignedWord(packet, 2) / 150.0, SignedWord(packet, 4) / 150.0, SignedWord(packet, 6) / 150.0};
}

// 0x55: the four port-data words, unchanged.
inline std::array<std::uint16_t, 4> DecodePortData(const std::uint8_t* packet) {
    return {UnsignedWord(packet, 2), UnsignedWord(packet, 4), UnsignedWord(packet, 6), UnsignedWord(packet, 8)};
}

// 0x56: the air-pressure word (bytes 2 to 5), unchanged.
inline std::uint32_t DecodeAirPressure(const std::uint8_t* packet) {
    return std::uint32_t{UnsignedWord(packet, 2)} | (std::uint32_t{UnsignedWord(packet, 4)} << 16);
}

// 0x59: attitude quaternion q0..q3, each raw / 32768.
inline std::array<double, 4> DecodeQuaternion(const std::uint8_t* packet) {
    return {SignedWord(packet, 2) / 32768.0, SignedWord(packet, 4) / 32768.0, SignedWord(packet, 6) / 32768.0,
            SignedWord(packet, 8) / 32768.0};
}

}  // namespace pellmora::wt901b
