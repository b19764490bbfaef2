#include "TestRunner.h"
#include "platform/db/RowStore.h"

#include <QtTest>

using namespace db;

// Rows are written straight into the store's blocks: rows that do not fit the rest of a
// block, rows larger than a block and empty rows must all read back as written.
class TestRowStore : public QObject {
    Q_OBJECT
private slots:
    void rowsReadBackAcrossBlocks()
    {
        const QByteArray huge(3 << 20, 'x'); // larger than a block
        RowStore store;
        auto text = [](int row) { return QByteArray(300 + row % 700, char('a' + row % 26)); };
        for (int row = 0; row < 5000; ++row) {
            store.beginRow();
            if (row == 2500) { // an empty row amid full ones
                store.endRow();
                continue;
            }
            const QByteArray t = text(row);
            store.addInteger(row * qint64(100000));
            store.addText(t.constData(), int(t.size()));
            store.addNull();
            if (row == 4000)
                store.addBlob(huge.constData(), int(huge.size()));
            else
                store.addReal(row / 4.0);
            store.endRow();
        }
        store.beginRow();
        store.addText("replaced", 8);
        store.endRowReplacing(10);
        QCOMPARE(store.rowCount(), 5000);
        for (int row = 0; row < 5000; ++row) {
            if (row == 2500 || row == 10)
                continue;
            QCOMPARE(store.cell(row, 0).integer, row * qint64(100000));
            const CellView t = store.cell(row, 1);
            QCOMPARE(QByteArray(t.data, t.size), text(row));
            QCOMPARE(store.cell(row, 2).kind, CellKind::Null);
            const CellView last = store.cell(row, 3);
            if (row == 4000) {
                QCOMPARE(last.kind, CellKind::Blob);
                QVERIFY(QByteArray(last.data, last.size) == huge);
            } else {
                QCOMPARE(last.real, row / 4.0);
            }
        }
        const CellView replaced = store.cell(10, 0);
        QCOMPARE(QByteArray(replaced.data, replaced.size), QByteArray("replaced"));
    }
};

LUMBREL_TEST(TestRowStore)
#include "tst_rowstore.moc"
