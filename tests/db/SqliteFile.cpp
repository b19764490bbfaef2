/*
 * Holds one sqlite3 connection opened read-write on an existing file and turns engine errors into
 * std::runtime_error. rows is the core reader: it prepares a statement, steps it and converts each
 * cell to a QVariant. value, columns and hasIndexOn are queries built on rows, while exec runs
 * whole scripts through sqlite3_exec.
 */
#include "SqliteFile.h"

#include <sqlite3.h>
#include <stdexcept>

SqliteFile::SqliteFile(const QString &path)
{
    // Without SQLITE_OPEN_CREATE, a missing file fails here instead of being created.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        // sqlite3 usually hands back a handle even when opening fails, so the message is read from
        // it before it is closed.
        const std::string message = sqlite3_errmsg(m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw std::runtime_error(message);
    }
}

SqliteFile::~SqliteFile()
{
    sqlite3_close(m_db);
}

QVector<QVariantList> SqliteFile::rows(const QString &sql) const
{
    sqlite3_stmt *stmt = nullptr;
    // Length -1 reads up to the terminating NUL. Only the first statement of sql is compiled, so
    // multi-statement scripts must go through exec.
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_db) + std::string(": ") + sql.toStdString());
    QVector<QVariantList> result;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                row << QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(stmt, i));
                break;
            case SQLITE_NULL:
                row << QVariant();
                break;
            // Text and blob cells both land here and are read as UTF-8 text.
            default:
                row << QVariant(QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, i))));
            }
        }
        result << row;
    }
    // The statement is finalized before rc is checked, so a failing step does not leak it.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(m_db) + std::string(": ") + sql.toStdString());
    return result;
}

QVariant SqliteFile::value(const QString &sql) const
{
    const auto all = rows(sql);
    // No rows or no columns give a null QVariant. For example, a count query yields its count,
    // while a select matching nothing yields QVariant().
    return all.isEmpty() || all.first().isEmpty() ? QVariant() : all.first().first();
}

void SqliteFile::exec(const QString &sql) const
{
    char *error = nullptr;
    // sqlite3_exec runs every statement in the string and stops at the first error.
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // error can stay null even on failure, hence the fallback text.
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(message + ": " + sql.toStdString());
    }
}

QVector<QVariantList> SqliteFile::columns(const QString &table) const
{
    // pk is 0 for columns outside the primary key, otherwise the column's 1-based position in it.
    return rows(QStringLiteral("select name, type, \"notnull\", dflt_value, pk "
                               "from pragma_table_info('%1')")
                    .arg(table));
}

bool SqliteFile::hasIndexOn(const QString &table, const QString &column) const
{
    // seqno 0 is an index's first key column, so an index on (Cat, Object_ID) counts for Cat but
    // not for Object_ID. Names compare case-insensitively.
    const auto n = value(QStringLiteral("select count(*) from pragma_index_list('%1') AS l "
                                        "where (select lower(name) from pragma_index_info(l.name) "
                                        "       where seqno = 0) = lower('%2')")
                             .arg(table, column));
    return n.toLongLong() > 0;
}
