// WT901B: decodes the serial byte stream of a WT901B inertial sensor (unsigned 8-bit samples on
// "serial_input") into date, time of day, acceleration, temperature, angles, magnetic field,
// port data, air pressure and quaternion, one output each. Every output carries the timestamp of
// the input sample of the step that decoded it. Each step walks the receive buffer from its head
// through the packet types in the sensor's sending order, one packet of each type per walk, and
// walks again for as long as a walk consumes packets, so that it decodes every complete group the
// buffer holds (WT901BReceiver) and never falls behind the stream.
// Faults in the stream are dropped silently, and a valid packet of a type the walk does not know
// is consumed at the start of a walk without outputs; a receive buffer that overflows drops its oldest
// bytes and warns once per run.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "DODOComponent.h"
#include "DODOGuards.h"
#include "DODOModuleRegistry.h"
#include "WT901BPacket.h"
#include "WT901BReceiver.h"

namespace wt901b = pellmora::wt901b;

class WT901B : public DODOComponent {
    DODO_DECLARE_COMPONENT(WT901B)

    ~WT901B() override {}

    void Core() override;
    void Birth() override;
    void Death() override;

private:
    // Writes the outputs of one packet. Each output is opened and filled in turn; all are
    // published together, in reverse order, when the function returns.
    void Publish(std::uint8_t type, const std::uint8_t* packet, std::int64_t timestamp);

    wt901b::WT901BReceiver m_receiver;
    bool m_overflowReported;  // the receive-buffer warning was given in this run
};

DODOInputDefinition WT901B::inputsDefinition[] = {
    {"serial_input", nullptr, &DODO::FilterUnsignedInteger8, DODO::FifoReader, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};
DODOOutputDefinition WT901B::outputsDefinition[19];
DODOPropertyDefinition WT901B::propertiesDefinition[1];
DODOActionDefinition WT901B::actionsDefinition[1];

DODOComponentDefinition WT901B::s_componentDefinition = {
    "WitMortion_WT901B", "1.0", &WT901B::Instantiate, nullptr, nullptr, 0,
    -1, inputsDefinition, -1, outputsDefinition, -1, propertiesDefinition, -1, actionsDefinition,
    128, 1, true};

namespace {
const bool tablesFilled = [] {
    struct Row {
        const char* name;
        std::uint64_t typeCode;
        std::int32_t vectorSize;
    };
    constexpr Row rows[] = {
        {"date", DODO::TypeUnsignedInteger32, 1},
        {"epoch_milliseconds", DODO::TypeUnsignedInteger64, 1},
        {"Acc_X", DODO::TypeFloat64, 1},
        {"Acc_Y", DODO::TypeFloat64, 1},
        {"Acc_Z", DODO::TypeFloat64, 1},
        {"Angle_roll", DODO::TypeFloat64, 1},
        {"Angle_pitch", DODO::TypeFloat64, 1},
        {"Angle_yaw", DODO::TypeFloat64, 1},
        {"Magnetic_X", DODO::TypeFloat64, 1},
        {"Magnetic_Y", DODO::TypeFloat64, 1},
        {"Magnetic_Z", DODO::TypeFloat64, 1},
        {"Data0", DODO::TypeUnsignedInteger16, 1},
        {"Data1", DODO::TypeUnsignedInteger16, 1},
        {"Data2", DODO::TypeUnsignedInteger16, 1},
        {"Data3", DODO::TypeUnsignedInteger16, 1},
        {"air_pressure", DODO::TypeUnsignedInteger32, 1},
        {"temperature", DODO::TypeFloat64, 1},
        {"Quaternion", DODO::TypeFloat64, 4},
    };
    static_assert(std::size(rows) + 1 == std::size(WT901B::outputsDefinition));
    for (std::size_t i = 0; i < std::size(rows); ++i)
        DODO::FillOutputRow(WT901B::outputsDefinition[i], rows[i].name, rows[i].typeCode, rows[i].vectorSize);
    return true;
}();

// Item 0 of a scalar output: the value, vector size 1, the step's timestamp.
template <class T>
void Fill(DODO::OutputGuard<T>& output, T value, std::int64_t timestamp) {
    *output.Item(0) = value;
    output->VectorSize() = 1;
    output->Timestamp() = timestamp;
}
}  // namespace

DODO_REGISTER_COMPONENT(WT901B, "WitMortion_WT901B", "1.0")

void WT901B::Birth() {
    m_receiver.Reset();
    m_overflowReported = false;
}

void WT901B::Core() {
    DODO::InputGuard<unsigned char> input(this, Input("serial_input"));
    const std::int32_t size = input->VectorSize();
    if (size > 0) {
        const std::size_t dropped = m_receiver.Append(input.Item(0), static_cast<std::size_t>(size));
        if (dropped > 0 && !m_overflowReported) {
            m_overflowReported = true;
            Report("receive buffer of " + std::to_string(wt901b::WT901BReceiver::Capacity) +
                       " bytes full: dropped the oldest " + std::to_string(dropped) + " bytes (reported once per run)",
                   DODO::ReportWarningLevel);
        }
    }

    const std::int64_t timestamp = input->Timestamp();
    for (auto group = m_receiver.NextGroup(); !group.Empty(); group = m_receiver.NextGroup())
        for (std::size_t i = 0; i < group.count; ++i) Publish(group.types[i], m_receiver.Packet(group, i), timestamp);
    m_receiver.Consume();
}

void WT901B::Publish(std::uint8_t type, const std::uint8_t* packet, std::int64_t timestamp) {
    switch (type) {
    case wt901b::TimeType: {
        const wt901b::TimeOfDay time = wt901b::DecodeTime(packet);
        DODO::OutputGuard<unsigned int> date(this, Output("date"), false);
        Fill(date, static_cast<unsigned int>(time.date), timestamp);
        DODO::OutputGuard<unsigned long> milliseconds(this, Output("epoch_milliseconds"), false);
        Fill(milliseconds, static_cast<unsigned long>(time.epochMilliseconds), timestamp);
        return;
    }
    case wt901b::AccelerationType: {
        const wt901b::Acceleration acceleration = wt901b::DecodeAcceleration(packet);
        DODO::OutputGuard<double> x(this, Output("Acc_X"), false);
        Fill(x, acceleration.x, timestamp);
        DODO::OutputGuard<double> y(this, Output("Acc_Y"), false);
        Fill(y, acceleration.y, timestamp);
        DODO::OutputGuard<double> z(this, Output("Acc_Z"), false);
        Fill(z, acceleration.z, timestamp);
        DODO::OutputGuard<double> temperature(this, Output("temperature"), false);
        Fill(temperature, acceleration.temperature, timestamp);
        return;
    }
    case wt901b::AngleType: {
        const wt901b::Angles angles = wt901b::DecodeAngles(packet);
        DODO::OutputGuard<double> roll(this, Output("Angle_roll"), false);
        Fill(roll, angles.roll, timestamp);
        DODO::OutputGuard<double> pitch(this, Output("Angle_pitch"), false);
        Fill(pitch, angles.pitch, timestamp);
        DODO::OutputGuard<double> yaw(this, Output("Angle_yaw"), false);
        Fill(yaw, angles.yaw, timestamp);
        return;
    }
    case wt901b::MagneticFieldType: {
        const wt901b::MagneticField field = wt901b::DecodeMagneticField(packet);
        DODO::OutputGuard<double> x(this, Output("Magnetic_X"), false);
        Fill(x, field.x, timestamp);
        DODO::OutputGuard<double> y(this, Output("Magnetic_Y"), false);
        Fill(y, field.y, timestamp);
        DODO::OutputGuard<double> z(this, Output("Magnetic_Z"), false);
        Fill(z, field.z, timestamp);
        return;
    }
    case wt901b::PortDataType: {
        const std::array<std::uint16_t, 4> words = wt901b::DecodePortData(packet);
        DODO::OutputGuard<unsigned short> data0(this, Output("Data0"), false);
        Fill(data0, static_cast<unsigned short>(words[0]), timestamp);
        DODO::OutputGuard<unsigned short> data1(this, Output("Data1"), false);
        Fill(data1, static_cast<unsigned short>(words[1]), timestamp);
        DODO::OutputGuard<unsigned short> data2(this, Output("Data2"), false);
        Fill(data2, static_cast<unsigned short>(words[2]), timestamp);
        DODO::OutputGuard<unsigned short> data3(this, Output("Data3"), false);
        Fill(data3, static_cast<unsigned short>(words[3]), timestamp);
        return;
    }
    case wt901b::AirPressureType: {
        DODO::OutputGuard<unsigned int> pressure(this, Output("air_pressure"), false);
        Fill(pressure, static_cast<unsigned int>(wt901b::DecodeAirPressure(packet)), timestamp);
        return;
    }
    case wt901b::QuaternionType: {
        const std::array<double, 4> q = wt901b::DecodeQuaternion(packet);
        DODO::OutputGuard<double> quaternion(this, Output("Quaternion"), false);
        for (std::size_t i = 0; i < q.size(); ++i) *quaternion.Item(static_cast<std::int64_t>(i)) = q[i];
        quaternion->VectorSize() = static_cast<std::int32_t>(q.size());
        quaternion->Timestamp() = timestamp;
        return;
    }
    default:  // 0x52, 0x58, 0x5A: consumed without outputs
        return;
    }
}

void WT901B::Death() {}
