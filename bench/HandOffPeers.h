#pragma once
// Reference queues for the hand-off and chain benchmarks, measured beside the engine in one
// process: a bounded queue under a std::mutex with condition variables; a single-producer/
// single-consumer lock-free ring whose sides poll without ever sleeping; and the same ring whose
// sides wait as the engine's do (pauses, then yields, then a sleep on the system's address wait):
// what waiting costs on this machine, apart from any queue.

#include <immintrin.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "SpinWait.h"
#include "platform/WordWait.h"

namespace bench {

template <class T, std::size_t Capacity = 1024>
class MutexQueue {
public:
    void Push(const T& value) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_notFull.wait(lock, [&] { return m_count < Capacity; });
        m_items[(m_head + m_count++) % Capacity] = value;
        lock.unlock();
        m_notEmpty.notify_one();
    }
    // False once closed and empty.
    bool Pop(T& value) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_notEmpty.wait(lock, [&] { return m_count > 0 || m_closed; });
        if (m_count == 0) return false;
        value = m_items[m_head];
        m_head = (m_head + 1) % Capacity;
        --m_count;
        lock.unlock();
        m_notFull.notify_one();
        return true;
    }
    void Close() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
        m_notEmpty.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_notEmpty, m_notFull;
    std::array<T, Capacity> m_items{};
    std::size_t m_head = 0, m_count = 0;
    bool m_closed = false;
};

template <class T, std::size_t Capacity = 1024>
class SpscRing {
public:
    void Push(const T& value) {
        while (!TryPush(value)) _mm_pause();
    }
    bool TryPush(const T& value) {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail - m_head.load(std::memory_order_acquire) == Capacity) return false;
        m_items[tail % Capacity] = value;
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }
    // Polls until an item arrives; false once closed and empty.
    bool Pop(T& value) {
        while (!TryPop(value)) {
            if (IsClosed() && !TryPop(value)) return false;
            _mm_pause();
        }
        return true;
    }
    bool TryPop(T& value) {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (m_tail.load(std::memory_order_acquire) == head) return false;
        value = m_items[head % Capacity];
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }
    void Close() { m_closed.store(true, std::memory_order_release); }
    bool IsClosed() const { return m_closed.load(std::memory_order_acquire); }

private:
    alignas(64) std::atomic<std::size_t> m_head{0};
    alignas(64) std::atomic<std::size_t> m_tail{0};
    alignas(64) std::atomic<bool> m_closed{false};
    std::array<T, Capacity> m_items{};
};

template <class T, std::size_t Capacity = 1024>
class SleepingSpscRing {
public:
    void Push(const T& value) {
        WaitUntil([&] { return m_ring.TryPush(value); }, m_producerSleeping);
        Wake(m_consumerSleeping);
    }
    // False once closed and empty.
    bool Pop(T& value) {
        bool popped = false;
        WaitUntil([&] { return (popped = m_ring.TryPop(value)) || m_ring.IsClosed(); }, m_consumerSleeping);
        if (!popped) popped = m_ring.TryPop(value);  // closed after the last push: take what is left
        if (popped) Wake(m_producerSleeping);
        return popped;
    }
    void Close() {
        m_ring.Close();
        Wake(m_consumerSleeping);
    }

private:
    // The engine's polling, then sleeps until `ready()` holds, marked in `sleeping` for the other side.
    template <class Ready>
    static void WaitUntil(Ready ready, std::atomic<std::uint32_t>& sleeping) {
        if (dozeru::detail::PollBeforeSleeping(ready)) return;
        for (;;) {
            sleeping.store(1, std::memory_order_seq_cst);
            if (ready()) break;
            dozeru::platform::WaitWhileEqual(sleeping, 1);
        }
        sleeping.store(0, std::memory_order_relaxed);
    }
    static void Wake(std::atomic<std::uint32_t>& sleeping) {
        if (sleeping.exchange(0, std::memory_order_seq_cst) != 0) dozeru::platform::WakeAllWaiting(sleeping);
    }

    SpscRing<T, Capacity> m_ring;
    alignas(64) std::atomic<std::uint32_t> m_consumerSleeping{0};
    alignas(64) std::atomic<std::uint32_t> m_producerSleeping{0};
};

}  // namespace bench
