// The flow of a FIFO with one lossless reader, without the ring lock: the writer owns the
// published count and the slot it writes, the reader owns its mark (sequences given back, and
// whether it holds the next one). The writer never runs fifoSize ahead of the given-back count,
// so with fifoSize + 2 slots the slot it writes is never one the reader holds or will be handed.
#include "DODOInput.h"
#include "DODOModule.h"
#include "DODOOutputRing.h"

bool DODOOutputRing::SoleReaderLeavesRoom(std::int64_t published, std::int64_t givenBack) const {
    return published - givenBack < m_fifoSize || !m_soleHoldsBack.load(std::memory_order_acquire);
}

bool DODOOutputRing::SoleReaderLetsWrite() const {
    return SoleReaderLeavesRoom(m_solePublished.load(std::memory_order_acquire),
                                m_soleReaderMark.load(std::memory_order_acquire) >> 1);
}

DODOIOElt* DODOOutputRing::StartWritingForSoleReader(const std::atomic<bool>& stopping,
                                                     std::atomic<bool>& waitingToWrite) {
    // The reader's mark is looked at again only when the last look leaves no room: while the
    // FIFO has room, the writer touches no line the reader writes.
    auto hasRoom = [&] {
        if (m_published - m_soleGivenBackSeen < m_fifoSize) return true;
        m_soleGivenBackSeen = m_soleReaderMark.load(std::memory_order_acquire) >> 1;
        return SoleReaderLeavesRoom(m_published, m_soleGivenBackSeen);
    };
    if (!hasRoom()) m_soleWriterGate.WaitUntil(hasRoom, stopping);
    if (stopping.load(std::memory_order_acquire)) throw DODO::StopException;
    return HandToWriter(m_slots[m_soleWriterSlot.Of(m_published, m_slotCount)], waitingToWrite);
}

bool DODOOutputRing::StopWritingForSoleReader(bool discard) {
    // Only every subsampling-th element reaches the reader; the writer takes the same slot again.
    if (discard || !CompletesSubsampling()) return false;
    m_solePublished.store(++m_published, std::memory_order_release);
    m_soleReaderGate.Open();
    return true;
}

bool DODOOutputRing::GiveBackAsSoleReader(DODOInput& input) {
    if (input.m_heldSlot < 0) return false;
    input.m_heldSlot = -1;
    input.m_cursor = input.m_lastSequence + 1;
    m_soleReaderMark.store(2 * input.m_cursor, std::memory_order_release);
    return true;
}

DODOIOElt* DODOOutputRing::StartReadingAsSoleReader(DODOInput& input, bool wait, const std::atomic<bool>& stopping,
                                                    std::atomic<bool>& waitingForInput) {
    // The writer hears of the element given back once: after the next one is taken, or before a
    // wait.
    bool gaveBack = GiveBackAsSoleReader(input);
    const std::int64_t next = input.m_cursor;
    // The writer's count is looked at again only when the last look shows nothing more: while
    // elements are queued, the reader touches no line the writer writes but the slots.
    auto available = [&] {
        if (next < m_solePublishedSeen) return true;
        m_solePublishedSeen = m_solePublished.load(std::memory_order_acquire);
        return next < m_solePublishedSeen;
    };
    if (!available()) {
        if (gaveBack) {
            m_soleWriterGate.Open();
            gaveBack = false;
        }
        if (!wait) return nullptr;
        m_soleReaderGate.WaitUntil(available, stopping);
        if (!available()) throw DODO::StopException;
    }
    // The waiting mark is cleared before the element counts as taken: idle detection never sees
    // the FIFO drained by a reader that still counts as waiting.
    waitingForInput.store(false, std::memory_order_release);
    const std::size_t index = m_soleReaderSlot.Of(next, m_slotCount);
    input.m_heldSlot = static_cast<int>(index);
    input.m_lastSequence = next;
    m_soleReaderMark.store(2 * next + 1, std::memory_order_release);
    if (gaveBack) m_soleWriterGate.Open();
    return &m_slots[index].element;
}
