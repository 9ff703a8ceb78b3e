#pragma once
// A non-owning view of `size` consecutive objects: a pointer and a count, nothing copied.

#include <cstddef>
#include <type_traits>
#include <utility>

namespace DODO {

template <class T>
class ArrayView {
public:
    constexpr ArrayView() = default;
    constexpr ArrayView(T* data, std::size_t size) : m_data(data), m_size(size) {}
    // Views a contiguous container (std::vector, std::array); the container must outlive the view.
    template <class Container, class = std::enable_if_t<std::is_convertible_v<
                                   decltype(std::declval<Container&>().data()), T*>>>
    constexpr ArrayView(Container& container) : m_data(container.data()), m_size(container.size()) {}
    // A view of U as a view of T where U* converts to T* without slicing (adds const).
    template <class U, class = std::enable_if_t<std::is_convertible_v<U (*)[], T (*)[]>>>
    constexpr ArrayView(const ArrayView<U>& other) : m_data(other.data()), m_size(other.size()) {}

    constexpr T* data() const { return m_data; }
    constexpr std::size_t size() const { return m_size; }
    constexpr bool empty() const { return m_size == 0; }
    constexpr T& operator[](std::size_t index) const { return m_data[index]; }
    constexpr T* begin() const { return m_data; }
    constexpr T* end() const { return m_data + m_size; }

private:
    T* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace DODO
