/*
 * Holds a linked table's records as a flat vector of entries and shows them to Qt as a tree, with
 * each entry's vector position as the index's internal id. Load sorts by name, builds an id lookup
 * sorted by id, links children to parents and records a depth-first order. rebuildShown then works
 * out which entries are hidden and each visible entry's row under its parent. Check marks live in
 * the entries and are mirrored into the shared TResultIDs. checkedBelow marks the ancestors of
 * checked entries for colouring. Changes that can show or hide entries reset the model; other
 * check changes only signal a layout change.
 */
#include "fr_LinkListModel.h"

#include "platform/db/Query.h"

#include <QGuiApplication>
#include <algorithm>

TLinkListModel::TLinkListModel(TResultIDs *selected, QObject *parent)
    : QAbstractItemModel(parent), m_selected(selected)
{
}

void TLinkListModel::Load(std::vector<Record> records, bool withParents)
{
    beginResetModel();
    // A stable sort by name fixes sibling order, because children are appended in entry order
    // below; equal names keep their query order.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record &a, const Record &b) { return a.Name < b.Name; });
    m_entries.clear();
    m_entries.resize(records.size());
    m_byId.clear();
    m_byId.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        m_entries[i].record = std::move(records[i]);
        // Pairs of id and entry, later sorted by id for binary search. A duplicate id keeps entry
        // order, so EntryOfId finds the first of them.
        m_byId.emplace_back(m_entries[i].record.Id, int(i));
    }
    std::stable_sort(m_byId.begin(), m_byId.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    m_roots.clear();
    for (int i = 0; i < int(m_entries.size()); ++i) {
        Entry &entry = m_entries[size_t(i)];
        // A parent id of 0, or one that was not loaded, leaves the entry at the top.
        int parent =
            withParents && entry.record.ParentId != 0 ? EntryOfId(entry.record.ParentId) : -1;
        // A parent chain that leads back to the entry would hide both: keep it on top.
        for (int up = parent; up >= 0; up = m_entries[size_t(up)].parent)
            if (up == i) {
                // For example, entries 0 and 1 name each other. Entry 0 is linked under 1 while 1
                // still has no parent. When 1 is reached, the walk 0 → 1 meets itself, so 1 stays
                // a root.
                parent = -1;
                break;
            }
        if (parent >= 0 && parent != i) {
            entry.parent = parent;
            m_entries[size_t(parent)].children.push_back(i);
        }
    }
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (m_entries[size_t(i)].parent < 0)
            m_roots.push_back(i);
    m_order.clear();
    m_order.reserve(m_entries.size());
    // Pre-order with an explicit stack: children are pushed in reverse so that the first child
    // pops first. m_order therefore lists each parent before its children, in name order.
    std::vector<int> stack(m_roots.rbegin(), m_roots.rend());
    while (!stack.empty()) {
        const int entry = stack.back();
        stack.pop_back();
        m_order.push_back(entry);
        const auto &children = m_entries[size_t(entry)].children;
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    // Entry numbers from before the reload no longer name the same records.
    m_highlighted = -1;
    rebuildShown();
    endResetModel();
}

int TLinkListModel::EntryOfId(qint32 id) const
{
    const auto it = std::lower_bound(m_byId.begin(), m_byId.end(), id,
                                     [](const auto &pair, qint32 key) { return pair.first < key; });
    return it != m_byId.end() && it->first == id ? it->second : -1;
}

void TLinkListModel::rebuildShown()
{
    for (Entry &entry : m_entries) {
        // A deleted entry is hidden unless deleted entries are shown or it is checked.
        entry.hidden = entry.record.Deleted && !m_showDeleted && !entry.checked;
        entry.shown.clear();
    }
    m_shownRoots.clear();
    // row is the entry's position among its visible siblings, which is the row Qt sees.
    const auto expose = [this](std::vector<int> &into, int entry) {
        m_entries[size_t(entry)].row = int(into.size());
        into.push_back(entry);
    };
    for (int root : m_roots)
        if (!m_entries[size_t(root)].hidden)
            expose(m_shownRoots, root);
    // Children of a hidden parent still get rows, but IndexOf refuses them because IsVisible walks
    // every ancestor.
    for (int i = 0; i < int(m_entries.size()); ++i)
        for (int child : m_entries[size_t(i)].children)
            if (!m_entries[size_t(child)].hidden)
                expose(m_entries[size_t(i)].shown, child);
    updateCheckedBelow();
}

void TLinkListModel::updateCheckedBelow()
{
    for (Entry &entry : m_entries)
        entry.checkedBelow = false;
    for (const Entry &entry : m_entries) {
        if (!entry.checked)
            continue;
        // The walk stops at the first ancestor already marked, since a previous walk has already
        // marked everything above it.
        for (int up = entry.parent; up >= 0 && !m_entries[size_t(up)].checkedBelow;
             up = m_entries[size_t(up)].parent)
            m_entries[size_t(up)].checkedBelow = true;
    }
}

bool TLinkListModel::IsVisible(int entry) const
{
    for (int e = entry; e >= 0; e = m_entries[size_t(e)].parent)
        if (m_entries[size_t(e)].hidden)
            return false;
    return true;
}

std::vector<int> TLinkListModel::Descendants(int entry) const
{
    std::vector<int> result;
    // The same reversed-stack pre-order as Load, leaving out the entry itself.
    std::vector<int> stack(m_entries[size_t(entry)].children.rbegin(),
                           m_entries[size_t(entry)].children.rend());
    while (!stack.empty()) {
        const int e = stack.back();
        stack.pop_back();
        result.push_back(e);
        const auto &children = m_entries[size_t(e)].children;
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return result;
}

void TLinkListModel::setCheck(int entry, bool on)
{
    Entry &e = m_entries[size_t(entry)];
    e.checked = on;
    // Mirrors the mark into the shared id set, so the condition sees it at once.
    if (on)
        m_selected->Add(e.record.Id);
    else
        m_selected->Remove(e.record.Id);
}

void TLinkListModel::Check(int entry, bool on, bool withChildren)
{
    setCheck(entry, on);
    if (withChildren)
        for (int below : Descendants(entry))
            setCheck(below, on);
    // Read after setCheck, but hidden changes only in rebuildShown, so this is still the state
    // before the check.
    const bool hiddenBefore = m_entries[size_t(entry)].hidden;
    if (hiddenBefore || (!on && m_entries[size_t(entry)].record.Deleted && !m_showDeleted)) {
        // A checked deleted entry stays shown; unchecking may hide it again.
        beginResetModel();
        rebuildShown();
        endResetModel();
        return;
    }
    // Check marks and colours of any number of entries changed; the shape did not.
    emit layoutAboutToBeChanged();
    updateCheckedBelow();
    emit layoutChanged();
}

void TLinkListModel::ApplySelection()
{
    beginResetModel();
    // m_order meets each parent before its children. A selected parent has already added its
    // descendants' ids, so they are found in the set and stay checked. The else branch clears only
    // the flag, not the id.
    for (int entry : m_order) {
        if (m_selected->Contains(m_entries[size_t(entry)].record.Id)) {
            setCheck(entry, true);
            for (int below : Descendants(entry))
                setCheck(below, true);
        } else {
            m_entries[size_t(entry)].checked = false;
        }
    }
    rebuildShown();
    endResetModel();
}

void TLinkListModel::UncheckAll()
{
    beginResetModel();
    for (Entry &entry : m_entries)
        if (entry.checked) {
            entry.checked = false;
            m_selected->Remove(entry.record.Id);
        }
    rebuildShown();
    endResetModel();
}

void TLinkListModel::SetShowDeleted(bool show)
{
    beginResetModel();
    m_showDeleted = show;
    rebuildShown();
    endResetModel();
}

void TLinkListModel::SetCheckable(bool checkable)
{
    beginResetModel();
    m_checkable = checkable;
    endResetModel();
}

void TLinkListModel::SetHighlighted(int entry)
{
    emit layoutAboutToBeChanged();
    m_highlighted = entry;
    emit layoutChanged();
}

QModelIndex TLinkListModel::IndexOf(int entry) const
{
    // Out-of-range entries, hidden entries and entries under a hidden ancestor all give an invalid
    // index.
    if (entry < 0 || entry >= int(m_entries.size()) || !IsVisible(entry))
        return {};
    return createIndex(m_entries[size_t(entry)].row, 0, quintptr(entry));
}

int TLinkListModel::EntryAt(const QModelIndex &index) const
{
    // The internal id is the entry's position in m_entries, so it holds only until the next Load.
    return index.isValid() ? int(index.internalId()) : -1;
}

QModelIndex TLinkListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    // The parent's visible children, or the visible roots for an invalid parent.
    const std::vector<int> &rows =
        parent.isValid() ? m_entries[size_t(EntryAt(parent))].shown : m_shownRoots;
    if (row >= int(rows.size()))
        return {};
    return createIndex(row, 0, quintptr(rows[size_t(row)]));
}

QModelIndex TLinkListModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const int up = m_entries[size_t(EntryAt(child))].parent;
    // The parent's row is the one rebuildShown gave it among its own siblings.
    return up < 0 ? QModelIndex() : createIndex(m_entries[size_t(up)].row, 0, quintptr(up));
}

int TLinkListModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return int(parent.isValid() ? m_entries[size_t(EntryAt(parent))].shown.size()
                                : m_shownRoots.size());
}

int TLinkListModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TLinkListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int entry = EntryAt(index);
    const Entry &e = m_entries[size_t(entry)];
    switch (role) {
    case Qt::DisplayRole:
        return e.record.Name;
    case Qt::CheckStateRole:
        if (!m_checkable)
            return {};
        return e.checked ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole:
        // Grey for deleted entries takes precedence. Teal marks an entry with a checked
        // descendant, or the highlighted entry.
        if (e.record.Deleted)
            return QColor(Qt::gray);
        if (e.checkedBelow || entry == m_highlighted)
            return Teal();
        return {};
    default:
        return {};
    }
}

bool TLinkListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !m_checkable)
        return false;
    const bool on = value.toInt() == Qt::Checked;
    // Ctrl held during the click checks only the entry; otherwise every descendant follows.
    const bool ctrl = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    Check(EntryAt(index), on, !ctrl);
    // Emitted after Check, so listeners already see the updated id set.
    emit checkedByUser();
    return true;
}

Qt::ItemFlags TLinkListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_checkable)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// Copies every row of an open query into records. The id, Name and Del columns are looked up by
// name, and Parent_ID only if it exists; withParents reports whether it did.
std::vector<TLinkListModel::Record> ReadLinkRecords(db::Query &q, bool &withParents)
{
    std::vector<TLinkListModel::Record> records;
    records.reserve(size_t(q.recordCount()));
    const int idColumn = q.fieldByName(QStringLiteral("id")).index();
    const int nameColumn = q.fieldByName(QStringLiteral("Name")).index();
    const int delColumn = q.fieldByName(QStringLiteral("Del")).index();
    const db::Field *parentField = q.findField(QStringLiteral("Parent_ID"));
    const int parentColumn = parentField ? parentField->index() : -1;
    const int rows = q.recordCount();
    for (int row = 0; row < rows; ++row) {
        TLinkListModel::Record record;
        record.Id = qint32(q.valueAt(row, idColumn).toLongLong());
        record.Name = q.stringAt(row, nameColumn);
        const QVariant del = q.valueAt(row, delColumn);
        // A null Del value counts as not deleted.
        record.Deleted = del.isValid() && del.toLongLong() != 0;
        if (parentColumn >= 0)
            record.ParentId = qint32(q.valueAt(row, parentColumn).toLongLong());
        records.push_back(std::move(record));
    }
    withParents = parentColumn >= 0;
    return records;
}
