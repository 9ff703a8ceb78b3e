// Construction of inputs, outputs and properties: full names "<instance>.<name>".
#include "DODOInput.h"
#include "DODOModule.h"
#include "DODOOutput.h"
#include "DODOOutputRing.h"
#include "DODOProperty.h"

namespace {
// Builds the full name, e.g. instance "cam" and short name "out" give "cam.out".
std::string FullName(const DODOModule& owner, const std::string& shortName) {
    return std::string(owner.Name()) + "." + shortName;
}
}  // namespace

DODOInput::DODOInput(DODOModule& owner, const std::string& shortName, const std::string& rowName,
                     const DODOTypeFilterBase& filter, std::int32_t readerKind)
    : m_owner(owner),
      m_fullName(FullName(owner, shortName)),
      m_shortNameOffset(m_fullName.size() - shortName.size()),
      m_rowName(rowName),
      m_filter(filter),
      m_readerKind(readerKind) {}

DODOInput::~DODOInput() {
    // Detaching on destruction leaves the ring no pointer to this input.
    if (m_output) m_output->Ring().Detach(*this);
}

bool DODOInput::IsLossless() const {
    // Only these two kinds hold the writer back; the ring gives lossy readers a spare slot
    // instead.
    return m_readerKind == DODO::FifoReader || m_readerKind == DODO::NeverSkippingReader;
}

DODOOutput::DODOOutput(DODOModule& owner, const std::string& shortName, const std::string& rowName,
                       std::uint64_t typeCode, std::int32_t vectorSize, std::int32_t fifoSize, std::int32_t subsampling)
    : m_owner(owner),
      m_fullName(FullName(owner, shortName)),
      m_shortNameOffset(m_fullName.size() - shortName.size()),
      m_rowName(rowName),
      m_type{vectorSize != 1 ? (typeCode | DODO::VectorTypeFlag) : typeCode, nullptr, nullptr},
      m_vectorSize(vectorSize),
      m_fifoSize(fifoSize),
      m_subsampling(subsampling),
      m_ring(std::make_unique<DODOOutputRing>(m_type, fifoSize, subsampling)) {}

DODOOutput::~DODOOutput() = default;

void DODOOutput::AllocOutputBuffer(std::int32_t items, bool) {
    // Each element gets room for the given number of items, sized by the type code; the second
    // argument is ignored.
    m_ring->AllocateBuffers(items, DODO::ItemSize(m_type.typeCode));
}

DODOProperty::DODOProperty(DODOModule& owner, const std::string& shortName, const std::string& rowName,
                           const DODOPropertyValue& value, DODOPropertyFlags flags)
    : m_owner(owner),
      m_fullName(FullName(owner, shortName)),
      m_shortNameOffset(m_fullName.size() - shortName.size()),
      m_rowName(rowName),
      m_value(value),
      m_flags(flags) {}
