#pragma once
// A module's inputs, outputs or properties: owned, in creation order, and found by short name
// through a hash index, so that declaring or looking up n objects costs O(n), not O(n²).
//
// The index keys view the objects' own name storage; an object is taken out of the index
// before it is destroyed. Not thread-safe: the owning module's rules apply.

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

template <class Object>
class DODONamedObjects {
public:
    using List = std::vector<std::unique_ptr<Object>>;

    const List& Items() const { return m_items; }
    std::size_t Size() const { return m_items.size(); }
    Object& operator[](std::size_t index) const { return *m_items[index]; }

    // Null when no object has this short name.
    Object* Find(std::string_view name) const {
        const auto found = m_index.find(name);
        return found == m_index.end() ? nullptr : found->second;
    }

    // Appends; an object of the same name must not exist yet.
    Object& Add(std::unique_ptr<Object> object) {
        m_index.emplace(object->ShortName(), object.get());
        m_items.push_back(std::move(object));
        return *m_items.back();
    }

    // Puts `replacement` (of the same name) at the place of `old`, which is destroyed.
    Object& Replace(const Object& old, std::unique_ptr<Object> replacement) {
        for (auto& item : m_items) {
            if (item.get() != &old) continue;
            m_index.erase(item->ShortName());
            item = std::move(replacement);
            m_index.emplace(item->ShortName(), item.get());
            return *item;
        }
        return Add(std::move(replacement));
    }

    // Destroys every object for which `remove` holds; the others keep their order.
    template <class Predicate>
    void RemoveIf(Predicate remove) {
        std::size_t kept = 0;
        for (auto& item : m_items) {
            if (remove(static_cast<const Object&>(*item))) {
                m_index.erase(item->ShortName());
                item.reset();
            } else {
                m_items[kept++] = std::move(item);
            }
        }
        m_items.resize(kept);
    }

private:
    List m_items;
    std::unordered_map<std::string_view, Object*> m_index;
};
