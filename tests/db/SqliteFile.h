#pragma once
// The catalogue file opened with the sqlite3 C API directly, for checks of its structure
// and rows that must not depend on the data-access layer.
#include <QString>
#include <QVariant>
#include <QVector>

struct sqlite3;

class SqliteFile {
public:
    explicit SqliteFile(const QString &path);
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    // Every row of a statement; integers, reals, texts and Nulls as QVariant.
    // Throws std::runtime_error with the engine's message when the statement fails.
    QVector<QVariantList> rows(const QString &sql) const;
    QVariant value(const QString &sql) const;
    void exec(const QString &sql) const;
    sqlite3 *handle() const { return m_db; }

    // (name, declared type, not null, default, pk) of each column, in table order.
    QVector<QVariantList> columns(const QString &table) const;
    // True when some index of the table starts with the column.
    bool hasIndexOn(const QString &table, const QString &column) const;

private:
    sqlite3 *m_db = nullptr;
};
