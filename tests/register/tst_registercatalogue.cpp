// Every register of the home catalogue loads and runs on a fresh catalogue copy.
#include "RegisterFixtures.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "meta/MetaColumn.h"
#include "meta/SqlText.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QtTest>

using namespace regfixtures;

namespace {

// Every register in these tests is loaded with UserId set to this value.
constexpr int adminId = 1;

// Each instance gets its own TestDatabase copy and opens one connection on it in the constructor,
// so inserts made by one test are not seen by another.
struct Catalogue {
    testsupport::TestDatabase file;
    db::Connection connection;
    Catalogue()
    {
        connection.setConnectionString(file.connectionString());
        connection.open();
    }
    void run(const QString &sql)
    {
        db::Query q(&connection);
        // run() turns parameter checking off, as keys() further down does, and uses execSql for
        // setup statements that return no rows.
        q.setParamCheck(false);
        q.setSql(sql);
        q.execSql();
    }
};

// Runs a statement of the register and reports the engine's complaint with the register.
db::Query &execute(TRegister &reg, const QString &filter, bool selectAll, bool aggregate)
{
    // On a DbError the test is marked failed with the register's caption and the engine's message,
    // then the error is rethrown.
    try {
        return reg.Execute(filter, selectAll, aggregate);
    } catch (const db::DbError &error) {
        QTest::qFail(qPrintable(reg.LocalName + QStringLiteral(": ") + error.message()), __FILE__,
                     __LINE__);
        // qFail only records the failure; the rethrow is needed because no query reference can be
        // returned.
        throw;
    }
}

} // namespace

class TestRegisterCatalogue : public QObject {
    Q_OBJECT
private slots:
    // Each row names a register by caption, the path of a field its result must show (column names
    // joined by '*' through linked tables), and that field's expected caption.
    void everyRegisterRuns_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shownField");
        QTest::addColumn<QString>("shownCaption");
        QTest::newRow("books") << QStringLiteral("Книги") << QStringLiteral("FIOCalc*FIO")
                               << QStringLiteral("На руках.ФИО");
        QTest::newRow("audio") << QStringLiteral("Аудио") << QStringLiteral("category_id*Name")
                               << QStringLiteral("Категория.Название");
        QTest::newRow("video") << QStringLiteral("Видео") << QStringLiteral("ID_TypeVideo*Name")
                               << QStringLiteral("Тип.Название");
        QTest::newRow("other") << QStringLiteral("Другое") << QStringLiteral("Name")
                               << QStringLiteral("Предмет");
        QTest::newRow("lending") << QStringLiteral("Журнал выдачи")
                                 << QStringLiteral("People_ID*Status*Name")
                                 << QStringLiteral("Статус.Название");
    }

    void everyRegisterRuns()
    {
        QFETCH(QString, caption);
        QFETCH(QString, shownField);
        QFETCH(QString, shownCaption);
        // Each row gets its own catalogue copy and message recorder; loading must record no
        // message at all, and any recorded texts become the failure message.
        Catalogue db;
        RecordingMessages messages;
        TRegister reg(&db.connection);
        reg.UserId = adminId;
        reg.Load(caption);
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
        QVERIFY(reg.MainTable);

        // Both forms of the statement run on a condition that is always false, so only the field
        // list is checked.
        for (bool selectAll : {false, true}) {
            // Closes the previous result before the next Execute runs.
            reg.ResultQuery->close();
            db::Query &q = execute(reg, QStringLiteral("where 1=0"), selectAll, false);
            QVERIFY(q.isOpen());
            QCOMPARE(q.recordCount(), 0);
            db::Field *shown = q.findField(shownField);
            QVERIFY2(shown, qPrintable(shownField));
            QCOMPARE(shown->displayLabel(), shownCaption);
            QVERIFY(shown->isVisible());
            // The main key field is present but hidden, and its name's case differs between the
            // two forms.
            QVERIFY(!q.fieldByName(selectAll ? QStringLiteral("id") : QStringLiteral("ID"))
                         .isVisible());
            // FieldOrder must have one entry per field of the result.
            QCOMPARE(reg.FieldOrder.size(), q.fieldCount());
        }

        // This filter begins with " and " instead of "where", unlike the other calls, and keeps
        // only undeleted main rows.
        const QString main = reg.MainTable->GetAliasSQL();
        db::Query &filtered = execute(
            reg, QStringLiteral(" and ") + main + QStringLiteral(".[Del] = 0"), false, false);
        QVERIFY(filtered.isOpen());

        // Group by the shown column, count the main table's first visible stored column.
        reg.FindByPath(shownField)->GroupRole = TMetaColumn::RoleGroup;
        TMetaColumn *counted = nullptr;
        for (TMetaColumn *column : reg.MainTable->Columns)
            if (column->Visible && !counted && column != reg.FindByPath(shownField))
                counted = column;
        QVERIFY(counted);
        counted->GroupRole = TMetaColumn::RoleAggregate;
        // Aggregates is a bit set; only the count bit is set.
        counted->Aggregates = 1 << AggCount;
        db::Query &grouped = execute(reg, QStringLiteral("where 1=1"), false, true);
        QCOMPARE(grouped.fieldCount(), 2);
        // The count field is named by the column's path with @CNT added, and its caption is the
        // column's caption with a fixed suffix.
        const QString countName = reg.GetPathName(counted) + QStringLiteral("@CNT");
        QCOMPARE(grouped.fieldByName(countName).displayLabel(),
                 counted->LocalName + QStringLiteral(" - количество"));
        QCOMPARE(grouped.fieldByName(shownField).displayLabel(), shownCaption);
    }

    void lendingJournalShowsTheItemThroughTheSelector()
    {
        Catalogue db;
        RecordingMessages messages;
        // Both lendings are of object id 1, but with different Cat values, and id 1 names a row in
        // both hl_Books and hl_Other, so the item shown must be looked up by Cat.
        db.run(QStringLiteral("insert into hl_Books (id, Name) values (1, 'Война и мир');"
                              "insert into hl_Other (id, Name) values (1, 'Палатка');"
                              "insert into hl_People (id, FIO) values (1, 'Орлов');"
                              "insert into hl_Out (Cat, Object_ID, People_ID, DateOut) values "
                              "(2533, 1, 1, 45000), (2536, 1, 1, 45001)"));
        TRegister reg(&db.connection);
        reg.UserId = adminId;
        reg.Load(QStringLiteral("Журнал выдачи"));
        db::Query &q = execute(reg, QString(), false, false);
        QCOMPARE(q.recordCount(), 2);
        // The @INF fields carry the kind's caption and the item's name.
        QCOMPARE(q.fieldByName(QStringLiteral("Cat@INF")).displayLabel(),
                 QStringLiteral("Категория"));
        QStringList items;
        for (q.first(); !q.eof(); q.next())
            items << q.value(QStringLiteral("Cat@INF")).toString() + QLatin1Char('/') +
                         q.value(QStringLiteral("Object_ID@INF")).toString().trimmed();
        // Sorted because the order of the result rows is not fixed.
        items.sort();
        QCOMPARE(items, QStringList({QStringLiteral("Другое/Палатка"),
                                     QStringLiteral("Книги/Война и мир")}));
    }

    void booksShowWhoHasTheBookNow()
    {
        Catalogue db;
        RecordingMessages messages;
        db.run(QStringLiteral(
            "insert into hl_Category (id, Name) values (1, 'Роман');"
            "insert into hl_Books (id, Name, ID_Category) values (1, 'Война и мир', 1), "
            "(2, 'Идиот', 1), (3, 'Бесы', NULL);"
            "insert into hl_People (id, FIO) values (1, 'Орлов'), (2, 'Сёмина');"
            // Book 1 is out with Сёмина; book 2 came back; book 3 was never lent.
            "insert into hl_Out (Cat, Object_ID, People_ID, DateOut, DateFact) values "
            "(2533, 1, 1, 45000, 45010), (2533, 1, 2, 45020, NULL), (2533, 2, 1, 45000, 45005)"));
        TRegister reg(&db.connection);
        reg.UserId = adminId;
        reg.Load(QStringLiteral("Книги"));
        // selectAll is true here, which is the form whose key field is named "id".
        db::Query &q = execute(reg, QString(), true, false);
        QCOMPARE(q.recordCount(), 3);
        QMap<QString, QString> holders;
        for (q.first(); !q.eof(); q.next())
            holders.insert(q.value(QStringLiteral("Name")).toString(),
                           q.value(QStringLiteral("FIOCalc*FIO")).toString() + QLatin1Char('/') +
                               q.value(QStringLiteral("ID_Category*Name")).toString());
        // Values are holder/category, so a book with no holder and no category reads as "/".
        QCOMPARE(holders.value(QStringLiteral("Война и мир")), QStringLiteral("Сёмина/Роман"));
        QCOMPARE(holders.value(QStringLiteral("Идиот")), QStringLiteral("/Роман"));
        QCOMPARE(holders.value(QStringLiteral("Бесы")), QStringLiteral("/"));
        QCOMPARE(q.fieldByName(QStringLiteral("ID_Category")).displayLabel(),
                 QStringLiteral("Категория"));
        // The category link field keeps its caption even though it is hidden.
        QVERIFY(!q.fieldByName(QStringLiteral("ID_Category")).isVisible());
    }

    // The keys of the rows alone: the main table's id and the asked fields' values, joined
    // only to the tables those values or the conditions read, with the full statement's rows.
    void keyStatementJoinsOnlyWhatItReads()
    {
        Catalogue db;
        RecordingMessages messages;
        // Book 4 has Del = 1 and is dropped by the tail condition; book 2 is the only book lent,
        // with no DateFact and a DatePlan far ahead.
        db.run(QStringLiteral(
            "insert into hl_Category (id, Name) values (1, 'Роман'), (2, 'Поэзия');"
            "insert into hl_Books (id, Name, ID_Category, Del) values (1, 'Война и мир', 1, 0), "
            "(2, 'Идиот', 2, 0), (3, 'Бесы', NULL, 0), (4, 'Удалена', 1, 1);"
            "insert into hl_People (id, FIO) values (1, 'Орлов');"
            "insert into hl_Out (Cat, Object_ID, People_ID, DateOut, DatePlan) values "
            "(2533, 2, 1, 45000, 99000)"));
        TRegister reg(&db.connection);
        reg.UserId = adminId;
        reg.Load(QStringLiteral("Книги"));
        const QString main = reg.MainTable->GetAliasSQL();
        // The tail starts on a new line with a condition on the main table's alias, placed after
        // whatever joins BuildKeySQL writes.
        const QString tail = CRLF + QStringLiteral(" where ") + main + QStringLiteral(".Del = 0");
        auto keys = [&db](const QString &sql) {
            db::Query q(&db.connection);
            q.setParamCheck(false);
            // The built text goes through StripComments before it runs.
            q.setSql(StripComments(sql));
            q.open();
            QStringList rows;
            for (q.first(); !q.eof(); q.next()) {
                QStringList cells;
                // Each row's cells are joined by '|': the main id first, then the asked fields in
                // order, so "3||Бесы" is id 3, an empty category name, then the book's name.
                for (int f = 0; f < q.fieldCount(); ++f)
                    cells << q.field(f).asString();
                rows << cells.join(QLatin1Char('|'));
            }
            return rows;
        };
        const QString byCaption =
            reg.BuildKeySQL({QStringLiteral("ID_Category*Name"), QStringLiteral("Name")}, tail);
        // Asking only for the category name and the book name must add neither the lending table
        // nor the people table.
        QVERIFY(!byCaption.contains(QStringLiteral("hl_Out")));
        QVERIFY(!byCaption.contains(QStringLiteral("hl_People")));
        QCOMPARE(keys(byCaption),
                 (QStringList{QStringLiteral("1|Роман|Война и мир"),
                              QStringLiteral("2|Поэзия|Идиот"), QStringLiteral("3||Бесы")}));
        // The holder's value needs the lending and people joins.
        const QString byHolder = reg.BuildKeySQL({QStringLiteral("FIOCalc*FIO")}, tail);
        QVERIFY(byHolder.contains(QStringLiteral("hl_People")));
        // Only book 2 has a live lending, and it is Орлов's.
        QCOMPARE(keys(byHolder), (QStringList{QStringLiteral("1|"), QStringLiteral("2|Орлов"),
                                              QStringLiteral("3|")}));
        // So does a condition on the holder.
        const TMetaColumn *holder = reg.FindByPath(QStringLiteral("FIOCalc*FIO"));
        QVERIFY(holder);
        // The holder's value expression is placed in the condition, so the joins it reads must be
        // added even though only Name is asked for; books 1 and 3 have no holder.
        const QString onHolder = reg.BuildKeySQL(
            {QStringLiteral("Name")},
            tail + QStringLiteral(" and ") + holder->GetValueSQL() + QStringLiteral(" is null"));
        QCOMPARE(keys(onHolder),
                 (QStringList{QStringLiteral("1|Война и мир"), QStringLiteral("3|Бесы")}));
        // An unknown path gives an empty text instead of a statement.
        QVERIFY(reg.BuildKeySQL({QStringLiteral("NoSuch*Name")}, tail).isEmpty());
    }

    // The holder is the borrower of the item's latest live lending of its own kind whose
    // period contains now: returned, future, deleted and other kinds' lendings give nobody,
    // a return planned for later still counts, and of two lendings in period the later wins.
    void holderIsTheLatestLendingInPeriod()
    {
        Catalogue db;
        RecordingMessages messages;
        // Each book tests one case: book 6 has two lendings in period and the later DateOut wins,
        // book 7 likewise but the later one has a planned return, book 5's only lending has Del
        // -1, and book 8's lending has Cat 2535 while all the others have 2533.
        db.run(QStringLiteral(
            "insert into hl_Books (id, Name) values (1, 'open'), (2, 'returned'), (3, 'future'),"
            "(4, 'back later'), (5, 'deleted'), (6, 'open after'), (7, 'open before'),"
            "(8, 'other kind'), (9, 'never');"
            "insert into hl_People (id, FIO) values (1, 'Орлов'), (2, 'Сёмина'), (3, 'Ким');"
            "insert into hl_Out (Cat, Object_ID, People_ID, DateOut, DateFact, Del) values "
            "(2533, 1, 1, Now() - 30, Now() - 20, 0), (2533, 1, 2, Now() - 10, NULL, 0),"
            "(2533, 2, 1, Now() - 30, Now() - 1, 0),"
            "(2533, 3, 1, Now() + 5, NULL, 0),"
            "(2533, 4, 3, Now() - 3, Now() + 3, 0),"
            "(2533, 5, 1, Now() - 3, NULL, -1),"
            "(2533, 6, 1, Now() - 9, Now() + 9, 0), (2533, 6, 2, Now() - 2, NULL, 0),"
            "(2533, 7, 1, Now() - 9, NULL, 0), (2533, 7, 3, Now() - 2, Now() + 9, 0),"
            "(2535, 8, 2, Now() - 2, NULL, 0)"));
        TRegister reg(&db.connection);
        reg.UserId = adminId;
        reg.Load(QStringLiteral("Книги"));
        db::Query &q = execute(reg, QString(), true, false);
        QMap<QString, QString> holders;
        for (q.first(); !q.eof(); q.next())
            holders.insert(q.value(QStringLiteral("Name")).toString(),
                           q.value(QStringLiteral("FIOCalc*FIO")).toString());
        const QMap<QString, QString> expected{
            {QStringLiteral("open"), QStringLiteral("Сёмина")},
            {QStringLiteral("returned"), QString()},
            {QStringLiteral("future"), QString()},
            {QStringLiteral("back later"), QStringLiteral("Ким")},
            {QStringLiteral("deleted"), QString()},
            {QStringLiteral("open after"), QStringLiteral("Сёмина")},
            {QStringLiteral("open before"), QStringLiteral("Ким")},
            {QStringLiteral("other kind"), QString()},
            {QStringLiteral("never"), QString()}};
        // Comparing whole maps also checks that every book appears and that no other name does.
        QCOMPARE(holders, expected);
    }
};

LUMBREL_TEST(TestRegisterCatalogue)
#include "tst_registercatalogue.moc"
