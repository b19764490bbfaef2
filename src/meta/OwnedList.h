#pragma once
#include <QList>
#include <memory>
#include <utility>

// A list that owns its entries: they are freed with the list or by clear().
// Iterating yields plain pointers, so callers read it like any list of objects.
template <class T> class OwnedList {
public:
    OwnedList() = default;
    ~OwnedList() { clear(); }
    OwnedList(const OwnedList &) = delete;
    OwnedList &operator=(const OwnedList &) = delete;

    T *append(std::unique_ptr<T> item)
    {
        m_items.append(item.get());
        return item.release();
    }
    void clear()
    {
        const QList<T *> items = std::exchange(m_items, {});
        for (T *item : items)
            delete item;
    }
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    T *at(int index) const { return m_items.at(index); }
    T *operator[](int index) const { return m_items.at(index); }
    T *first() const { return m_items.isEmpty() ? nullptr : m_items.first(); }
    const QList<T *> &items() const { return m_items; }
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

private:
    QList<T *> m_items;
};
