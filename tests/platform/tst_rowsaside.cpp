// The rows of a query set aside while its statement runs again, and put back when the run
// failed: a window keeps showing what it showed.
#include "DbFixture.h"
#include "TestRunner.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QtTest>

using namespace db;

namespace {

// Three undeleted books with ids 1 to 3, so in id order the second row is id 2.
const char *schema = R"(
create table hl_Books (id INTEGER PRIMARY KEY, Name VARCHAR(200), Del BOOLEAN DEFAULT 0);
insert into hl_Books values (1, 'Война и мир', 0), (2, 'Стихи', 0), (3, 'Онегин', 0);
)";

// Reads each row's Name cell by row number instead of moving the cursor, so the current record
// stays where it was; a closed or empty query gives an empty list.
QStringList names(Query &query)
{
    QStringList list;
    for (int row = 0; row < query.recordCount(); ++row)
        list << query.stringAt(row, query.fieldByName(QStringLiteral("Name")).index());
    return list;
}

} // namespace

class TestRowsAside : public QObject {
    Q_OBJECT
private slots:
    void failedReopenGetsTheRowsBack()
    {
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        Query query(connection.get());
        query.setSql(QStringLiteral("select id, Name from hl_Books order by id"));
        query.open();
        query.fieldByName(QStringLiteral("Name")).setDisplayLabel(QStringLiteral("Название"));
        // Moves to id 2, the second row; recNo counts from zero, which is why the check after the
        // put-back expects 1.
        QVERIFY(query.locate(2));
        // The edit below is never posted, so the rows are set aside while the dataset is in the
        // middle of an edit.
        query.edit();
        query.setValue(QStringLiteral("Name"), QStringLiteral("не записано"));

        // Setting aside closes the query and empties it, and the returned handle tests true
        // because it holds the rows.
        RowsAside aside = query.setRowsAside();
        QVERIFY(aside);
        QVERIFY(!query.isOpen());
        QCOMPARE(query.recordCount(), 0);
        query.setSql(QStringLiteral("select id, Name from no_such_table"));
        // The failed open leaves the query closed, which is the state the put-back replaces.
        QVERIFY_THROWS_EXCEPTION(DbError, query.open());
        query.putRowsBack(std::move(aside));
        // After the move the handle tests false, so the same rows cannot be put back a second
        // time.
        QVERIFY(!aside);

        QVERIFY(query.isOpen());
        // The put-back returns to Browse, not Edit, and the unposted value is gone: the second
        // name reads as stored.
        QCOMPARE(query.state(), DatasetState::Browse);
        QCOMPARE(names(query), (QStringList{"Война и мир", "Стихи", "Онегин"}));
        QCOMPARE(query.recNo(), 1);
        QCOMPARE(query.fieldByName(QStringLiteral("Name")).displayLabel(),
                 QStringLiteral("Название"));
        // Still a dataset that writes.
        query.edit();
        // Posting after the put-back must reach the table, checked through a second query on the
        // same connection.
        query.setValue(QStringLiteral("Name"), QStringLiteral("Стихотворения"));
        query.post();
        Query check(connection.get());
        check.setSql(QStringLiteral("select Name from hl_Books where id = 2"));
        check.open();
        QCOMPARE(check.field(0).asString(), QStringLiteral("Стихотворения"));
    }

    // A closed query has nothing to set aside; putting nothing back leaves the query as the
    // new run made it.
    void nothingAsideChangesNothing()
    {
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        Query query(connection.get());
        query.setSql(QStringLiteral("select id, Name from hl_Books where id = 3"));
        // Nothing has been opened yet, so the handle comes back empty.
        RowsAside aside = query.setRowsAside();
        QVERIFY(!aside);
        query.open();
        // Putting back an empty handle keeps the rows of the successful open.
        query.putRowsBack(std::move(aside));
        QCOMPARE(names(query), QStringList{"Онегин"});
    }
};

LUMBREL_TEST(TestRowsAside)
#include "tst_rowsaside.moc"
