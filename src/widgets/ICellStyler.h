#pragma once
#include <QColor>
#include <QFont>
#include <optional>

namespace widgets {

// How one cell is drawn; the grid fills in its own colours (deleted rows, the cell range)
// before the owner is asked.
struct CellStyle {
    std::optional<QColor> background;
    std::optional<QColor> foreground;
    std::optional<QFont> font;
};

// Text colour for a cell painted in a fixed colour: the theme's text colour is made for the
// theme's base, and light text on a light row (or dark on dark) cannot be read.
inline QColor ReadableTextOn(const QColor &background)
{
    return background.lightness() >= 128 ? QColor(Qt::black) : QColor(Qt::white);
}

// Colouring of cells by the grid's owner (journals colour lent or overdue rows).
class ICellStyler {
public:
    virtual ~ICellStyler() = default;
    // sourceRow and column are the dataset model's; selected is true for the focused cell.
    virtual void styleCell(int sourceRow, int column, bool selected, CellStyle &style) const = 0;
};

} // namespace widgets
