#pragma once
// Reference queues for the hand-off benchmark, measured beside the engine in one process: a
// bounded queue under a std::mutex with condition variables; a single-producer/single-consumer
// lock-free ring whose consumer polls without ever sleeping; and the same ring with a consumer
// that polls for a while and then sleeps on the system's address wait (what waking a sleeping
// thread costs on this machine, apart from any queue).

#include <immintrin.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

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
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        while (tail - m_head.load(std::memory_order_acquire) == Capacity) _mm_pause();
        m_items[tail % Capacity] = value;
        m_tail.store(tail + 1, std::memory_order_release);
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
        m_ring.Push(value);
        WakeConsumer();
    }
    // Polls with pauses for 1 µs, then between yields up to 50 µs, then sleeps until woken.
    bool Pop(T& value) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(50)) {
            if (m_ring.TryPop(value)) return true;
            if (std::chrono::steady_clock::now() - start < std::chrono::microseconds(1))
                _mm_pause();
            else
                std::this_thread::yield();
        }
        for (;;) {
            m_sleeping.store(1, std::memory_order_seq_cst);
            if (m_ring.TryPop(value)) return true;
            if (m_ring.IsClosed()) return false;
            dozeru::platform::WaitWhileEqual(m_sleeping, 1);
        }
    }
    void Close() {
        m_ring.Close();
        WakeConsumer();
    }

private:
    void WakeConsumer() {
        if (m_sleeping.exchange(0, std::memory_order_seq_cst) != 0) dozeru::platform::WakeAllWaiting(m_sleeping);
    }

    SpscRing<T, Capacity> m_ring;
    alignas(64) std::atomic<std::uint32_t> m_sleeping{0};
};

}  // namespace bench
