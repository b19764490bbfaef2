#pragma once

class QWidget;

// Gives the children of control, and theirs in turn, a tab order that follows their positions
// on screen (see ComparePositions): the focus chain visits each child's subtree before the
// next child.
void AssignTabOrder(QWidget *control);
