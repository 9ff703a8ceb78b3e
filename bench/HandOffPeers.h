#pragma once
// Two reference queues for the hand-off benchmark, measured beside the engine in one process:
// a bounded queue under a std::mutex with condition variables, and a single-producer/
// single-consumer lock-free ring whose consumer polls without ever sleeping.

#include <immintrin.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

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
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        while (m_tail.load(std::memory_order_acquire) == head) {
            if (m_closed.load(std::memory_order_acquire) && m_tail.load(std::memory_order_acquire) == head) return false;
            _mm_pause();
        }
        value = m_items[head % Capacity];
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }
    void Close() { m_closed.store(true, std::memory_order_release); }

private:
    alignas(64) std::atomic<std::size_t> m_head{0};
    alignas(64) std::atomic<std::size_t> m_tail{0};
    alignas(64) std::atomic<bool> m_closed{false};
    std::array<T, Capacity> m_items{};
};

}  // namespace bench
