/*
 * Writes a grid's layout under a RegistryStore key and reads it back through ILayoutTarget, so a
 * data grid and a tree list share one format. save deletes the key and rewrites it whole. load
 * applies the grid-level values and clears the grouping, then reads each column's subkey. It
 * collects positions, grouping levels and the sort column and applies them only after the loop.
 * Header repaints stay suspended during load and are restored on both normal and exceptional exit,
 * and the header pointer is refreshed if clearing the grouping swapped the view.
 */
#include "GridLayoutRecord.h"

#include "platform/settings/RegistryStore.h"

#include <QHeaderView>
#include <QPointer>
#include <map>

namespace widgets::GridLayoutRecord {

namespace {
QString columnKey(const QString &key, const QString &caption)
{
    // Subkeys are named by caption, so two columns with equal captions share one subkey, and a
    // column whose caption changes no longer finds its stored values.
    return key + QLatin1Char('\\') + caption;
}
} // namespace

void save(RegistryStore &store, const QString &key, ILayoutTarget &target)
{
    // Deleting first drops the subkeys of columns that no longer exist.
    store.deleteKey(key);
    store.openKey(key, true);
    store.writeBool(QStringLiteral("AutoWidth"), target.autoWidth());
    store.writeBool(QStringLiteral("AutoHeight"), target.autoHeight());
    store.writeInteger(QStringLiteral("RowHeight"), target.rowHeight());
    if (target.isTreeList()) {
        store.writeBool(QStringLiteral("ShowFooter"), target.footerVisible());
    } else {
        store.writeBool(QStringLiteral("ShowSummaryFooter"), target.footerVisible());
        store.writeBool(QStringLiteral("ShowGroupPanel"), target.groupPanelVisible());
        store.writeBool(QStringLiteral("ShowRowFooter"), target.groupFootersVisible());
    }
    QHeaderView *header = target.layoutHeader();
    const QList<int> groups = target.groupColumns();
    // The loop runs over logical indices; fixed columns are never stored.
    for (int column = 0; column < header->count(); ++column) {
        if (target.isFixedColumn(column))
            continue;
        store.openKey(columnKey(key, target.columnCaption(column)), true);
        store.writeInteger(QStringLiteral("Alignment"), target.columnAlignment(column));
        store.writeInteger(QStringLiteral("Width"), header->sectionSize(column));
        store.writeInteger(QStringLiteral("Index"), header->visualIndex(column));
        store.writeBool(QStringLiteral("Visible"), !header->isSectionHidden(column));
        // indexOf gives the grouping level, or -1 when the column is not grouped.
        store.writeInteger(QStringLiteral("GroupIndex"), int(groups.indexOf(column)));
        store.writeInteger(QStringLiteral("Summary"), int(target.footerSummary(column)));
        if (!target.isTreeList())
            store.writeInteger(QStringLiteral("SummaryItem"), int(target.groupSummary(column)));
        // For example, column 3 sorted descending stores 2 and every other column stores 0.
        const int sort = target.sortColumn() != column              ? 0
                         : target.sortOrder() == Qt::AscendingOrder ? 1
                                                                    : 2;
        store.writeInteger(QStringLiteral("SortOrder"), sort);
    }
    store.closeKey();
}

void load(RegistryStore &store, const QString &key, ILayoutTarget &target)
{
    if (!store.keyExists(key))
        return;
    // Ungrouping may change the view, and with it the header (the old one may be deleted).
    QPointer<QHeaderView> header = target.layoutHeader();
    // The original repaint state is remembered so it can be restored on every exit.
    bool updates = header->updatesEnabled();
    header->setUpdatesEnabled(false);
    try {
        store.openKey(key, false);
        target.setAutoWidth(store.readBool(QStringLiteral("AutoWidth")));
        target.setAutoHeight(store.readBool(QStringLiteral("AutoHeight")));
        if (store.valueExists(QStringLiteral("RowHeight")))
            target.setRowHeight(store.readInteger(QStringLiteral("RowHeight")));
        const QString footer = target.isTreeList() ? QStringLiteral("ShowFooter")
                                                   : QStringLiteral("ShowSummaryFooter");
        if (store.valueExists(footer))
            target.setFooterVisible(store.readBool(footer));
        if (!target.isTreeList()) {
            if (store.valueExists(QStringLiteral("ShowGroupPanel")))
                target.setGroupPanelVisible(store.readBool(QStringLiteral("ShowGroupPanel")));
            if (store.valueExists(QStringLiteral("ShowRowFooter")))
                target.setGroupFootersVisible(store.readBool(QStringLiteral("ShowRowFooter")));
            // The grouping is cleared before the columns are read, so the stored grouping alone
            // decides the result once it is applied after the loop.
            target.setGroupColumns({});
            // If clearing replaced the header, the old one gets its state back when the QPointer
            // shows it still exists, and the new one is suspended in its place.
            if (QHeaderView *shown = target.layoutHeader(); shown != header) {
                if (header)
                    header->setUpdatesEnabled(updates);
                header = shown;
                updates = header->updatesEnabled();
                header->setUpdatesEnabled(false);
            }
        }
        // std::map keeps keys sorted, so positions apply from left to right and grouping levels
        // keep their order even with gaps; levels 0 and 2 become a two-column grouping.
        std::map<int, int> groupAt, columnAt; // level / position -> column
        int sortColumn = -1;
        Qt::SortOrder sortOrder = Qt::AscendingOrder;
        for (int column = 0; column < header->count(); ++column) {
            const QString sub = columnKey(key, target.columnCaption(column));
            // Fixed columns and columns without a subkey keep their current settings.
            if (target.isFixedColumn(column) || !store.keyExists(sub))
                continue;
            store.openKey(sub, false);
            if (!target.isTreeList() && store.valueExists(QStringLiteral("GroupIndex"))) {
                const int level = store.readInteger(QStringLiteral("GroupIndex"));
                if (level >= 0)
                    groupAt[level] = column;
            }
            if (store.valueExists(QStringLiteral("Summary")))
                target.setFooterSummary(column,
                                        SummaryType(store.readInteger(QStringLiteral("Summary"))));
            if (!target.isTreeList() && store.valueExists(QStringLiteral("SummaryItem")))
                target.setGroupSummary(
                    column, SummaryType(store.readInteger(QStringLiteral("SummaryItem"))));
            if (store.valueExists(QStringLiteral("SortOrder"))) {
                const int sort = store.readInteger(QStringLiteral("SortOrder"));
                // Only 1 and 2 select a sort, and the last column read with one of them wins.
                if (sort > 0) {
                    sortColumn = column;
                    sortOrder = sort == 1 ? Qt::AscendingOrder : Qt::DescendingOrder;
                }
            }
            // Unlike the values above, these four are read without an existence check.
            target.setColumnAlignment(column, store.readInteger(QStringLiteral("Alignment")));
            header->resizeSection(column, store.readInteger(QStringLiteral("Width")));
            header->setSectionHidden(column, !store.readBool(QStringLiteral("Visible")));
            columnAt[store.readInteger(QStringLiteral("Index"))] = column;
        }
        // Moving in ascending order of target position puts each column where the later moves
        // expect it; the targets are clamped to the section range.
        for (const auto &[position, column] : columnAt)
            header->moveSection(header->visualIndex(column),
                                qBound(0, position, header->count() - 1));
        QList<int> groups;
        for (const auto &[level, column] : groupAt)
            groups.append(column);
        // An empty list is not set again, since the grouping was already cleared above.
        if (!groups.isEmpty())
            target.setGroupColumns(groups);
        if (sortColumn >= 0)
            target.setSort(sortColumn, sortOrder);
        store.closeKey();
    } catch (...) {
        if (header)
            header->setUpdatesEnabled(updates);
        store.closeKey();
        throw;
    }
    if (header)
        header->setUpdatesEnabled(updates);
}

} // namespace widgets::GridLayoutRecord
