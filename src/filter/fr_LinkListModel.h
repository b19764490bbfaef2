#pragma once
#include "meta/ResultIDs.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QString>
#include <vector>

namespace db {
class Query;
}

// The records of a linked table as a tree (by parent id) sorted by name, with check boxes
// that keep a set of chosen ids. Hidden entries (deleted records while they are not shown)
// are left out of the model with everything below them.
class TLinkListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    struct Record {
        qint32 Id = 0;
        qint32 ParentId = 0;
        QString Name;
        bool Deleted = false;
    };

    // The set the check boxes keep; stays the caller's.
    explicit TLinkListModel(TResultIDs *selected, QObject *parent = nullptr);

    // Replaces the list; records are sorted by name (plain character codes) and, with
    // parents, hung below their parent's entry.
    void Load(std::vector<Record> records, bool withParents);
    void SetShowDeleted(bool show);
    bool ShowDeleted() const { return m_showDeleted; }
    void SetCheckable(bool checkable);
    // The entry drawn as the quick filter's current one (-1 none).
    void SetHighlighted(int entry);

    // Entries are numbered by the sorted position of their record.
    int EntryCount() const { return int(m_entries.size()); }
    const Record &RecordOf(int entry) const { return m_entries[size_t(entry)].record; }
    bool IsChecked(int entry) const { return m_entries[size_t(entry)].checked; }
    bool IsVisible(int entry) const;
    int EntryOfId(qint32 id) const;
    // Entries in tree order (parents before their children, siblings by name).
    const std::vector<int> &TreeOrder() const { return m_order; }
    // The entries below entry, in tree order.
    std::vector<int> Descendants(int entry) const;

    // A user's check: with children, every entry below follows.
    void Check(int entry, bool on, bool withChildren);
    // Checks the entries whose ids are in the set (and those below them), unchecks the rest.
    void ApplySelection();
    void UncheckAll();

    QModelIndex IndexOf(int entry) const;
    int EntryAt(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static QColor Teal() { return QColor(0, 128, 128); }

signals:
    // After a check by the user through the view.
    void checkedByUser();

private:
    struct Entry {
        Record record;
        int parent = -1;
        std::vector<int> children; // every child, by name
        std::vector<int> shown;    // the children the model exposes
        int row = 0;               // position among the parent's shown children
        bool checked = false;
        bool checkedBelow = false;
        bool hidden = false;
    };

    void rebuildShown();
    void updateCheckedBelow();
    void setCheck(int entry, bool on);

    TResultIDs *m_selected;
    std::vector<Entry> m_entries;
    std::vector<int> m_roots;
    std::vector<int> m_shownRoots;
    std::vector<int> m_order;
    std::vector<std::pair<qint32, int>> m_byId; // sorted by id
    bool m_showDeleted = false;
    bool m_checkable = true;
    int m_highlighted = -1;
};

// The records of an open list query (columns id, Name, Del and, for a tree, Parent_ID),
// read straight from its rows; withParents tells whether the query had Parent_ID.
std::vector<TLinkListModel::Record> ReadLinkRecords(db::Query &query, bool &withParents);
