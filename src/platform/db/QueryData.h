#pragma once
#include "CellValue.h"
#include "PrefetchedRows.h"
#include "Query.h"
#include "RowStore.h"

#include <QHash>
#include <vector>

namespace db {

struct FieldInfo {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;
    QString label;
    bool visible = true;
    QString format;
    QString table;  // origin table, empty for an expression
    QString origin; // origin column
};

class QueryData {
public:
    Connection *connection = nullptr;
    QString sql;
    bool paramCheck = true;
    QStringList paramNames;
    QHash<QString, QVariant> params; // lower-case name -> value

    bool open = false;
    DatasetState state = DatasetState::Inactive;
    RowStore rows;
    std::vector<FieldInfo> infos;
    std::vector<std::unique_ptr<Field>> fields;
    int current = -1;
    bool bof = true;
    bool eof = true;

    std::vector<EditCell> buffer; // the row being edited or inserted
    std::vector<bool> changed;

    QHash<QString, QString> properties; // lower-case name -> value
    std::unique_ptr<PrefetchedRows> prefetched;
};

} // namespace db
