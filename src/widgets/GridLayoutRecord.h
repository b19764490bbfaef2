#pragma once
#include "GridRoles.h"

#include <QList>
#include <QString>

class QHeaderView;
class RegistryStore;

namespace widgets {

// What the layout record reads and writes of a grid or a tree list.
class ILayoutTarget {
public:
    virtual ~ILayoutTarget() = default;
    virtual bool isTreeList() const = 0;
    virtual QHeaderView *layoutHeader() const = 0;
    virtual QString columnCaption(int column) const = 0;
    virtual bool isFixedColumn(int) const { return false; }
    virtual int columnAlignment(int column) const = 0;
    virtual void setColumnAlignment(int column, int alignment) = 0;
    virtual SummaryType footerSummary(int column) const = 0;
    virtual void setFooterSummary(int column, SummaryType type) = 0;
    virtual bool autoWidth() const = 0;
    virtual void setAutoWidth(bool on) = 0;
    virtual bool autoHeight() const = 0;
    virtual void setAutoHeight(bool on) = 0;
    virtual int rowHeight() const = 0;
    virtual void setRowHeight(int height) = 0;
    virtual bool footerVisible() const = 0;
    virtual void setFooterVisible(bool on) = 0;
    // Data grid only.
    virtual bool groupPanelVisible() const { return false; }
    virtual void setGroupPanelVisible(bool) {}
    virtual bool groupFootersVisible() const { return false; }
    virtual void setGroupFootersVisible(bool) {}
    virtual QList<int> groupColumns() const { return {}; }
    virtual void setGroupColumns(const QList<int> &) {}
    virtual SummaryType groupSummary(int) const { return SummaryType::None; }
    virtual void setGroupSummary(int, SummaryType) {}
    // Sorting: column -1 for none.
    virtual int sortColumn() const = 0;
    virtual Qt::SortOrder sortOrder() const = 0;
    virtual void setSort(int column, Qt::SortOrder order) = 0;
};

// The grid layout record under key + "\" + name: the grid's own values and one subkey per
// column named by its caption ("Alignment", "Width", "Index", "Visible", "GroupIndex",
// "Summary", "SummaryItem", and "SortOrder": 0 none, 1 ascending, 2 descending). Columns
// stored but gone are skipped; a value missing from an existing key raises RegistryError.
namespace GridLayoutRecord {

void save(RegistryStore &store, const QString &key, ILayoutTarget &target);
void load(RegistryStore &store, const QString &key, ILayoutTarget &target);

} // namespace GridLayoutRecord
} // namespace widgets
