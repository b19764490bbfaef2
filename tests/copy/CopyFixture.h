#pragma once
// Catalogues to move between the engines: a demo catalogue in a file with every kind of row
// the program writes, and a reading of a whole catalogue that is the same on either engine.
#include "PgCluster.h"
#include "TestDatabase.h"
#include "platform/db/Connection.h"
#include "platform/db/Driver.h"
#include "platform/db/RowStore.h"

#include <QFile>
#include <QMap>
#include <QStringList>
#include <QtTest>
#include <algorithm>
#include <sqlite3.h>

namespace copytest {

// Beyond the demo rows: a second user with a password, rights, a saved filter, a column
// setting, pictures (more than are read in one step), history with two versions of one row, awkward
// text and times of day, and a note removed for real, so the notes' counter is ahead of their ids.
inline const char *extraSql = R"(
INSERT INTO OK_Staff (id, Name, Family) VALUES (1, 'Мария', 'Иванова');
INSERT INTO _users (id, Login, Staff_ID, IsAdmin, Del, PasswordHash)
  VALUES (2, 'Маша', 1, 0, 0, '$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA');
INSERT INTO _Right_Objects (object_id, user_id, Level, RFI) VALUES (2533, 2, 1, NULL);
INSERT INTO _Right_Rows (object_id, user_id, row_id) VALUES (2533, 2, 1), (2533, 2, 2);
INSERT INTO _RegistersFilters (id, Name, Creator, Register_id, Del, IsHidden)
  VALUES (1, 'Мои книги', 1, 1, 0, -1);
INSERT INTO _FilterData (RegisterFilter_id, Field, Data, GroupType, ToX, AggType)
  VALUES (1, '2533.5', '(Table_0.[Name] like ''%а%'') /*Text*/', NULL, -1, 2);
INSERT INTO _RegistersColumnsUserSettings (RegisterColumn_ID, User_ID, Visible) VALUES (1, 2, 0);
INSERT INTO _Images (table_id, line_id, Img, Extension, Description, Del, DateCreate)
  VALUES (2533, 1, x'89504E470D0A1A0A0000FF00', '.png', 'Обложка', 0, 45000.75);
WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 45)
  INSERT INTO _Images (table_id, line_id, Img, Extension) SELECT 2534, n, randomblob(n * 10), '.jpg'
  FROM s;
INSERT INTO hl_Books_history SELECT * FROM hl_Books WHERE id <= 3;
INSERT INTO hl_Books_history SELECT * FROM hl_Books WHERE id = 1;
INSERT INTO hl_People (FIO, Adress, Status, DateCreate)
  VALUES ('O''Brien "Том"', 'строка 1' || char(10) || 'строка 2', NULL, 45123.999988426);
INSERT INTO _Note (id, type_id, object_id, note_text, DateCreate)
  VALUES (900, 2533, 1, 'удалённая', 45000.5);
DELETE FROM _Note WHERE id = 900;
)";

inline void execFile(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close_v2(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

// The demo catalogue (db/demo.sql) and the rows above, in the test's file.
inline void fillDemo(const QString &path)
{
    QFile demo(testsupport::sourcePath(QStringLiteral("db/demo.sql")));
    QVERIFY(demo.open(QIODevice::ReadOnly));
    execFile(path, "BEGIN;\n" + demo.readAll() + "\n" + QByteArray(extraSql) + "\nCOMMIT;");
}

inline QString fileConnection(const QString &path)
{
    return QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;").arg(path);
}

// Rows of an engine's own text (no translation).
inline void rawRows(db::Connection &c, const QString &sql, db::RowStore &rows,
                    QStringList *names = nullptr)
{
    const QByteArray utf8 = sql.toUtf8();
    int offset = 0;
    auto statement = c.driver()->prepare(utf8, offset);
    statement->run(&rows);
    if (names)
        for (int i = 0; i < statement->columnCount(); ++i)
            *names << statement->column(i).name.toLower();
}

inline QString cellText(const db::CellView &cell)
{
    switch (cell.kind) {
    case db::CellKind::Null:
        return QStringLiteral("NULL");
    case db::CellKind::Integer:
        return QString::number(cell.integer);
    case db::CellKind::Real:
        if (cell.real == std::floor(cell.real) && std::fabs(cell.real) < 1e18)
            return QString::number(qint64(cell.real));
        return QString::number(cell.real, 'g', 17);
    case db::CellKind::Text:
        return QLatin1Char('\'') + QString::fromUtf8(cell.data, cell.size) + QLatin1Char('\'');
    case db::CellKind::Blob:
        return QStringLiteral("x") + QString::fromLatin1(QByteArray(cell.data, cell.size).toHex());
    }
    return {};
}

// The catalogue's tables (not the engine's own ones) in lower case.
inline QStringList tablesOf(db::Connection &c)
{
    const bool server = c.provider() == QLatin1String("PostgreSQL");
    db::RowStore rows;
    rawRows(c,
            server ? QStringLiteral("select c.relname::text from pg_class c join pg_namespace n"
                                    " on n.oid = c.relnamespace where c.relkind = 'r'"
                                    " and n.nspname = current_schema()"
                                    " and c.relname <> '_column_names'")
                   : QStringLiteral("select name from pragma_table_list where schema = 'main'"
                                    " and type = 'table' and substr(name, 1, 7) <> 'sqlite_'"),
            rows);
    QStringList names;
    for (int r = 0; r < rows.rowCount(); ++r)
        names << cellText(rows.cell(r, 0)).mid(1).chopped(1).toLower();
    names.sort();
    return names;
}

// Every row of every table: "column=value" pairs by column name, rows sorted.
inline QMap<QString, QStringList> dump(db::Connection &c)
{
    QMap<QString, QStringList> out;
    for (const QString &table : tablesOf(c)) {
        db::RowStore rows;
        QStringList names;
        rawRows(c, QStringLiteral("select * from ") + c.driver()->quoteName(table), rows, &names);
        QStringList lines;
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList cells;
            for (int i = 0; i < names.size(); ++i)
                cells << names[i] + QLatin1Char('=') + cellText(rows.cell(r, i));
            cells.sort();
            lines << cells.join(QLatin1Char('|'));
        }
        lines.sort();
        out.insert(table, lines);
    }
    return out;
}

// Compares two readings table by table, naming the first row that differs.
inline void compareDumps(const QMap<QString, QStringList> &actual,
                         const QMap<QString, QStringList> &expected)
{
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QStringList &got = actual[it.key()];
        QVERIFY2(got.size() == it->size(), qPrintable(QStringLiteral("%1: %2 rows, expected %3")
                                                          .arg(it.key())
                                                          .arg(got.size())
                                                          .arg(it->size())));
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(got[i] == (*it)[i], qPrintable(it.key() + QStringLiteral(":\n  ") + got[i] +
                                                    QStringLiteral("\n  ") + (*it)[i]));
    }
}

inline qint64 count(db::Connection &c, const QString &table)
{
    db::RowStore rows;
    rawRows(c, QStringLiteral("select count(*) from ") + c.driver()->quoteName(table), rows);
    return rows.cell(0, 0).integer;
}

} // namespace copytest
