/*
 * Tests TResultIDs, a set of qint32 ids kept sorted and free of duplicates. Its buffer starts at a
 * capacity of 100 and doubles when full. The set is written and read as "(a,b,c)" text, and its
 * FocusedId starts at -1. Find returns an id's index or -1, and through its out argument gives the
 * insertion index on a miss and 0 on a hit.
 */
#include "TestRunner.h"
#include "meta/ResultIDs.h"

#include <QtTest>

namespace {

// Copies the set into a list in index order so that a single QCOMPARE can check both contents and
// order.
QList<qint32> items(const TResultIDs &ids)
{
    QList<qint32> list;
    for (int i = 0; i < ids.GetCount(); ++i)
        list << ids.GetItem(i);
    return list;
}

} // namespace

class TestResultIDs : public QObject {
    Q_OBJECT
private slots:
    void newSetIsEmpty()
    {
        TResultIDs ids;
        QCOMPARE(ids.GetCount(), 0);
        QCOMPARE(ids.Capacity(), 100);
        QCOMPARE(ids.FocusedId, -1);
        QCOMPARE(ids.AsText(), QString());
        int pos = 7;
        QCOMPARE(ids.Find(5, pos), -1);
        QCOMPARE(pos, 0);
    }

    // Adding 5, 3, 5, 9 keeps one 5 and sorts, giving 3, 5, 9. In that set, 4 would go at index 1
    // and 10 at index 3, past the end.
    void addKeepsSortedAndUnique()
    {
        TResultIDs ids;
        for (qint32 id : {5, 3, 5, 9})
            ids.Add(id);
        QCOMPARE(items(ids), (QList<qint32>{3, 5, 9}));
        QCOMPARE(ids.AsText(), QStringLiteral("(3,5,9)"));
        int pos = -1;
        QCOMPARE(ids.Find(9, pos), 2);
        QCOMPARE(pos, 0);
        QCOMPARE(ids.Find(4, pos), -1);
        QCOMPARE(pos, 1);
        QCOMPARE(ids.Find(10, pos), -1);
        QCOMPARE(pos, 3);
        QVERIFY(ids.Contains(3));
        QVERIFY(!ids.Contains(-3));
    }

    void asText_data()
    {
        QTest::addColumn<QList<qint32>>("added");
        QTest::addColumn<QString>("text");
        QTest::newRow("three") << QList<qint32>{1, 2, 3} << "(1,2,3)";
        QTest::newRow("one") << QList<qint32>{7} << "(7)";
        QTest::newRow("negative") << QList<qint32>{-1, 4} << "(-1,4)";
        QTest::newRow("none") << QList<qint32>{} << "";
    }
    void asText()
    {
        QFETCH(QList<qint32>, added);
        QFETCH(QString, text);
        TResultIDs ids;
        for (qint32 id : added)
            ids.Add(id);
        QCOMPARE(ids.AsText(), text);
    }

    // FromText clears the set and then parses comma-separated pieces between the first and last
    // characters, which it does not check. A blank before a number is accepted. A blank after a
    // number, a non-number, an empty inner piece or a value beyond qint32 leaves the set empty. An
    // empty last piece after a trailing comma is ignored. Parsed ids are sorted and deduplicated.
    void fromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint32>>("expected");
        QTest::newRow("list") << "(3,5,9)" << QList<qint32>{3, 5, 9};
        QTest::newRow("unsorted with duplicates") << "(9,3,9)" << QList<qint32>{3, 9};
        QTest::newRow("blank before a number") << "(3, 5)" << QList<qint32>{3, 5};
        QTest::newRow("blank after a number") << "(3 ,5)" << QList<qint32>{};
        QTest::newRow("error in the last piece") << "(3,5 )" << QList<qint32>{};
        QTest::newRow("not a number") << "(3,x)" << QList<qint32>{};
        QTest::newRow("empty piece") << "(3,,5)" << QList<qint32>{};
        QTest::newRow("trailing comma") << "(3,)" << QList<qint32>{3};
        QTest::newRow("parentheses unchecked") << "[4,2]" << QList<qint32>{2, 4};
        QTest::newRow("empty list") << "()" << QList<qint32>{};
        QTest::newRow("empty text") << "" << QList<qint32>{};
        QTest::newRow("one id") << "(7)" << QList<qint32>{7};
        QTest::newRow("too large") << "(3,99999999999)" << QList<qint32>{};
    }
    void fromText()
    {
        QFETCH(QString, text);
        QFETCH(QList<qint32>, expected);
        TResultIDs ids;
        ids.Add(100); // replaced, not merged
        // FromText changes only the ids, so FocusedId keeps the value set here.
        ids.FocusedId = 42;
        ids.FromText(text);
        QCOMPARE(items(ids), expected);
        QCOMPARE(ids.FocusedId, 42);
    }

    // A negative id and a seven-digit id survive AsText followed by FromText unchanged.
    void roundTrip()
    {
        TResultIDs ids, copy;
        for (qint32 id : {12, -4, 7, 1000000})
            ids.Add(id);
        copy.FromText(ids.AsText());
        QCOMPARE(items(copy), items(ids));
    }

    // The even ids 2 to 200 fill the 100 slots exactly. Id 101 is the 101st and doubles capacity
    // to 200. It sorts after the 50 values 2 to 100, so it lands at index 50. Clear empties the
    // set but keeps the larger buffer.
    void capacityDoubles()
    {
        TResultIDs ids;
        for (qint32 id = 100; id >= 1; --id)
            ids.Add(id * 2);
        QCOMPARE(ids.Capacity(), 100);
        ids.Add(101); // the 101st distinct id, in the middle
        QCOMPARE(ids.Capacity(), 200);
        QCOMPARE(ids.GetCount(), 101);
        for (int i = 1; i < ids.GetCount(); ++i)
            QVERIFY(ids.GetItem(i - 1) < ids.GetItem(i));
        int pos = 0;
        QCOMPARE(ids.Find(101, pos), 50);
        ids.Clear();
        QCOMPARE(ids.GetCount(), 0);
        QCOMPARE(ids.Capacity(), 200);
    }

    // Remove returns the index the id held before removal, or -1 if it was absent, and leaves the
    // set untouched on a miss. In (3,5,9), 5 is at index 1. Then 9 is at index 1 of (3,9), and 3
    // is at 0.
    void remove()
    {
        TResultIDs ids;
        ids.FromText("(3,5,9)");
        QCOMPARE(ids.Remove(4), -1);
        QCOMPARE(items(ids), (QList<qint32>{3, 5, 9}));
        QCOMPARE(ids.Remove(5), 1);
        QCOMPARE(items(ids), (QList<qint32>{3, 9}));
        QCOMPARE(ids.Remove(9), 1);
        QCOMPARE(ids.Remove(3), 0);
        QCOMPARE(ids.GetCount(), 0);
        QCOMPARE(ids.Remove(3), -1);
    }
};
LUMBREL_TEST(TestResultIDs)
#include "tst_resultids.moc"
