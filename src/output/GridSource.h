#pragma once
#include "widgets/GridRoles.h"

#include <QColor>
#include <QFont>
#include <QModelIndex>
#include <QString>
#include <functional>
#include <vector>

class QAbstractItemModel;
class QHeaderView;
class QWidget;

namespace widgets {
class DatasetModel;
}

// What the export and the print read of a grid (the grouping grid or a tree list): its rows
// in tree order, its visible columns in visible order with their widths, and its footer.
struct GridSource {
    QAbstractItemModel *model = nullptr;
    widgets::DatasetModel *dataset = nullptr;
    QHeaderView *header = nullptr;
    bool grouped = false; // a grouping grid with at least one grouping column
    QFont font;
    QColor headerColor;
    std::function<widgets::SummaryType(int column)> footerSummary;

    bool isValid() const { return model && dataset && header; }

    struct Node {
        QModelIndex index; // column 0
        int level = 0;
        int sourceRow = -1; // -1 for a group row
    };
    // Every node depth first, expanded or not; group rows included, group footers left out.
    std::vector<Node> nodes() const;
    // Dataset columns shown, in the order shown.
    std::vector<int> visibleColumns() const;
    QString caption(int column) const;
    int columnWidth(int column) const; // pixels
    bool hasRows() const;
};

// The source of a GroupingGrid or a TreeList; an invalid one for anything else.
GridSource gridSourceOf(QWidget *grid);
