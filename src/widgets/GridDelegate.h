#pragma once
#include <QStyledItemDelegate>

class QWidget;

namespace widgets {

class GridBehaviour;

// The one row height of every grid when none is set: a line of the view's font with room for
// descenders and the state picture. Wrapped text stays within it.
int DefaultRowHeight(const QWidget *view);

// Long text is cut in the middle, where editions of one title still differ at their ends;
// wrapping only where the row holds two lines, else a cell would show its first word alone.
void FitTextToRow(QStyleOptionViewItem *option);

// Cell drawing of a grouping grid: deleted rows on silver, cells of the range on
// RGB 217, 217, 242 (both not on the focused cell), then the owner's styler.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(GridBehaviour *grid);
    void setRowHeight(int height) { m_rowHeight = height; } // 0: DefaultRowHeight
    int rowHeight() const { return m_rowHeight; }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    GridBehaviour *m_grid;
    int m_rowHeight = 0;
};

} // namespace widgets
