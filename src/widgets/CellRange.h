#pragma once
#include <QPersistentModelIndex>

namespace widgets {

// The rectangle of cells dragged with the mouse: rows among the anchor's siblings and
// visible column positions. It exists when both corners are set and differ.
struct CellRange {
    int anchorRow = -1, anchorColumn = -1;
    int endRow = -1, endColumn = -1;
    QPersistentModelIndex parent; // the anchor row's parent
    bool dragging = false;

    bool exists() const
    {
        return anchorRow >= 0 && anchorColumn >= 0 && endRow >= 0 && endColumn >= 0 &&
               (anchorRow != endRow || anchorColumn != endColumn);
    }
    void clear() { *this = CellRange(); }
    int top() const { return qMin(anchorRow, endRow); }
    int bottom() const { return qMax(anchorRow, endRow); }
    int left() const { return qMin(anchorColumn, endColumn); }
    int right() const { return qMax(anchorColumn, endColumn); }
    bool contains(int row, int visualColumn) const
    {
        return exists() && row >= top() && row <= bottom() && visualColumn >= left() &&
               visualColumn <= right();
    }
};

} // namespace widgets
