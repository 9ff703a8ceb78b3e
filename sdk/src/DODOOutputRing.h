#pragma once
// The FIFO of one output: slots holding elements and their buffers, the sequence of published
// elements, and the reading positions of the connected inputs.
//
// Subsampling n: of the elements the writer finishes, every n-th is published; the others are
// freed at once, since no reader takes them.
//
// Sequence numbers: the n-th element published in a run has sequence n (from 0). `m_window`
// maps the last `fifoSize` sequences to their slots. A lossless reader (FIFO, never-skipping)
// has a cursor, the next sequence it reads; the writer never runs `fifoSize` ahead of the
// slowest lossless reader, so every sequence a reader still needs is in the window. Other
// readers take the newest element and never hold the writer back: there are enough spare slots
// for each of them to hold one element while the writer goes on.
//
// A FIFO whose only reader is lossless (the common case) hands elements over without the mutex:
// sequence s lives in slot s % slotCount, the writer publishes the count of sequences, the reader
// the count it gave back (and whether it holds the next), each on a cache line of its own; each
// waits on those counts themselves (WakeGate).
// Otherwise one mutex guards all of it; writers wait on `m_writable` (counts slots given back),
// readers on `m_readable` (counts publications). A waiter reads the count under the mutex before
// it lets go of it, so no event after its look is missed; every wait also ends on the engine's
// stop flag, which Stop() sets before it wakes every waiter.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "AdaptiveMutex.h"
#include "DODOIOElt.h"
#include "SequenceSlot.h"
#include "WakeGate.h"
#include "WakeSignal.h"
#include "platform/ZeroedMemory.h"

class DODOInput;
class DODOOutput;

class DODOOutputRing {
public:
    DODOOutputRing(const DODOTypeInfo& type, std::int32_t fifoSize, std::int32_t subsampling);
    ~DODOOutputRing();

    // Wiring, only while the diagram is stopped.
    void Attach(DODOInput& input, DODOOutput& output);
    void Detach(DODOInput& input);
    void DetachAll();
    const std::vector<DODOInput*>& Readers() const { return m_readers; }

    // Start of a run: slots for the connected readers, empty sequence, host buffers of
    // `itemsPerElement` items (none when 0).
    void Prepare(std::int32_t itemsPerElement);
    // End of a run: buffers released.
    void Release();
    // Gives every slot a buffer of `items` items of `itemBytes` bytes each (when not already).
    void AllocateBuffers(std::int32_t items, std::size_t itemBytes);
    // Gives every slot `bytes` bytes of `capacity` items and lets `fill` (when set) lay out the
    // slot's element (images). A slot that a reader holds, or that holds a published element a
    // reader may still be handed, keeps its buffer untouched until the writer takes it again.
    using Layout = std::function<void(unsigned char* storage)>;
    void AllocateRaw(std::size_t bytes, std::int32_t capacity, Layout fill);

    // `waitingToWrite`, the writer's "waiting" mark, is cleared under the ring lock as the element
    // is handed out (as for readers below).
    DODOIOElt* StartWriting(const std::atomic<bool>& stopping, std::atomic<bool>& waitingToWrite);
    // Publishes (discard false) or frees (discard true) an element taken by StartWriting.
    // Returns whether it was published.
    bool StopWriting(DODOIOElt* element, bool discard);

    // The element the input's kind picks; null without waiting when `wait` is false.
    // `waitingForInput`, the reader's "waiting" mark, is cleared under the ring lock as the
    // element is handed out: idle detection never sees this ring drained by an element whose
    // reader still counts as waiting.
    DODOIOElt* StartReading(DODOInput& input, bool wait, const std::atomic<bool>& stopping,
                            std::atomic<bool>& waitingForInput);
    void StopReading(DODOInput& input);
    // The reader no longer runs: it stops holding the writer back.
    void StopHoldingBack(DODOInput& input);

    // Wakes every waiting reader and writer (stop).
    void WakeAll();
    // Whether StartReading of the input would hand it an element now. A reader that waits for the
    // next element counts as served by none: any publication wakes it.
    bool HasElementFor(const DODOInput& input) const;
    // Whether StartWriting would take an element now without waiting.
    bool HasFreeSlot() const;
    // Elements published that the lossless input has not read and given back.
    std::int64_t UnreadBy(const DODOInput& input) const;
    // Grows with every publication and release: unchanged between two looks, nothing moved here.
    std::uint64_t Activity() const;

private:
    struct Slot;
    Slot& SlotOf(DODOIOElt* element);
    // Counts a finished element: whether it is the subsampling-th since the last publication.
    bool CompletesSubsampling();
    // Lays out and clears the slot's element and hands it to the writer.
    DODOIOElt* HandToWriter(Slot& slot, std::atomic<bool>& waitingToWrite);

    // The lock-free flow of a FIFO with one lossless reader.
    DODOIOElt* StartWritingForSoleReader(const std::atomic<bool>& stopping, std::atomic<bool>& waitingToWrite);
    bool StopWritingForSoleReader(bool discard);
    DODOIOElt* StartReadingAsSoleReader(DODOInput& input, bool wait, const std::atomic<bool>& stopping,
                                        std::atomic<bool>& waitingForInput);
    // Gives back the element the sole reader holds (false when it holds none).
    bool GiveBackAsSoleReader(DODOInput& input);
    // Whether the writer may write with `published` sequences out and `givenBack` given back.
    bool SoleReaderLeavesRoom(std::int64_t published, std::int64_t givenBack) const;
    // The same from any thread, on the current counts.
    bool SoleReaderLetsWrite() const;
    std::int64_t SlowestNeed() const;
    int FreeSlot(std::int64_t slowestNeed) const;
    // Gives back the element the input holds; whether it held one (the writer is then notified,
    // outside the lock).
    bool ReleaseHeld(DODOInput& input);
    void ResetSlot(Slot& slot);
    void ApplyLayout(Slot& slot);
    // The sequence StartReading hands the input (-1: none yet); `callTimeNewest`, the newest
    // sequence when the read began, serves the wait-for-next kind.
    std::int64_t Available(const DODOInput& input, std::int64_t callTimeNewest) const;

    DODOTypeInfo m_type;
    std::int32_t m_fifoSize;
    std::int32_t m_subsampling;

    mutable AdaptiveMutex m_lock;
    // Each on its own cache line: readers poll one, the writer the other.
    alignas(64) WakeSignal m_readable;
    alignas(64) WakeSignal m_writable;

    // Unchanged while the diagram runs: every thread that reads or writes an element reads them.
    std::unique_ptr<Slot[]> m_slots;
    std::size_t m_slotCount = 0;
    std::vector<int> m_window;
    // The sole lossless reader, when the FIFO has exactly one reader and it is lossless.
    DODOInput* m_soleReader = nullptr;

    // The writer's own, changed at every element: on a line of its own, away from what readers read.
    alignas(64) std::int64_t m_published = 0;
    std::int32_t m_writtenSincePublished = 0;  // every subsampling-th finished element is published
    // The writer's last look at the given-back count: it looks again only when the FIFO seems full.
    std::int64_t m_soleGivenBackSeen = 0;
    SequenceSlot m_soleWriterSlot;
    // The writer's published count, for the reader.
    alignas(64) std::atomic<std::int64_t> m_solePublished{0};
    // The reader's given-back count × 2, plus 1 while it holds the next sequence.
    alignas(64) std::atomic<std::int64_t> m_soleReaderMark{0};
    std::atomic<bool> m_soleHoldsBack{false};
    // The reader's last look at the published count: it looks again only when the FIFO seems empty.
    alignas(64) std::int64_t m_solePublishedSeen = 0;
    SequenceSlot m_soleReaderSlot;
    // Where the sole reader sleeps for a publication, and the writer for room.
    WakeGate m_soleReaderGate;
    WakeGate m_soleWriterGate;
    std::vector<DODOInput*> m_readers;

    // The element layout the writer asked for last (AllocateRaw), and its version; each slot
    // records the version its buffer has.
    std::size_t m_layoutBytes = 0;
    std::int32_t m_layoutCapacity = 0;
    Layout m_layoutFill;
    std::uint64_t m_layoutVersion = 0;
};

// On cache lines of its own: neighbouring slots are written and read by different threads at once.
// A small buffer lives in the slot, on the cache line that also holds the element's data pointer,
// sizes and type: a reader of a small element reaches all it needs with one miss.
struct alignas(64) DODOOutputRing::Slot {
    static constexpr std::size_t InlineBytes = 32;
    unsigned char inlineStorage[InlineBytes] = {};
    DODOIOElt element;
    std::size_t inlineLayoutBytes = 0;  // the layout size the inline buffer was cleared for (0: not in use)
    dozeru::platform::ZeroedMemory storage;
    int holders = 0;
    bool writing = false;
    std::int64_t sequence = -1;
    std::uint64_t layoutVersion = 0;
};
