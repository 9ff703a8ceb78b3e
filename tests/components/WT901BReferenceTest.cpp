// WitMortion_WT901B against an independent decoder of its walk, on streams with junk, cut groups,
// a corrupted byte, silent and foreign types, cut into samples of several sizes, and on a long
// stream fed about one group per sample: the component writes exactly what the reference decodes,
// in the same steps, and the reference loses no packet that the faults did not break.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "WT901BDiagram.h"

namespace {

using namespace pellmora::test::wt901b;

constexpr std::size_t PacketBytes = 11;
constexpr std::uint8_t WalkTypes[] = {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x58, 0x59, 0x5A};

// The decoding step written plainly from the packet format, sharing nothing with the component:
// append the sample; when unsynchronised, drop the bytes before the first 0x55 whose packet's
// checksum holds (without one, keep everything and end the step) and become synchronised; then
// walk again and again, each walk starting where the one before ended, as long as a walk
// consumes bytes. A walk first passes over valid packets of types outside the walk, then takes
// one packet of each walk type in turn where the next packet is of that type. A step that
// consumed nothing leaves the decoder unsynchronised; the consumed bytes are dropped.
class ReferenceDecoder {
public:
    void Step(const Bytes& sample, std::size_t index) {
        buffer.insert(buffer.end(), sample.begin(), sample.end());
        if (!synchronised) {
            std::size_t start = 0;
            while (start + PacketBytes <= buffer.size() && !(buffer[start] == 0x55 && ChecksumHolds(start))) ++start;
            if (start + PacketBytes > buffer.size()) return;
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
            synchronised = true;
        }
        std::size_t position = 0;
        for (std::size_t walkStart = 0;; walkStart = position) {
            while (IsPacket(position) && !InWalk(buffer[position + 1])) position += PacketBytes;
            for (std::uint8_t type : WalkTypes) {
                if (!IsPacket(position) || buffer[position + 1] != type) continue;
                if (OutputsOf.count(type)) decoded.push_back({type, Word(position + 2), index});
                position += PacketBytes;
            }
            if (position == walkStart) break;
        }
        if (position == 0) synchronised = false;
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(position));
        EXPECT_LE(buffer.size(), 8192u) << "sample " << index << " fills the component's receive buffer";
    }

    std::vector<Decoded> decoded;

private:
    static bool InWalk(std::uint8_t type) {
        for (std::uint8_t walked : WalkTypes)
            if (walked == type) return true;
        return false;
    }
    bool ChecksumHolds(std::size_t at) const {
        unsigned sum = 0;
        for (std::size_t i = 0; i < PacketBytes - 1; ++i) sum += buffer[at + i];
        return (sum & 0xFF) == buffer[at + PacketBytes - 1];
    }
    bool IsPacket(std::size_t at) const {
        return at + PacketBytes <= buffer.size() && buffer[at] == 0x55 && ChecksumHolds(at);
    }
    std::uint16_t Word(std::size_t at) const { return static_cast<std::uint16_t>(buffer[at] | buffer[at + 1] << 8); }

    Bytes buffer;
    bool synchronised = false;
};

// A stream built piece by piece, with the packets that carry outputs and that no fault touches
// (type, seed), in stream order. Each group has a seed of its own whose bytes are not 0x55.
class StreamBuilder {
public:
    StreamBuilder& Groups(std::size_t count, std::initializer_list<std::uint8_t> types = FullGroup) {
        for (std::size_t i = 0; i < count; ++i) Append(Group(NextSeed(), types), types, types.size());
        return *this;
    }
    // Random bytes without 0x55, then the given stray bytes (headers without their packets).
    StreamBuilder& Junk(std::size_t count, const Bytes& stray = {}) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto byte = static_cast<std::uint8_t>(random());
            bytes.push_back(byte == 0x55 ? 0x54 : byte);
        }
        bytes.insert(bytes.end(), stray.begin(), stray.end());
        return *this;
    }
    // The first `kept` bytes of a full group: its whole packets among them are intact.
    StreamBuilder& CutGroup(std::size_t kept) {
        const Bytes group = Group(NextSeed());
        bytes.insert(bytes.end(), group.begin(), group.begin() + static_cast<std::ptrdiff_t>(kept));
        Intact(FullGroup, kept / PacketBytes, group);
        return *this;
    }
    // A full group with one payload byte of its packet `broken` flipped.
    StreamBuilder& CorruptedGroup(std::size_t broken) {
        Bytes group = Group(NextSeed());
        group[broken * PacketBytes + 5] ^= 0x10;
        bytes.insert(bytes.end(), group.begin(), group.end());
        std::vector<std::uint8_t> types(FullGroup);
        types.erase(types.begin() + static_cast<std::ptrdiff_t>(broken));
        for (std::uint8_t type : types) intact.emplace_back(type, SeedOf(group));
        return *this;
    }

    // The stream in samples of `size` bytes, then `flush` empty samples.
    std::vector<Bytes> Samples(std::size_t size, std::size_t flush = 3) const {
        std::vector<Bytes> samples;
        for (std::size_t at = 0; at < bytes.size(); at += size)
            samples.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, bytes.size())));
        samples.resize(samples.size() + flush);
        return samples;
    }

    std::vector<std::pair<std::uint8_t, std::uint16_t>> intact;

private:
    std::uint16_t NextSeed() {
        do ++seed;
        while ((seed & 0xFF) == 0x55 || seed >> 8 == 0x55);
        return seed;
    }
    static std::uint16_t SeedOf(const Bytes& group) { return static_cast<std::uint16_t>(group[2] | group[3] << 8); }
    void Append(const Bytes& group, std::initializer_list<std::uint8_t> types, std::size_t whole) {
        bytes.insert(bytes.end(), group.begin(), group.end());
        Intact(types, whole, group);
    }
    void Intact(std::initializer_list<std::uint8_t> types, std::size_t whole, const Bytes& group) {
        for (std::uint8_t type : types) {
            if (whole-- == 0) break;
            if (OutputsOf.count(type)) intact.emplace_back(type, SeedOf(group));
        }
    }

    Bytes bytes;
    std::uint16_t seed = 0x0100;
    std::mt19937 random{107};
};

const std::initializer_list<std::uint8_t> WithSilentTypes = {0x50, 0x51, 0x52, 0x53, 0x54,
                                                             0x55, 0x56, 0x58, 0x59, 0x5A};

// Every fault once, with whole groups between them.
StreamBuilder FaultyStream() {
    StreamBuilder stream;
    stream.Junk(23).Groups(3);
    stream.Junk(40, {0x55, 0x51, 0x00, 0x55, 0x55}).Groups(2);
    stream.CutGroup(40).Groups(2);
    stream.CutGroup(66).Junk(5).Groups(2);
    stream.CorruptedGroup(3).Groups(2);
    stream.Groups(3, WithSilentTypes).Groups(1);
    stream.Groups(1, {0x50, 0x51, 0x57, 0x53, 0x54, 0x55, 0x56, 0x59}).Groups(2);
    stream.Groups(2, {0x51, 0x53, 0x54, 0x55, 0x56, 0x59}).Groups(2);
    stream.CorruptedGroup(0).CutGroup(20).Junk(77).Groups(3);
    return stream;
}

// A long stream of whole groups with a fault every 100 groups, fed one group's length per sample.
StreamBuilder LongStream() {
    StreamBuilder stream;
    for (int block = 0; block < 30; ++block) {
        stream.Groups(100);
        switch (block % 3) {
        case 0: stream.CorruptedGroup(2); break;
        case 1: stream.Junk(30); break;
        default: stream.CutGroup(50); break;
        }
    }
    return stream.Groups(10);
}

struct ReferenceCase {
    const char* what;
    StreamBuilder stream;
    std::size_t sampleSize;  // bytes
};

void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.what << " in samples of " << c.sampleSize; }

class WT901BReference : public WT901BDiagram, public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(WT901BReference, DecodesWhatTheReferenceDecodesInTheSameStepsAndLosesNoIntactPacket) {
    const ReferenceCase& c = GetParam();
    const std::vector<Bytes> samples = c.stream.Samples(c.sampleSize);
    ReferenceDecoder reference;
    for (std::size_t i = 0; i < samples.size(); ++i) reference.Step(samples[i], i);

    std::vector<std::pair<std::uint8_t, std::uint16_t>> referencePackets;
    for (const Decoded& d : reference.decoded) referencePackets.emplace_back(d.type, d.seed);
    ASSERT_EQ(referencePackets, c.stream.intact) << "the reference lost or invented a packet";

    Run(samples);
    ExpectDecoded(reference.decoded);
    EXPECT_EQ(BufferWarnings(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Streams, WT901BReference,
                         ::testing::Values(ReferenceCase{"faulty stream", FaultyStream(), 50},
                                           ReferenceCase{"faulty stream", FaultyStream(), 77},
                                           ReferenceCase{"faulty stream", FaultyStream(), 200},
                                           ReferenceCase{"long stream", LongStream(), 77}));

}  // namespace
