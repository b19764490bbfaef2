#pragma once
#include <QString>
#include <QtGlobal>

// How a dictionary browser was opened: a column fixed to a value (new rows get it too), the
// restriction a lookup's master column puts on it, and the rights object its rows are
// looked up under.
struct TBrowserInfo {
    QString FixedColumn;
    qint32 FixedValue = -1;
    qint32 ConstraintColumnId = -1;
    qint32 ConstraintValue = -1;
    QString RightName;
};
