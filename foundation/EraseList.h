#pragma once

#include <memory>
#include <vector>

// A list that owns its items: `Clear` frees them from the last to the first and empties the
// list; destroying the list clears it. The class of the run's pair and folder lists, the
// snapshot's lists and the log's run positions. Not copyable; items are reached by pointer.
template <class T>
class cEraseList
{
public:
    cEraseList() = default;
    ~cEraseList() { Clear(); }
    cEraseList(const cEraseList&) = delete;
    cEraseList& operator=(const cEraseList&) = delete;
    cEraseList(cEraseList&&) noexcept = default;
    cEraseList& operator=(cEraseList&& other) noexcept
    {
        if (this != &other) {
            Clear();
            m_items = std::move(other.m_items);
        }
        return *this;
    }

    // Takes ownership of `item` and returns it.
    T* Add(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    template <class... Args>
    T* Emplace(Args&&... args)
    {
        return Add(std::make_unique<T>(std::forward<Args>(args)...));
    }

    void Clear()
    {
        while (!m_items.empty())
            m_items.pop_back();
    }

    // Removes `item` from the list without freeing it and hands it to the caller; empty when
    // the list does not hold it.
    std::unique_ptr<T> Take(const T* item)
    {
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (it->get() == item) {
                std::unique_ptr<T> taken = std::move(*it);
                m_items.erase(it);
                return taken;
            }
        }
        return {};
    }
    // Removes every item for which `pred` holds, keeping the order of the others, and hands
    // them to the caller without freeing them.
    template <class Pred>
    std::vector<std::unique_ptr<T>> TakeIf(Pred pred)
    {
        std::vector<std::unique_ptr<T>> taken;
        std::vector<std::unique_ptr<T>> kept;
        kept.reserve(m_items.size());
        for (auto& item : m_items)
            (pred(static_cast<const T*>(item.get())) ? taken : kept).push_back(std::move(item));
        m_items = std::move(kept);
        return taken;
    }

    // Puts the items into the order `order`, a permutation of their positions.
    void Reorder(const std::vector<int>& order)
    {
        std::vector<std::unique_ptr<T>> items;
        items.reserve(order.size());
        for (const int i : order)
            items.push_back(std::move(m_items[static_cast<size_t>(i)]));
        m_items = std::move(items);
    }
    // Gives back the memory held beyond the items.
    void Pack() { m_items.shrink_to_fit(); }

    int Count() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    T* operator[](int i) const { return m_items[static_cast<size_t>(i)].get(); }
    T* Items(int i) const { return m_items[static_cast<size_t>(i)].get(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};
