#pragma once
#include "FieldType.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace db {

struct PrefetchedRows;

class Connection;
class Query;
class QueryData;
class Statement;
struct CellView;

enum class DatasetState { Inactive, Browse, Edit, Insert };

// One column of an open query, bound to the query's current row.
class Field {
public:
    QString name() const;
    FieldType type() const;
    int index() const { return m_index; }
    int size() const; // declared size of text columns, 0 when unknown

    QString displayLabel() const; // caption; the name until set
    void setDisplayLabel(const QString &label);
    bool isVisible() const;
    void setVisible(bool visible);
    QString displayFormat() const;
    void setDisplayFormat(const QString &format);

    // Reads of the current row; Null reads as 0, "" or the zero date.
    bool isNull() const;
    QVariant value() const; // invalid QVariant for Null
    qint64 asInteger() const;
    double asFloat() const;
    QString asString() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    // Only in the Edit or Insert state.
    void setValue(const QVariant &value);
    void clear();

private:
    friend class Query;
    Field(Query *query, int index) : m_query(query), m_index(index) {}
    Query *m_query;
    int m_index;
};

// The rows of a query set aside while its statement runs again (Query::setRowsAside), so
// that a window whose refresh fails can go on showing them.
class RowsAside {
public:
    RowsAside();
    ~RowsAside();
    RowsAside(RowsAside &&other) noexcept;
    RowsAside &operator=(RowsAside &&other) noexcept;
    // Whether rows of an open query are held.
    explicit operator bool() const;

private:
    friend class Query;
    struct Data;
    std::unique_ptr<Data> d;
};

// A statement and, when it returns rows, its rows kept in memory with a current row.
// Changes go to the table named by the dynamic property "Unique Table", by key `id`.
class Query {
public:
    explicit Query(Connection *connection = nullptr);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    void setConnection(Connection *connection);
    Connection *connection() const;

    void setSql(const QString &text);           // lines joined by CR LF
    void setSqlLines(const QStringList &lines); // joined with CR LF
    QString sql() const;

    // With parameter parsing on (the default), ":name" outside strings and comments is a
    // parameter; its value is bound, never spliced into the text.
    void setParamCheck(bool on);
    bool paramCheck() const;
    QStringList paramNames() const;
    void setParam(const QString &name, const QVariant &value);

    void open(); // a statement that returns rows
    // The next open() takes these rows instead of running the statement, when they were read
    // for the query's text as it is then and it has no parameters.
    void setPrefetched(std::unique_ptr<PrefetchedRows> rows);
    int execSql(); // one that does not; rows affected
    void close();
    bool isOpen() const;
    DatasetState state() const;

    // Navigation.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    int recNo() const; // 0-based current row, -1 when empty
    void setRecNo(int row);
    bool isEmpty() const { return recordCount() == 0; }

    // Fields: by position or by name ignoring case.
    int fieldCount() const;
    Field &field(int index);
    Field *findField(const QString &name);
    Field &fieldByName(const QString &name); // throws DbError when missing
    QVariant value(const QString &name) const;
    // Moves a field to another position among the fields; kept while a reopened statement
    // has the same columns.
    void setFieldPosition(Field &field, int position);

    // Random access for models, without moving the current row; position as in field().
    QVariant valueAt(int row, int position) const;
    bool isNullAt(int row, int position) const;
    QString stringAt(int row, int position) const;
    // The stored value itself (text as UTF-8 in the rows' memory) for bulk readers.
    CellView cellAtPosition(int row, int position) const;

    // Changes.
    void edit();
    void insert(); // appends a new row and makes it current
    void setValue(const QString &name, const QVariant &value);
    void post(); // writes to the unique table; an engine error leaves the row in its state
    void cancel();
    bool locate(qint64 id); // by the field "id"
    void resync();          // re-reads the current row through "Resync Command" (? = id)

    // ADO-style dynamic properties: "Unique Table", "Update Criteria", "Resync Command",
    // "Update Resync".
    void setDynamicProperty(const QString &name, const QString &value);
    QString dynamicProperty(const QString &name) const;

    // Takes the rows, fields and current row of an open query away, leaving it closed (an
    // edit in progress is cancelled); putRowsBack makes the query as it was when they were
    // taken, whatever ran in between.
    RowsAside setRowsAside();
    void putRowsBack(RowsAside &&rows);

    // Bytes held by the rows in memory.
    size_t memoryUsed() const;

    // Mark of a row deleted from the in-memory set (kept for counters and models).
    void removeCurrentRow();

private:
    friend class Field;
    CellView cellAt(int row, int column) const;
    CellView currentCell(int column) const;
    int columnOf(int position) const; // result column of the field at position, or -1
    void checkBrowseMode();
    void requireEditing() const;
    void bindParameters(Statement &statement, const QVariant &positional) const;
    void buildFields();
    QString uniqueTable() const;
    int keyColumn(const QString &table) const;
    void writeRow(const QString &table, int key);
    void readBack(qint64 id, const QString &table, int key);
    std::unique_ptr<QueryData> d;
};

} // namespace db
