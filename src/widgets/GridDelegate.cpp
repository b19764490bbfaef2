/*
 * Supplies the grids' shared row height and text fitting, plus a delegate that gives every cell
 * that one height and colours cells using the dataset behind the GridBehaviour. initStyleOption
 * applies its colours in order: group footers get the palette's alternate base, then deleted rows,
 * then range cells, and the dataset's styler comes last and can override them. Every path ends in
 * FitTextToRow.
 */
#include "GridDelegate.h"

#include "DatasetModel.h"
#include "GridBehaviour.h"

#include <QAbstractItemView>
#include <QStyle>

namespace widgets {

int DefaultRowHeight(const QWidget *view)
{
    const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    // For example, 16 px line spacing and a 16 px small icon give max(20, 18) = 20.
    return qMax(view->fontMetrics().lineSpacing() + 4, icon + 2);
}

void FitTextToRow(QStyleOptionViewItem *option)
{
    option->textElideMode = Qt::ElideMiddle;
    // Wrapping is kept only when the cell is two lines tall; a 20 px row with 16 px spacing is
    // below 32, so wrapping is turned off.
    if (option->rect.height() < 2 * option->fontMetrics.lineSpacing())
        option->features &= ~QStyleOptionViewItem::WrapText;
}

GridDelegate::GridDelegate(GridBehaviour *grid) : QStyledItemDelegate(grid->view()), m_grid(grid) {}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The width comes from the base class; the height is always the single row height.
    size.setHeight(m_rowHeight > 0 ? m_rowHeight : DefaultRowHeight(m_grid->view()));
    return size;
}

void GridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const int source = index.data(SourceRowRole).toInt();
    if (index.data(RowKindRole).toInt() == int(RowKind::GroupFooter)) {
        option->backgroundBrush = m_grid->view()->palette().alternateBase();
        FitTextToRow(option);
        return;
    }
    DatasetModel *dataset = m_grid->dataset();
    if (!dataset || source < 0) {
        FitTextToRow(option);
        return;
    }
    const bool focused = index == m_grid->view()->currentIndex();
    CellStyle style;
    // The range colour is assigned after the deleted colour, so it wins; the focused cell gets
    // neither.
    if (!focused && dataset->isDeleted(source))
        style.background = QColor(192, 192, 192);
    if (!focused && m_grid->cellInRange(index))
        style.background = QColor(217, 217, 242);
    if (const ICellStyler *styler = dataset->cellStyler())
        styler->styleCell(source, index.column(), focused, style);
    if (style.background)
        option->backgroundBrush = *style.background;
    // Without a set foreground, a set background gets a text colour chosen by ReadableTextOn.
    if (style.foreground)
        option->palette.setColor(QPalette::Text, *style.foreground);
    else if (style.background)
        option->palette.setColor(QPalette::Text, ReadableTextOn(*style.background));
    if (style.font) {
        option->font = *style.font;
        // The metrics are rebuilt so FitTextToRow's two-line test measures the new font.
        option->fontMetrics = QFontMetrics(option->font);
    }
    FitTextToRow(option);
}

} // namespace widgets
