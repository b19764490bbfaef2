#pragma once
// A typed in-memory copy of the visible columns and rows of an open query, so that a chart
// can read and sort a journal's result without moving the browser's current row.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

namespace db {
class Query;
}

class TMatrix {
public:
    enum Kind : quint8 {
        Text = 0,
        Integer = 1,
        Floating = 2,
        Boolean = 3,
        DateTime = 4,
        Other = 5
    };

    struct Column {
        quint8 Kind = Other;
        qint32 Size = 0;
        QString Name;
        QString FieldName;
        QString Caption;
        bool Marked = false;
    };

    struct Cell {
        QString Text;
        qint32 Integer = 0;
        double Float = 0;
        bool Bool = false;
        double DateTime = 0; // day number
        bool IsNull = false;
        bool Unsupported = false;
    };

    void LoadFrom(db::Query &query);
    int GetRowCount() const { return int(m_rows.size()); }
    int GetColumnCount() const { return int(m_columns.size()); }
    const Column &GetColumn(int index) const { return m_columns.at(index); }
    QVariant GetValue(int row, int column) const;
    void SortBy(int column);
    void Clear();

private:
    std::vector<Column> m_columns;
    std::vector<int> m_fields; // query field index of each column
    std::vector<std::vector<Cell>> m_rows;
};
