#pragma once
#include <QStyledItemDelegate>

namespace widgets {

class GridBehaviour;

// Cell drawing of a grouping grid: deleted rows on silver, cells of the range on
// RGB 217, 217, 242 (both not on the focused cell), then the owner's styler.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(GridBehaviour *grid);
    void setRowHeight(int height) { m_rowHeight = height; } // 0: the font's
    int rowHeight() const { return m_rowHeight; }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    GridBehaviour *m_grid;
    int m_rowHeight = 0;
};

} // namespace widgets
