#pragma once
#include <QString>
#include <vector>

// A sorted set of record ids without duplicates, written as the list text used after
// " in ": "(1,2,3)", or an empty text for an empty set.
class TResultIDs {
public:
    TResultIDs();

    int GetCount() const { return m_count; }
    int Capacity() const { return int(m_items.size()); }
    // Callers keep 0 <= index < GetCount().
    qint32 GetItem(int index) const { return m_items[size_t(index)]; }
    void Add(qint32 id);
    // The index the id had, or -1 when absent.
    int Remove(qint32 id);
    void Clear() { m_count = 0; }
    // Index of the id, or -1; when absent insertPos tells where it would go.
    int Find(qint32 id, int &insertPos) const;
    bool Contains(qint32 id) const;
    QString AsText() const;
    // Reads a list text back; a malformed one leaves the set empty.
    void FromText(const QString &text);

    // One id singled out by the owner; -1 for none. The set's own operations leave it alone.
    qint32 FocusedId = -1;

private:
    std::vector<qint32> m_items;
    int m_count = 0;
};
