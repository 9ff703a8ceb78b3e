// libFuzzer target of the WT901B receiver: the input is cut into samples (a length byte, then the
// bytes; lengths from 128 on count in units of 128 bytes, so samples larger than the receive
// buffer occur), and every decoding step is checked: the buffer stays within its capacity, the
// walks follow one another, every walked packet passes the packet test, each walk keeps its type
// order and the step drops exactly the walked bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "WT901BPacket.h"
#include "WT901BReceiver.h"

namespace wt = pellmora::wt901b;

namespace {
void Require(bool condition) {
    if (!condition) std::abort();
}

std::size_t WalkIndex(std::uint8_t type) {
    std::size_t index = 0;
    while (wt::WalkOrder[index] != type) ++index;
    return index;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static wt::WT901BReceiver receiver;
    receiver.Reset();
    while (size > 0) {
        const std::size_t code = data[0];
        std::size_t sample = code < 128 ? code : (code - 127) * 128;
        ++data;
        --size;
        if (sample > size) sample = size;
        receiver.Append(data, sample);
        data += sample;
        size -= sample;

        std::size_t walked = 0;
        for (auto group = receiver.NextGroup(); !group.Empty(); group = receiver.NextGroup()) {
            Require(group.offset == walked);
            walked += group.ConsumedBytes();
            Require(walked <= receiver.BufferedBytes());
            for (std::size_t i = 0; i < group.count; ++i) {
                const std::size_t position = group.offset + group.skippedBytes + i * wt::PacketSize;
                Require(receiver.checkPacket(position, group.types[i]));
                const std::uint8_t* packet = receiver.Packet(group, i);
                Require(i == 0 || WalkIndex(group.types[i - 1]) < WalkIndex(group.types[i]));
                volatile double sink = wt::DecodeAcceleration(packet).x + wt::DecodeQuaternion(packet)[3] +
                                       static_cast<double>(wt::DecodeTime(packet).epochMilliseconds);
                (void)sink;
            }
        }
        Require(receiver.BufferedBytes() <= wt::WT901BReceiver::Capacity);
        const std::size_t before = receiver.BufferedBytes();
        receiver.Consume();
        Require(receiver.BufferedBytes() == before - walked);
    }
    return 0;
}
