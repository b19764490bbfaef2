#pragma once
#include <QList>
#include <QRect>

// Screen-position order of two controls by their bounds: lines top to bottom, and within a
// line (coordinates rounded down to multiples of 5) left to right. Negative when a comes
// first, positive when b does, 0 when neither does.
int ComparePositions(const QRect &a, const QRect &b);

// Indexes of bounds in position order. The order is not a strict weak ordering (a tall control
// beside two short ones), so a plain insertion sort is used: it never leaves the list.
QList<int> PositionOrder(const QList<QRect> &bounds);
