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

    // A caption repeated on every row is kept once: the store stays small, and every row
    // still reads its own value, also across blocks, after a swap, and next to rows whose
    // texts differ only in their last byte or in another column.
    void repeatedTextsAreKeptOnce()
    {
        const int rows = 200000;
        auto caption = [](int row) { return QByteArray("Раздел ") + QByteArray::number(row % 20); };
        auto name = [](int row) { return QByteArray("Книга ") + QByteArray::number(row); };
        RowStore store;
        for (int row = 0; row < rows; ++row) {
            store.beginRow();
            store.addInteger(row);
            const QByteArray c = caption(row), n = name(row);
            store.addText(c.constData(), int(c.size()));
            store.addText(n.constData(), int(n.size()));
            if (row % 3 == 0)
                store.addText(c.constData(), int(c.size())); // the same text in another column
            else
                store.addNull();
            store.endRow();
        }
        store.beginRow();
        store.addInteger(-1);
        store.addText("Раздел 3", int(qstrlen("Раздел 3")));
        store.addText("Раздел 4", int(qstrlen("Раздел 4")));
        store.endRowReplacing(7);
        RowStore distinct; // the same shape and sizes, but no caption repeats
        for (int row = 0; row < rows; ++row) {
            distinct.beginRow();
            distinct.addInteger(row);
            const QByteArray c = QByteArray::number(row).rightJustified(14, 'x');
            const QByteArray n = name(row);
            distinct.addText(c.constData(), int(c.size()));
            distinct.addText(n.constData(), int(n.size()));
            if (row % 3 == 0)
                distinct.addText(c.constData(), int(c.size()));
            else
                distinct.addNull();
            distinct.endRow();
        }
        QVERIFY(store.memoryUsed() + size_t(rows) * 8 < distinct.memoryUsed());
        RowStore swapped;
        swapped.swap(store);
        auto text = [&swapped](int row, int column) {
            const CellView v = swapped.cell(row, column);
            return v.kind == CellKind::Text ? QByteArray(v.data, v.size) : QByteArray();
        };
        for (int row = 0; row < rows; ++row) {
            if (row == 7) {
                QCOMPARE(text(row, 1), QByteArray("Раздел 3"));
                QCOMPARE(text(row, 2), QByteArray("Раздел 4"));
                continue;
            }
            QCOMPARE(swapped.cell(row, 0).integer, qint64(row));
            QCOMPARE(text(row, 1), caption(row));
            QCOMPARE(text(row, 2), name(row));
            QCOMPARE(swapped.cell(row, 3).kind, row % 3 == 0 ? CellKind::Text : CellKind::Null);
            if (row % 3 == 0)
                QCOMPARE(text(row, 3), caption(row));
        }
    }
};

LUMBREL_TEST(TestRowStore)
#include "tst_rowstore.moc"
