/*
 * Orders controls by their bounds for the tab order, comparing rows first and columns second, with
 * edges rounded to a 5-pixel grid.
 */
#include "TabOrderCompare.h"

namespace {

int floor5(int x)
{
    // Rounds down for non-negative x, 17 gives 15; for negative x the C++ remainder makes it round
    // toward zero, -3 gives 0.
    return x - x % 5;
}

} // namespace

int ComparePositions(const QRect &a, const QRect &b)
{
    const int aTop = floor5(a.top()), aBottom = floor5(a.top() + a.height());
    const int bTop = floor5(b.top()), bBottom = floor5(b.top() + b.height());
    // a comes first only when both its top and bottom edges are higher; a 10..30 against b 12..42
    // rounds to tops 10 and 10, so the rows tie and the columns decide.
    if (aTop < bTop && aBottom < bBottom)
        return -1;
    if (aTop > bTop && aBottom > bBottom)
        return 1;
    const int aLeft = floor5(a.left()), aRight = floor5(a.left() + a.width());
    const int bLeft = floor5(b.left()), bRight = floor5(b.left() + b.width());
    if (aLeft < bLeft && aRight < bRight)
        return -1;
    if (aLeft > bLeft && aRight > bRight)
        return 1;
    return 0;
}

QList<int> PositionOrder(const QList<QRect> &bounds)
{
    QList<int> order;
    for (int i = 0; i < bounds.size(); ++i) {
        int at = order.size();
        // Each index moves left past every earlier one that it compares before and stops at the
        // first it does not; ties keep their input order.
        while (at > 0 && ComparePositions(bounds[i], bounds[order[at - 1]]) < 0)
            --at;
        order.insert(at, i);
    }
    return order;
}
