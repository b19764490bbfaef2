// The home catalogue's metadata rows agree with the tables they describe, and its holder
// expression finds who has an item now.
#include "SqliteFile.h"
#include "TestDatabase.h"
#include "TestRunner.h"

#include <QtTest>
#include <sqlite3.h>

namespace {

// Violations of a consistency rule: the query lists the offending rows.
QStringList offenders(const SqliteFile &db, const QString &sql)
{
    // Each offending row becomes its cells joined by '|', e.g. (12, hl_Books) gives "12|hl_Books".
    // A consistent catalogue yields an empty list, and a failing QCOMPARE prints the offenders.
    QStringList out;
    for (const auto &row : db.rows(sql)) {
        QStringList cells;
        for (const auto &v : row)
            cells << v.toString();
        out << cells.join('|');
    }
    return out;
}

// Physical columns of every table, as (table, column) rows, for joins in the checks.
const char *const kPhysical = "(select lower(m.name) AS t, lower(p.name) AS c "
                              " from sqlite_master AS m, pragma_table_info(m.name) AS p "
                              " where m.type = 'table')";

// The value the replacement Now() returns. holder sets it before any query calls Now().
double fixedNow = 0;

// Registered with zero arguments, so the argument list is ignored.
void nowFunction(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_double(context, fixedNow);
}

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    // Each row is one query listing violators. Boolean flags in the catalogue are compared with -1
    // throughout.
    void consistent_data()
    {
        QTest::addColumn<QString>("offendingRows");
        const QString physical = QString::fromLatin1(kPhysical);
        // Table names compare lowercased against the physical table list.
        QTest::newRow("table objects name tables")
            << "select o.id, o.Name from _objects o join _tables t on t.object_id = o.id "
               "where lower(o.Name) not in (select t from " +
                   physical + ")";
        // Calculated columns and links carrying their own CalcSQL have no stored column. Every
        // other column must exist physically in its parent table.
        QTest::newRow("stored columns exist")
            << "select o.id, o.Name from _objects o join _columns c on c.object_id = o.id "
               "join _objects t on t.id = o.Parent_ID "
               "where c.IsCalc = 0 and not (c.IsLink = -1 and c.CalcSQL is not null) "
               "and not exists (select 1 from " +
                   physical + " p where p.t = lower(t.Name) and p.c = lower(o.Name))";
        QTest::newRow("columns belong to tables")
            << "select o.id from _objects o join _columns c on c.object_id = o.id "
               "where o.Parent_ID not in (select object_id from _tables)";
        // Links without a selector must name a catalogue table. Selector-governed links are
        // checked by the next row instead.
        QTest::newRow("links point at tables")
            << "select o.id, o.Name from _objects o join _columns c on c.object_id = o.id "
               "where c.IsLink = -1 and c.Selector_ID is null "
               "and (c.Link_Table_ID is null or c.Link_Table_ID not in "
               "     (select object_id from _tables))";
        // The selector must be a selector column of the same table as the link, i.e. share its
        // Parent_ID.
        QTest::newRow("governed links name a selector of their table")
            << "select o.id from _objects o join _columns c on c.object_id = o.id "
               "where c.Selector_ID is not null and not exists (select 1 from _objects s "
               " join _columns sc on sc.object_id = s.id where s.id = c.Selector_ID "
               " and sc.IsSelector = -1 and s.Parent_ID = o.Parent_ID)";
        QTest::newRow("selectors name tables")
            << "select Selector_id, Table_id from _SelectorsTables "
               "where Table_id not in (select object_id from _tables) "
               "or Selector_id not in (select object_id from _columns where IsSelector = -1)";
        // LineInfo must read "table.column" for a column of its own table, e.g. "hl_Books.Name"
        // passes when hl_Books has Name.
        QTest::newRow("line info names a column of its table")
            << "select o.Name, t.LineInfo from _objects o join _tables t on t.object_id = o.id "
               "where not exists (select 1 from " +
                   physical +
                   " p where p.t = lower(o.Name) and lower(t.LineInfo) = p.t || '.' || p.c)";
        // The <> of two booleans flags both directions. A table with HaveHistory -1 but no
        // <name>_history table is listed, and so is an unflagged table that has such a twin.
        QTest::newRow("history twin for every table that keeps history")
            << "select o.Name from _objects o join _tables t on t.object_id = o.id "
               "where (t.HaveHistory = -1) <> exists (select 1 from sqlite_master m "
               " where lower(m.name) = lower(o.Name) || '_history')";
        QTest::newRow("registers are objects")
            << "select object_id from _Registers where object_id not in "
               "(select id from _objects where Del = 0)";
        // The root is the row with neither parent nor link. Zero roots and two roots are both
        // listed.
        QTest::newRow("one main table per register")
            << "select r.object_id from _Registers r where (select count(*) from "
               "_RegistersTables rt where rt.Register_id = r.object_id "
               "and rt.Parent_id is null and rt.Link_Column_ID is null) <> 1";
        // A child register table must hang from a link column of its parent's table that points at
        // the child's table, within the same register.
        QTest::newRow("register tables hang from a link of the parent to them")
            << "select rt.id from _RegistersTables rt where rt.Parent_id is not null "
               "and not exists (select 1 from _RegistersTables p "
               " join _objects l on l.Parent_ID = p.Table_id "
               " join _columns c on c.object_id = l.id "
               " where p.id = rt.Parent_id and p.Register_id = rt.Register_id "
               " and l.id = rt.Link_Column_ID and c.IsLink = -1 "
               " and c.Link_Table_ID = rt.Table_id)";
        // The link used to reach a child table must be a visible register column of the parent
        // register table.
        QTest::newRow("links leading to register tables are visible")
            << "select rt.id from _RegistersTables rt where rt.Parent_id is not null "
               "and not exists (select 1 from _RegistersColumns rc where rc.RegisterTable_ID "
               " = rt.Parent_id and rc.Column_ID = rt.Link_Column_ID and rc.Visible = -1)";
        QTest::newRow("register columns name columns of their table")
            << "select rc.ID from _RegistersColumns rc "
               "join _RegistersTables rt on rt.id = rc.RegisterTable_ID "
               "where not exists (select 1 from _objects o join _columns c "
               " on c.object_id = o.id where o.id = rc.Column_ID "
               " and o.Parent_ID = rt.Table_id and o.Del = 0)";
        // Any repeated pair of register table and column is listed once per group.
        QTest::newRow("a column once per register table")
            << "select RegisterTable_ID, Column_ID from _RegistersColumns "
               "group by RegisterTable_ID, Column_ID having count(*) > 1";
        // An object id used both as a column and as a table or register is listed.
        QTest::newRow("object ids unique across catalogue kinds")
            << "select object_id from _columns where object_id in (select object_id from "
               "_tables union all select object_id from _Registers)";
    }
    // Each data row gets a fresh TestDatabase, opened directly through SqliteFile.
    void consistent()
    {
        QFETCH(QString, offendingRows);
        testsupport::TestDatabase copy;
        SqliteFile db(copy.path());
        QCOMPARE(offenders(db, offendingRows), QStringList());
    }

    // The four item kinds are built into the program as these catalogue ids.
    void itemKinds_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("caption");
        QTest::newRow("books") << 2533 << "hl_Books" << QStringLiteral("Книги");
        QTest::newRow("video") << 2534 << "hl_Video" << QStringLiteral("Видео");
        QTest::newRow("audio") << 2535 << "hl_Audio" << QStringLiteral("Аудио");
        QTest::newRow("other") << 2536 << "hl_Other" << QStringLiteral("Другое");
    }
    void itemKinds()
    {
        QFETCH(int, code);
        QFETCH(QString, table);
        QFETCH(QString, caption);
        testsupport::TestDatabase copy;
        SqliteFile db(copy.path());
        const auto rows = db.rows(QStringLiteral("select o.Name, o.LocalName, t.HaveHistory "
                                                 "from _objects o join _tables t "
                                                 "on t.object_id = o.id where o.id = %1")
                                      .arg(code));
        // Exactly one table object per code, with history kept (HaveHistory -1).
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), table);
        QCOMPARE(rows[0][1].toString(), caption);
        QCOMPARE(rows[0][2].toInt(), -1);
        // The register of the same caption has this table as its main table.
        QCOMPARE(db.value(QStringLiteral("select rt.Table_id from _objects o "
                                         "join _Registers r on r.object_id = o.id "
                                         "join _RegistersTables rt on rt.Register_id = o.id "
                                         "where o.LocalName = '%1' and rt.Parent_id is null")
                              .arg(caption))
                     .toInt(),
                 code);
        // The lending journal's selector offers it.
        QCOMPARE(db.value(QStringLiteral("select count(*) from _SelectorsTables st "
                                         "join _objects s on s.id = st.Selector_id "
                                         "where s.Name = 'Cat' and st.Table_id = %1")
                              .arg(code))
                     .toInt(),
                 1);
        // Its holder: the register table hl_People through the link FIOCalc, showing FIO.
        QCOMPARE(db.value(QStringLiteral("select count(*) from _objects o "
                                         "join _RegistersTables rt on rt.Register_id = o.id "
                                         "join _objects l on l.id = rt.Link_Column_ID "
                                         "join _objects p on p.id = rt.Table_id "
                                         "join _RegistersColumns rc on rc.RegisterTable_ID = rt.id "
                                         "join _objects f on f.id = rc.Column_ID "
                                         "join _Registers r on r.object_id = o.id "
                                         "where o.LocalName = '%1' and l.Name = 'FIOCalc' "
                                         "and l.LocalName = 'На руках' and p.Name = 'hl_People' "
                                         "and f.Name = 'FIO' and rc.Visible = -1")
                              .arg(caption))
                     .toInt(),
                 1);
    }

    void captionsFindTheirTables_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("isRegister");
        const char *const dictionaries[][2] = {
            {"Категория книги", "hl_Category"},      {"Аудионоситель", "hl_TypeAudio"},
            {"Видеоноситель", "hl_TypeVideo"},       {"Тип", "hl_TypeOther"},
            {"Статус человека", "hl_Status"},        {"Люди", "hl_People"},
            {"Категория аудио", "hl_CategoryAudio"}, {"Категория видео", "hl_CategoryVideo"}};
        for (const auto &d : dictionaries)
            QTest::newRow(d[0]) << QString::fromUtf8(d[0]) << QString::fromLatin1(d[1]) << false;
        QTest::newRow("register Журнал выдачи")
            << QStringLiteral("Журнал выдачи") << "hl_Out" << true;
    }
    void captionsFindTheirTables()
    {
        QFETCH(QString, caption);
        QFETCH(QString, table);
        QFETCH(bool, isRegister);
        testsupport::TestDatabase copy;
        SqliteFile db(copy.path());
        // For a register, the caption leads to the name of its root table. For a dictionary, it
        // leads to the table's own name. Deleted objects are skipped, and a repeated caption fails
        // the single-row check.
        const QString sql =
            isRegister ? QStringLiteral("select t.Name from _objects o join _Registers r "
                                        "on r.object_id = o.id join _RegistersTables rt on "
                                        "rt.Register_id = o.id and rt.Parent_id is null "
                                        "join _objects t on t.id = rt.Table_id "
                                        "where o.Del = 0 and o.LocalName = '%1'")
                       : QStringLiteral("select o.Name from _objects o join _tables t on "
                                        "t.object_id = o.id where o.Del = 0 "
                                        "and o.LocalName = '%1'");
        const auto rows = db.rows(sql.arg(caption));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), table);
    }

    // The holder expression joined as the register joins it, at a fixed now (noon).
    void holder_data()
    {
        // Columns follow temp table l: kind, item, person, days out, days returned, Del. For
        // example, "(2533, 1, 1, -3, 2, 0)" means lent three days ago and returned two days from
        // now, so the item is still held.
        QTest::addColumn<QString>("lendings"); // values rows of hl_Out, day offsets from today
        QTest::addColumn<QString>("holder");
        // An empty lendings string skips the inserts entirely.
        QTest::newRow("nobody") << QString() << QString();
        QTest::newRow("open since yesterday") << "(2533, 1, 1, -1, null, 0)"
                                              << "Иванов";
        QTest::newRow("given today") << "(2533, 1, 1, 0, null, 0)"
                                     << "Иванов";
        QTest::newRow("returned later") << "(2533, 1, 1, -3, 2, 0)"
                                        << "Иванов";
        QTest::newRow("returned today") << "(2533, 1, 1, -3, 0, 0)" << QString();
        QTest::newRow("given tomorrow") << "(2533, 1, 1, 1, null, 0)" << QString();
        QTest::newRow("deleted lending") << "(2533, 1, 1, -1, null, -1)" << QString();
        QTest::newRow("another kind") << "(2535, 1, 1, -1, null, 0)" << QString();
        QTest::newRow("two open rows (an old catalogue), the later wins")
            << "(2533, 1, 1, -5, null, 0), (2533, 1, 2, -1, null, 0)"
            << "Петров";
        QTest::newRow("returned then lent again")
            << "(2533, 1, 1, -5, -2, 0), (2533, 1, 2, -1, null, 0)"
            << "Петров";
    }
    void holder()
    {
        QFETCH(QString, lendings);
        QFETCH(QString, holder);
        testsupport::TestDatabase copy;
        SqliteFile db(copy.path());
        // Replaces the Now() the stored expression calls, so holdings are judged at fixedNow
        // instead of the clock.
        QCOMPARE(sqlite3_create_function(db.handle(), "Now", 0, SQLITE_UTF8, nullptr, nowFunction,
                                         nullptr, nullptr),
                 SQLITE_OK);
        const double today = 46369; // 2026-12-13
        // Days are whole numbers, so today + 0.5 is noon. A lending or return dated today + 0 is
        // then already past, which is why "returned today" has no holder.
        fixedNow = today + 0.5;
        // Book 2 is never lent, so its holder must stay null in every case.
        db.exec(QStringLiteral("insert into hl_People (id, FIO) values (1, 'Иванов'), "
                               "(2, 'Петров');"
                               "insert into hl_Books (id, Name) values (1, 'Книга'), (2, 'Другая');"
                               "create temp table l (c, o, p, d_out, d_fact, del);"));
        // Two open rows of one item: only a catalogue written before the index holds them.
        db.exec(QStringLiteral("drop index ux_hl_Out_OpenItem"));
        if (!lendings.isEmpty()) {
            db.exec("insert into temp.l values " + lendings);
            // A null d_fact stays null after adding today, because SQL arithmetic with null yields
            // null.
            db.exec(QStringLiteral("insert into hl_Out (Cat, Object_ID, People_ID, DateOut, "
                                   "DateFact, Del) select c, o, p, %1 + d_out, "
                                   "%1 + d_fact, del from temp.l")
                        .arg(today));
        }
        // The stored expression is used verbatim as a derived table.
        const QString calc = db.value(QStringLiteral("select CalcSQL from _columns "
                                                     "where object_id = 2545"))
                                 .toString();
        // The expression is joined under the alias cFIOCalc: Link_id matches the item, id leads to
        // the person. Left joins keep items with no holder, and ordering by id puts book 1 first.
        const auto rows = db.rows("select b.id, p.FIO from ((hl_Books b left join (" + calc +
                                  ") as cFIOCalc on cFIOCalc.Link_id = b.id) "
                                  "left join hl_People as p on p.id = cFIOCalc.id) "
                                  "order by b.id");
        QCOMPARE(rows.size(), 2); // never more than one holder row per item
        QCOMPARE(rows[0][1].toString(), holder);
        // Book 2 has no lending rows, so its FIO must be null.
        QVERIFY(rows[1][1].isNull());
    }

    // Every kind's expression differs only by its code.
    void holderPerKind()
    {
        // The four FIOCalc columns come ordered by Parent_ID, so the first row is the books
        // expression.
        testsupport::TestDatabase copy;
        SqliteFile db(copy.path());
        const auto rows = db.rows(
            QStringLiteral("select o.Parent_ID, c.CalcSQL from _objects o join _columns c "
                           "on c.object_id = o.id where o.Name = 'FIOCalc' order by o.Parent_ID"));
        QCOMPARE(rows.size(), 4);
        const QString books = rows[0][1].toString();
        // Each kind's expression must equal the books one with every "2533" replaced by that row's
        // Parent_ID. The books row trivially matches itself.
        for (const auto &row : rows) {
            const QString code = row[0].toString();
            QCOMPARE(row[1].toString(), QString(books).replace("2533", code));
        }
    }
};
LUMBREL_TEST(TestCatalogue)
#include "tst_catalogue.moc"
