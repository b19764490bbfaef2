/*
 * Checks that TMatrix copies a query's visible fields into an in-memory grid: one column per
 * visible field, with a kind, caption and size taken from the field, plus every row's values,
 * leaving the query on the record it was on. It also checks sorting by a column, clearing, and
 * loading a query whose fields are all hidden. Each test builds its own scratch database and opens
 * a Query on it before loading the matrix.
 */
#include "DbFixture.h"
#include "TestRunner.h"
#include "platform/db/Query.h"
#include "register/Matrix.h"

#include <QtTest>

class TestMatrix : public QObject {
    Q_OBJECT
private slots:
    void copiesVisibleColumnsWithKindsAndKeepsCurrentRow()
    {
        dbtest::ScratchDb file("create table t (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "Name VARCHAR(20), Qty INTEGER, Price CURRENCY, Lent BOOLEAN, "
                               "Bought DATETIME, Pic BLOB);"
                               "insert into t values (1, 'b', 5, 2.5, -1, 46369.5, NULL);"
                               "insert into t values (2, 'a', NULL, NULL, 0, NULL, NULL);"
                               "insert into t values (3, 'c', 0, 1.0, 0, 46000, NULL);");
        auto connection = file.connect();
        db::Query query(connection.get());
        // Bytes go bound: the engines write their literals differently.
        query.setSql(QStringLiteral("update t set Pic = :pic where id = 1"));
        // A single byte, so Pic is non-NULL in row id 1 only.
        query.setParam(QStringLiteral("pic"), QByteArray(1, '\x01'));
        query.execSql();
        query.setSql(QStringLiteral("select * from t order by id"));
        query.open();
        query.fieldByName(QStringLiteral("Price")).setDisplayLabel(QStringLiteral("Цена"));
        // Hiding Bought leaves six of the seven fields (id, Name, Qty, Price, Lent, Pic), the
        // order the kinds list below follows.
        query.fieldByName(QStringLiteral("Bought")).setVisible(false);
        // The second row is made current, so the recNo check after LoadFrom shows the cursor is
        // returned there.
        query.setRecNo(1);

        TMatrix matrix;
        matrix.LoadFrom(query);
        QCOMPARE(query.recNo(), 1);
        QCOMPARE(matrix.GetRowCount(), 3);
        QCOMPARE(matrix.GetColumnCount(), 6);
        const QList<quint8> kinds{TMatrix::Integer,  TMatrix::Text,    TMatrix::Integer,
                                  TMatrix::Floating, TMatrix::Boolean, TMatrix::Other};
        for (int c = 0; c < matrix.GetColumnCount(); ++c)
            QCOMPARE(matrix.GetColumn(c).Kind, kinds[c]);
        QCOMPARE(matrix.GetColumn(3).Caption, QStringLiteral("Цена"));
        // Size is the declared VARCHAR length of Name.
        QCOMPARE(matrix.GetColumn(1).Size, 20);
        QCOMPARE(matrix.GetValue(0, 1), QVariant(QStringLiteral("b")));
        // Lent stored as -1 reads as true.
        QCOMPARE(matrix.GetValue(0, 4).toBool(), true);
        // Row 1 (id 2) has a NULL Qty, read as an invalid QVariant.
        QVERIFY(!matrix.GetValue(1, 2).isValid());
        // The cell was set to one byte above, yet it still reads as invalid.
        QVERIFY(!matrix.GetValue(0, 5).isValid()); // unsupported kind reads as Null

        // Sorting by Name puts 'a' (id 2) first.
        matrix.SortBy(1);
        QCOMPARE(matrix.GetValue(0, 1), QVariant(QStringLiteral("a")));
        // A Null number sorts with 0.
        matrix.SortBy(2);
        // Qty is 5, NULL and 0; with NULL ordered as 0, ascending order puts 5 last, in row 2.
        QCOMPARE(matrix.GetValue(2, 2).toInt(), 5);
        // Clear drops the columns as well as the rows.
        matrix.Clear();
        QCOMPARE(matrix.GetRowCount(), 0);
        QCOMPARE(matrix.GetColumnCount(), 0);
    }

    void noVisibleFieldsGivesRowsWithoutColumns()
    {
        dbtest::ScratchDb file("create table t (id INTEGER PRIMARY KEY); insert into t values (1);"
                               "insert into t values (2);");
        auto connection = file.connect();
        db::Query query(connection.get());
        query.setSql(QStringLiteral("select id from t"));
        query.open();
        // Hides the only field; the rows are still counted.
        query.field(0).setVisible(false);
        TMatrix matrix;
        matrix.LoadFrom(query);
        QCOMPARE(matrix.GetRowCount(), 2);
        QCOMPARE(matrix.GetColumnCount(), 0);
    }
};
LUMBREL_TEST(TestMatrix)
#include "tst_matrix.moc"
