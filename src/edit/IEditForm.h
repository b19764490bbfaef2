#pragma once
#include <QString>

class TMetaTable;

namespace db {
class Query;
}

// What a browser asks of an edit form: the table it edits, then one add or edit to prepare.
// A browser finds it with dynamic_cast<IEditForm *>(form); a form without it is simply shown.
class IEditForm {
public:
    virtual ~IEditForm() = default;
    // mode 1 edits the dataset's current row, 0 adds one; linkValue and linkColumn fix a link
    // column (-1 and empty for none); parentId fills Parent_ID (0 for none).
    virtual void PrepareEdit(int mode, db::Query *dataSet, qint32 linkValue,
                             const QString &linkColumn, qint32 parentId) = 0;
    virtual void SetTable(TMetaTable *table) = 0;
};
