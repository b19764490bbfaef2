#include "GridDelegate.h"

#include "DatasetModel.h"
#include "GridBehaviour.h"

#include <QAbstractItemView>

namespace widgets {

GridDelegate::GridDelegate(GridBehaviour *grid) : QStyledItemDelegate(grid->view()), m_grid(grid) {}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (m_rowHeight > 0)
        size.setHeight(m_rowHeight);
    return size;
}

void GridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const int source = index.data(SourceRowRole).toInt();
    if (index.data(RowKindRole).toInt() == int(RowKind::GroupFooter)) {
        option->backgroundBrush = m_grid->view()->palette().alternateBase();
        return;
    }
    DatasetModel *dataset = m_grid->dataset();
    if (!dataset || source < 0)
        return;
    const bool focused = index == m_grid->view()->currentIndex();
    CellStyle style;
    if (!focused && dataset->isDeleted(source))
        style.background = QColor(192, 192, 192);
    if (!focused && m_grid->cellInRange(index))
        style.background = QColor(217, 217, 242);
    if (const ICellStyler *styler = dataset->cellStyler())
        styler->styleCell(source, index.column(), focused, style);
    if (style.background)
        option->backgroundBrush = *style.background;
    if (style.foreground)
        option->palette.setColor(QPalette::Text, *style.foreground);
    else if (style.background)
        option->palette.setColor(QPalette::Text, ReadableTextOn(*style.background));
    if (style.font)
        option->font = *style.font;
}

} // namespace widgets
