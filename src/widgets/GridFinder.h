#pragma once
#include <QString>

class QAbstractItemView;
class QHeaderView;

namespace widgets {

// Text search over a grid or tree list: nodes in depth-first order (collapsed ones too),
// columns in index order; a cell matches when its column is shown and the text of its raw
// value contains the text, ignoring case. The found cell is focused (its parents expanded).
namespace GridFinder {

bool find(QAbstractItemView *view, const QHeaderView *header, const QString &text, bool byColumn,
          bool upward, bool fromStart);

} // namespace GridFinder
} // namespace widgets
