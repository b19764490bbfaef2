/*
 * Reads a GroupingGrid or a TreeList into a GridSource: the model, dataset, header, font and
 * footer summary. gridSourceOf chooses by the widget's type and leaves the source invalid for any
 * other widget. nodes walks the model depth first with an explicit stack. visibleColumns follows
 * the header's visual order. caption and columnWidth use model and header without checks, so
 * callers test isValid first. The footerSummary lambdas hold the widget pointer and must not
 * outlive the widget.
 */
#include "GridSource.h"

#include "widgets/DatasetModel.h"
#include "widgets/GroupingGrid.h"
#include "widgets/GroupingModel.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListModel.h"

#include <QHeaderView>
#include <QTreeView>

std::vector<GridSource::Node> GridSource::nodes() const
{
    std::vector<Node> out;
    if (!model)
        return out;
    // The dataset row count is only an estimate; group rows in a grouped grid make the list
    // longer.
    out.reserve(size_t(dataset ? dataset->rowCount() : 0));
    // Explicit stack: deep trees must not exhaust the call stack.
    struct Frame {
        QModelIndex parent;
        int row, count, level;
    };
    // Each frame holds a parent, the next row to visit, that parent's row count and its children's
    // level. Top-level rows have level 0.
    std::vector<Frame> stack{{QModelIndex(), 0, model->rowCount(), 0}};
    while (!stack.empty()) {
        // top is read and advanced before any push, because a push can move the stack's elements.
        Frame &top = stack.back();
        if (top.row >= top.count) {
            stack.pop_back();
            continue;
        }
        const QModelIndex index = model->index(top.row++, 0, top.parent);
        const int level = top.level;
        const auto kind = widgets::RowKind(index.data(widgets::RowKindRole).toInt());
        // Skipping a group footer also skips its children, since they are never pushed.
        if (kind == widgets::RowKind::GroupFooter)
            continue;
        const int sourceRow =
            kind == widgets::RowKind::Group ? -1 : index.data(widgets::SourceRowRole).toInt();
        out.push_back({index, level, sourceRow});
        // Children are pushed right after their parent is emitted, whether it is expanded or not.
        // This gives pre-order output: each parent directly followed by its subtree.
        if (const int children = model->rowCount(index); children > 0)
            stack.push_back({index, 0, children, level + 1});
    }
    return out;
}

std::vector<int> GridSource::visibleColumns() const
{
    std::vector<int> columns;
    if (!header)
        return columns;
    // Visual positions map to logical columns. If logical columns 0, 1 and 2 are shown as 2, 0, 1
    // and column 0 is hidden, the result is {2, 1}.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns.push_back(logical);
    }
    return columns;
}

QString GridSource::caption(int column) const
{
    return model->headerData(column, Qt::Horizontal).toString();
}

int GridSource::columnWidth(int column) const
{
    return header->sectionSize(column);
}

bool GridSource::hasRows() const
{
    return model && model->rowCount() > 0;
}

GridSource gridSourceOf(QWidget *grid)
{
    GridSource source;
    if (auto *grouping = qobject_cast<widgets::GroupingGrid *>(grid)) {
        source.model = grouping->model();
        source.dataset = grouping->dataset();
        source.header = grouping->header();
        source.grouped = !grouping->groupColumns().isEmpty();
        source.font = grouping->view()->font();
        source.footerSummary = [grouping](int column) { return grouping->footerSummary(column); };
    } else if (auto *tree = qobject_cast<widgets::TreeList *>(grid)) {
        source.model = tree->model();
        source.dataset = tree->dataset();
        source.header = tree->view()->header();
        source.font = tree->view()->font();
        source.footerSummary = [tree](int column) { return tree->footerSummary(column); };
    }
    // The header's button colour is taken only when a header exists, so an invalid source keeps a
    // default QColor.
    if (source.header)
        source.headerColor = source.header->palette().color(QPalette::Button);
    return source;
}
