/*
 * Keeps a text with its length: up to N characters are stored in the inline array, and longer ones
 * in a heap block that the object owns and deletes. c_str returns whichever of the two holds the
 * text. Copy assignment copies into a temporary, then swaps storage with it, so the temporary
 * takes the old heap block away.
 */
#pragma once
// The host's text type: up to N characters stay inline, longer texts go to the heap.

#include <cstddef>
#include <cstring>
#include <string>

template <std::size_t N>
class DODOStackedString {
public:
    DODOStackedString() { m_inline[0] = '\0'; }
    // A null pointer gives the empty text, size 0.
    DODOStackedString(const char* text) { Assign(text ? text : "", text ? std::strlen(text) : 0); }
    DODOStackedString(const std::string& text) { Assign(text.data(), text.size()); }
    DODOStackedString(const DODOStackedString& other) { Assign(other.c_str(), other.m_size); }
    DODOStackedString& operator=(const DODOStackedString& other) {
        if (this != &other) {
            // If allocation throws while copying, this object stays unchanged.
            DODOStackedString copy(other);
            Swap(copy);
        }
        return *this;
    }
    ~DODOStackedString() { delete[] m_heap; }

    const char* c_str() const { return m_heap ? m_heap : m_inline; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::string str() const { return std::string(c_str(), m_size); }

    friend bool operator==(const DODOStackedString& a, const DODOStackedString& b) {
        // Sizes, then bytes, are compared, so zero bytes inside the text count; the char* overload
        // below stops at the first zero.
        return a.m_size == b.m_size && std::memcmp(a.c_str(), b.c_str(), a.m_size) == 0;
    }
    friend bool operator==(const DODOStackedString& a, const char* b) { return std::strcmp(a.c_str(), b) == 0; }
    friend bool operator!=(const DODOStackedString& a, const char* b) { return !(a == b); }

private:
    void Assign(const char* text, std::size_t size) {
        m_size = size;
        char* target = m_inline;
        // Called only from constructors, so m_heap is still null here. With N=40, 40 characters
        // stay inline (41 bytes with the terminator) and 41 take a 42-byte heap block.
        if (size > N) {
            m_heap = new char[size + 1];
            target = m_heap;
        }
        std::memcpy(target, text, size);
        target[size] = '\0';
    }
    void Swap(DODOStackedString& other) {
        // The whole inline arrays are swapped with the heap pointer and size, so each object's
        // c_str stays consistent.
        char inlineCopy[N + 1];
        std::memcpy(inlineCopy, m_inline, N + 1);
        std::memcpy(m_inline, other.m_inline, N + 1);
        std::memcpy(other.m_inline, inlineCopy, N + 1);
        std::swap(m_heap, other.m_heap);
        std::swap(m_size, other.m_size);
    }

    char m_inline[N + 1];
    char* m_heap = nullptr;
    std::size_t m_size = 0;
};
