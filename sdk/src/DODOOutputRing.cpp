/*
 * Recycles a fixed array of slots between one writer and its attached readers. The writer takes a
 * free slot with StartWriting and hands it back with StopWriting, which, subject to subsampling,
 * gives it the next sequence and records it in a window of the last fifoSize sequences. Readers
 * take the sequence their kind asks for with StartReading, pinning the slot through its holder
 * count until their next read or StopReading. Lossless readers hold the writer back through their
 * cursors; when exactly one lossless reader is attached, separate sole-reader paths serve each
 * call. Prepare must run after readers attach, and buffer layouts are versioned so stale slots get
 * re-laid out when handed to the writer.
 */
#include "DODOOutputRing.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "DODOInput.h"
#include "DODOModule.h"

namespace {
// Returned by SlowestNeed when no reader holds the writer back.
constexpr std::int64_t NoNeed = std::numeric_limits<std::int64_t>::max();

[[noreturn]] void ThrowStop() { throw DODO::StopException; }
}  // namespace

// FIFO size and subsampling below 1 are raised to 1; Prepare(0) builds slots without buffers.
DODOOutputRing::DODOOutputRing(const DODOTypeInfo& type, std::int32_t fifoSize, std::int32_t subsampling)
    : m_type(type), m_fifoSize(std::max(fifoSize, 1)), m_subsampling(std::max(subsampling, 1)) {
    Prepare(0);
}

DODOOutputRing::~DODOOutputRing() { DetachAll(); }

// Attaching does not resize the slots or change the sole-reader choice; that waits for the next
// Prepare.
void DODOOutputRing::Attach(DODOInput& input, DODOOutput& output) {
    std::lock_guard<AdaptiveMutex> lock(m_lock);
    input.m_output = &output;
    m_readers.push_back(&input);
}

// Clears the input's link and hold so it no longer limits the writer.
void DODOOutputRing::Detach(DODOInput& input) {
    std::lock_guard<AdaptiveMutex> lock(m_lock);
    m_readers.erase(std::remove(m_readers.begin(), m_readers.end(), &input), m_readers.end());
    input.m_output = nullptr;
    input.m_heldSlot = -1;
    input.m_holdsBack = false;
}

void DODOOutputRing::DetachAll() {
    std::lock_guard<AdaptiveMutex> lock(m_lock);
    for (DODOInput* input : m_readers) {
        input->m_output = nullptr;
        input->m_heldSlot = -1;
        input->m_holdsBack = false;
    }
    m_readers.clear();
}

// Rebuilds every slot and resets every cursor and count, so any element in flight is forgotten.
void DODOOutputRing::Prepare(std::int32_t itemsPerElement) {
    std::lock_guard<AdaptiveMutex> lock(m_lock);
    // One slot per window position, one per reader that may hold an element outside the
    // window, one for the writer, one for the newest element kept for late samplers.
    std::size_t spare = 0;
    for (DODOInput* input : m_readers) spare += input->IsLossless() ? 0 : 1;
    // E.g. FIFO size 16 with one sampling and one FIFO reader gives 16 + 1 + 2 = 19 slots.
    m_slotCount = static_cast<std::size_t>(m_fifoSize) + spare + 2;
    m_slots.reset(new Slot[m_slotCount]);
    for (std::size_t i = 0; i < m_slotCount; ++i) {
        ResetSlot(m_slots[i]);
        m_slots[i].element.m_slot = i;
    }
    m_window.assign(static_cast<std::size_t>(m_fifoSize), -1);
    m_published = 0;
    m_writtenSincePublished = 0;
    // Sole-reader mode needs exactly one reader, and that reader lossless.
    m_soleReader = m_readers.size() == 1 && m_readers[0]->IsLossless() ? m_readers[0] : nullptr;
    m_solePublished.store(0, std::memory_order_relaxed);
    m_soleReaderMark.store(0, std::memory_order_relaxed);
    m_soleHoldsBack.store(m_soleReader != nullptr, std::memory_order_relaxed);
    m_soleGivenBackSeen = 0;
    m_solePublishedSeen = 0;
    m_soleWriterSlot = {};
    m_soleReaderSlot = {};
    for (DODOInput* input : m_readers) {
        input->m_cursor = 0;
        input->m_lastSequence = -1;
        input->m_heldSlot = -1;
        // Only lossless readers hold the writer back.
        input->m_holdsBack = input->IsLossless();
    }
    // A negative item count is treated as 0, and a zero capacity leaves the slots without buffers.
    const std::int32_t capacity = std::max(itemsPerElement, 0);
    m_layoutBytes = static_cast<std::size_t>(capacity) * DODO::ItemSize(m_type.typeCode);
    m_layoutCapacity = capacity;
    m_layoutFill = nullptr;
    // Bumping the version marks every earlier layout stale for HandToWriter.
    ++m_layoutVersion;
    for (std::size_t i = 0; i < m_slotCount; ++i) {
        if (capacity > 0) ApplyLayout(m_slots[i]);
        m_slots[i].layoutVersion = m_layoutVersion;
    }
}

// Sequence -1 marks a slot that holds no published element.
void DODOOutputRing::ResetSlot(Slot& slot) {
    slot.element.m_ring = this;
    slot.element.m_type = m_type;
    slot.element.m_data = slot.storage.Data();
    slot.holders = 0;
    slot.writing = false;
    slot.sequence = -1;
}

// Frees every buffer; elements then report no data and capacity 0 until the next allocation.
void DODOOutputRing::Release() {
    std::lock_guard<AdaptiveMutex> lock(m_lock);
    m_layoutFill = nullptr;
    for (std::size_t i = 0; i < m_slotCount; ++i) {
        Slot& slot = m_slots[i];
        slot.storage = {};
        slot.inlineLayoutBytes = 0;
        slot.element.m_data = nullptr;
        slot.element.m_bufferSize = 0;
    }
}

// Bytes are items × item size, with no fill callback; a negative item count allocates nothing.
void DODOOutputRing::AllocateBuffers(std::int32_t items, std::size_t itemBytes) {
    const std::int32_t capacity = std::max(items, 0);
    AllocateRaw(static_cast<std::size_t>(capacity) * itemBytes, capacity, nullptr);
}

// Records the new layout for every slot but re-lays out only the slots no reader can still use.
void DODOOutputRing::AllocateRaw(std::size_t bytes, std::int32_t capacity, Layout fill) {
    std::lock_guard<AdaptiveMutex> lock(m_lock);
    m_layoutBytes = bytes;
    m_layoutCapacity = capacity;
    m_layoutFill = std::move(fill);
    ++m_layoutVersion;
    // A published element keeps its buffer while a reader holds it or may still be handed it;
    // StartWriting lays such a slot out when it takes it again.
    if (m_soleReader) {
        // The writer calls this: the sequences from the one it writes up to a whole turn after
        // those given back are in slots the sole reader neither holds nor can be handed.
        const auto slots = static_cast<std::int64_t>(m_slotCount);
        const std::int64_t givenBack = m_soleReaderMark.load(std::memory_order_acquire) >> 1;
        // E.g. 19 slots, 10 published and 8 given back: sequences 10 to 26 fall in 17 slots, all
        // but those holding sequences 8 and 9.
        for (std::int64_t sequence = m_published; sequence < givenBack + slots; ++sequence)
            ApplyLayout(m_slots[static_cast<std::size_t>(sequence % slots)]);
        return;
    }
    // Without a sole reader, only slots that are neither held nor published are laid out now.
    for (std::size_t i = 0; i < m_slotCount; ++i)
        if (m_slots[i].holders == 0 && m_slots[i].sequence < 0) ApplyLayout(m_slots[i]);
}

// The fill callback, if any, runs at every application, e.g. writing an image header at the start
// of the buffer.
void DODOOutputRing::ApplyLayout(Slot& slot) {
    unsigned char* data;
    // Small layouts use the slot's inline bytes, which are zeroed only when the layout size
    // changes; a zero-byte layout goes to the heap branch.
    if (m_layoutBytes > 0 && m_layoutBytes <= Slot::InlineBytes) {
        slot.storage = {};
        if (slot.inlineLayoutBytes != m_layoutBytes) {
            std::memset(slot.inlineStorage, 0, Slot::InlineBytes);
            slot.inlineLayoutBytes = m_layoutBytes;
        }
        data = slot.inlineStorage;
    } else {
        // Fresh zero pages, untouched: a FIFO of large elements costs nothing until they are written.
        slot.inlineLayoutBytes = 0;
        // Heap storage is reallocated only when its size differs, so an equal-size layout keeps
        // the old contents.
        if (slot.storage.Size() != m_layoutBytes) slot.storage = dozeru::platform::ZeroedMemory(m_layoutBytes);
        data = slot.storage.Data();
    }
    slot.element.m_data = data;
    slot.element.m_bufferSize = m_layoutCapacity;
    if (m_layoutFill) m_layoutFill(data);
    slot.layoutVersion = m_layoutVersion;
}

DODOOutputRing::Slot& DODOOutputRing::SlotOf(DODOIOElt* element) { return m_slots[element->m_slot]; }

// Returns the smallest cursor among readers that hold back; lossy readers do not count.
std::int64_t DODOOutputRing::SlowestNeed() const {
    std::int64_t slowest = NoNeed;
    for (const DODOInput* input : m_readers)
        if (input->m_holdsBack) slowest = std::min(slowest, input->m_cursor);
    return slowest;
}

// Returns the first slot that is not being written or held and is either unpublished, older than
// every needed sequence, or not the newest, which stays for late samplers; -1 when there is none.
int DODOOutputRing::FreeSlot(std::int64_t slowestNeed) const {
    const std::int64_t newest = m_published - 1;
    for (std::size_t i = 0; i < m_slotCount; ++i) {
        const Slot& slot = m_slots[i];
        const bool needed = slot.sequence >= 0 && (slot.sequence >= slowestNeed || slot.sequence == newest);
        if (!slot.writing && slot.holders == 0 && !needed) return static_cast<int>(i);
    }
    return -1;
}

// Blocks until a slot may be written or the engine stops, which throws StopException.
DODOIOElt* DODOOutputRing::StartWriting(const std::atomic<bool>& stopping, std::atomic<bool>& waitingToWrite) {
    if (m_soleReader) return StartWritingForSoleReader(stopping, waitingToWrite);
    std::unique_lock<AdaptiveMutex> lock(m_lock);
    int index = -1;
    for (;;) {
        if (stopping.load(std::memory_order_acquire)) ThrowStop();
        const std::int64_t slowest = SlowestNeed();
        // The window holds the last fifoSize sequences: never run further ahead of a reader.
        if (slowest == NoNeed || m_published - slowest < m_fifoSize) {
            index = FreeSlot(slowest);
            if (index >= 0) break;
        }
        // The count is read under the lock before unlocking, so a notify between unlock and wait
        // still changes it.
        const std::uint32_t seen = m_writable.Count();
        lock.unlock();
        m_writable.WaitForChange(seen, stopping);
        lock.lock();
    }
    return HandToWriter(m_slots[static_cast<std::size_t>(index)], waitingToWrite);
}

DODOIOElt* DODOOutputRing::HandToWriter(Slot& slot, std::atomic<bool>& waitingToWrite) {
    // A slot whose layout is stale, kept because a reader still had it, is laid out now.
    if (slot.layoutVersion != m_layoutVersion) ApplyLayout(slot);
    slot.writing = true;
    // Clearing the sequence takes the slot out of the published set, including its role as newest.
    slot.sequence = -1;
    waitingToWrite.store(false, std::memory_order_release);
    DODOIOElt& element = slot.element;
    // The vector size starts at full capacity; the writer may shrink it.
    element.m_vectorSize = element.m_bufferSize;
    element.m_timestamp = 0;
    element.m_timeOfIssue = 0;
    element.m_frequency = 0;
    element.m_quality = 0;
    element.m_misc[0] = element.m_misc[1] = element.m_misc[2] = 0;
    return &element;
}

// Returns true only when the element was published.
bool DODOOutputRing::StopWriting(DODOIOElt* element, bool discard) {
    if (m_soleReader) return StopWritingForSoleReader(discard);
    {
        std::lock_guard<AdaptiveMutex> lock(m_lock);
        Slot& slot = SlotOf(element);
        slot.writing = false;
        // A discarded element keeps sequence -1 and does not count toward subsampling.
        if (discard) return false;
        // Only every subsampling-th element reaches the readers; the others hold nobody back.
        if (!CompletesSubsampling()) return false;
        slot.sequence = m_published;
        // The window entry for sequence s is s mod FIFO size, e.g. sequence 17 with FIFO 16 goes
        // to entry 1, replacing sequence 1.
        m_window[static_cast<std::size_t>(m_published % m_fifoSize)] = static_cast<int>(&slot - m_slots.get());
        ++m_published;
    }
    // Outside the lock, so that a woken reader does not block on it at once.
    m_readable.Notify();
    return true;
}

// With subsampling 3, writes 1 and 2 return false and the third publishes and restarts the count.
bool DODOOutputRing::CompletesSubsampling() {
    if (++m_writtenSincePublished < m_subsampling) return false;
    m_writtenSincePublished = 0;
    return true;
}

// Returns whether a slot was given back, so callers notify the writer only when needed.
bool DODOOutputRing::ReleaseHeld(DODOInput& input) {
    if (input.m_heldSlot < 0) return false;
    --m_slots[static_cast<std::size_t>(input.m_heldSlot)].holders;
    input.m_heldSlot = -1;
    // A lossless reader's cursor passes an element only once it is given back.
    if (input.IsLossless()) input.m_cursor = input.m_lastSequence + 1;
    return true;
}

DODOIOElt* DODOOutputRing::StartReading(DODOInput& input, bool wait, const std::atomic<bool>& stopping,
                                        std::atomic<bool>& waitingForInput) {
    if (m_soleReader) return StartReadingAsSoleReader(input, wait, stopping, waitingForInput);
    std::unique_lock<AdaptiveMutex> lock(m_lock);
    // Each read first gives back the element this reader held before.
    bool released = ReleaseHeld(input);
    // The writer hears of the slot given back once the lock is let go, before any wait.
    auto unlockAndNotify = [&] {
        lock.unlock();
        if (released) m_writable.Notify();
        released = false;
    };

    // Taken once per call, so a next-element reader waits for a publication after the call began.
    const std::int64_t callTimeNewest = m_published - 1;
    auto available = [&] { return Available(input, callTimeNewest); };
    std::int64_t sequence = available();
    while (sequence < 0) {
        if (!wait) {
            unlockAndNotify();
            return nullptr;
        }
        if (stopping.load(std::memory_order_acquire)) {
            unlockAndNotify();
            ThrowStop();
        }
        const std::uint32_t seen = m_readable.Count();
        unlockAndNotify();
        // Waits outside the lock; the loop re-checks availability and the stop flag after each
        // wake.
        m_readable.WaitForChange(seen, stopping);
        lock.lock();
        sequence = available();
    }
    const int index = m_window[static_cast<std::size_t>(sequence % m_fifoSize)];
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    // The holder count keeps FreeSlot from reusing the slot until this reader gives it back.
    ++slot.holders;
    input.m_heldSlot = index;
    input.m_lastSequence = sequence;
    waitingForInput.store(false, std::memory_order_release);
    unlockAndNotify();
    return &slot.element;
}

// Gives back the held element outside a read and wakes a waiting writer if one was released.
void DODOOutputRing::StopReading(DODOInput& input) {
    if (m_soleReader) {
        if (GiveBackAsSoleReader(input)) m_soleWriterGate.Open();
        return;
    }
    bool released;
    {
        std::lock_guard<AdaptiveMutex> lock(m_lock);
        released = ReleaseHeld(input);
    }
    if (released) m_writable.Notify();
}

// The reader stops limiting the writer from now on; the writer is always woken.
void DODOOutputRing::StopHoldingBack(DODOInput& input) {
    if (m_soleReader) {
        GiveBackAsSoleReader(input);
        m_soleHoldsBack.store(false, std::memory_order_release);
        m_soleWriterGate.OpenSurely();
        return;
    }
    {
        std::lock_guard<AdaptiveMutex> lock(m_lock);
        ReleaseHeld(input);
        input.m_holdsBack = false;
    }
    m_writable.Notify();
}

// Wakes every waiter on both sides so each can re-check its condition, e.g. the stop flag.
void DODOOutputRing::WakeAll() {
    m_writable.NotifyAll();
    m_readable.NotifyAll();
    m_soleWriterGate.OpenSurely();
    m_soleReaderGate.OpenSurely();
}

// Returns the sequence this reader may take now, or -1.
std::int64_t DODOOutputRing::Available(const DODOInput& input, std::int64_t callTimeNewest) const {
    const std::int64_t newest = m_published - 1;
    switch (input.m_readerKind) {
        case DODO::FifoReader:
        case DODO::NeverSkippingReader:
            return input.m_cursor <= newest ? input.m_cursor : -1;
        case DODO::LastOrNextReader:
            // Skips to the newest: with last read 5 and newest 7, it gets 7, never 6.
            return newest > input.m_lastSequence ? newest : -1;
        case DODO::Wait4NextReader:
            return newest > callTimeNewest ? newest : -1;
        default:  // SamplingReader
            // Sampling returns the newest even if already read, and -1 only while nothing has been
            // published.
            return newest;
    }
}

bool DODOOutputRing::HasElementFor(const DODOInput& input) const {
    if (m_soleReader) {
        // The upper bits count given-back elements and the lowest bit adds one more; e.g. mark 7
        // gives 3 + 1 = 4, so an element is available once more than 4 are published.
        const std::int64_t mark = m_soleReaderMark.load(std::memory_order_acquire);
        return (mark >> 1) + (mark & 1) < m_solePublished.load(std::memory_order_acquire);
    }
    std::lock_guard<AdaptiveMutex> lock(m_lock);
    // The element a reader holds is given back by its next read: what follows it is available.
    if (input.IsLossless() && input.m_heldSlot >= 0) return input.m_lastSequence + 1 < m_published;
    return Available(input, m_published - 1) >= 0;
}

// Same condition as StartWriting, checked once without waiting.
bool DODOOutputRing::HasFreeSlot() const {
    if (m_soleReader) return SoleReaderLetsWrite();
    std::lock_guard<AdaptiveMutex> lock(m_lock);
    const std::int64_t slowest = SlowestNeed();
    return (slowest == NoNeed || m_published - slowest < m_fifoSize) && FreeSlot(slowest) >= 0;
}

// Counts published elements past the cursor, e.g. 12 published and cursor 9 give 3; readers that
// do not hold back count 0.
std::int64_t DODOOutputRing::UnreadBy(const DODOInput& input) const {
    if (m_soleReader) {
        if (!m_soleHoldsBack.load(std::memory_order_acquire)) return 0;
        const std::int64_t givenBack = m_soleReaderMark.load(std::memory_order_acquire) >> 1;
        return m_solePublished.load(std::memory_order_acquire) - givenBack;
    }
    std::lock_guard<AdaptiveMutex> lock(m_lock);
    if (!input.m_holdsBack) return 0;
    // The cursor passes an element when the reader gives it back: one still held is unread too.
    return std::max<std::int64_t>(m_published - input.m_cursor, 0);
}

// Grows with every publication and give-back, so a changed value shows the ring moved since it was
// last read.
std::uint64_t DODOOutputRing::Activity() const {
    if (m_soleReader)
        return static_cast<std::uint64_t>(m_solePublished.load(std::memory_order_acquire) +
                                          (m_soleReaderMark.load(std::memory_order_acquire) >> 1));
    return std::uint64_t{m_readable.Count()} + m_writable.Count();
}
