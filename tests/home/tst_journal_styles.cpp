/*
 * Tests journal colouring. ItemRowBackground gives an item row LentColour when it has a holder.
 * LendingRowForeground gives a lending row OverdueColour when its planned return day is before
 * today. TItemJournalStyler and TLendingJournalStyler apply these through DatasetModel cell
 * styles, and in every case checked a selected cell gets no colour. The lending styler asks its
 * Today function for the current day, which the last test replaces.
 */
#include "HomeFixture.h"
#include "TestRunner.h"
#include "home/JournalStyles.h"
#include "home/Lending.h"
#include "widgets/DatasetModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using hometest::Fixture;
using namespace home;

class TestJournalStyles : public QObject {
    Q_OBJECT
private slots:
    void colours()
    {
        QCOMPARE(LentColour(), QColor(0xA6, 0xCA, 0xF0));
        QCOMPARE(OverdueColour(), QColor(Qt::red));
    }

    void itemRows_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("lent");
        QTest::newRow("nobody has it") << false << QString() << false;
        QTest::newRow("lent") << false << QStringLiteral("Иванов") << true;
        // Selection wins over the lent colour.
        QTest::newRow("lent, selected") << true << QStringLiteral("Иванов") << false;
        QTest::newRow("nobody, selected") << true << QString() << false;
    }
    void itemRows()
    {
        QFETCH(bool, selected);
        QFETCH(QString, holder);
        QFETCH(bool, lent);
        const std::optional<QColor> colour = ItemRowBackground(selected, holder);
        QCOMPARE(colour.has_value(), lent);
        if (lent)
            QCOMPARE(*colour, LentColour());
    }

    void lendingRows_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QVariant>("plan");
        QTest::addColumn<bool>("red");
        // This fixed day is also passed as today at the call below, so the cases do not depend on
        // the clock.
        const QDate today(2024, 5, 20);
        QTest::newRow("no plan") << false << QVariant() << false;
        // db::zeroDate counts as no plan, not as a very old overdue date.
        QTest::newRow("zero date") << false << QVariant(db::zeroDate()) << false;
        QTest::newRow("planned yesterday")
            << false << QVariant(today.addDays(-1).startOfDay()) << true;
        // The comparison is by day, not time: 23:59 yesterday is overdue, while noon today is not.
        QTest::newRow("planned late yesterday")
            << false << QVariant(QDateTime(today.addDays(-1), QTime(23, 59))) << true;
        QTest::newRow("planned today") << false << QVariant(today.startOfDay()) << false;
        QTest::newRow("planned today at noon")
            << false << QVariant(QDateTime(today, QTime(12, 0))) << false;
        QTest::newRow("planned tomorrow")
            << false << QVariant(today.addDays(1).startOfDay()) << false;
        QTest::newRow("yesterday, selected")
            << true << QVariant(today.addDays(-1).startOfDay()) << false;
        // A plan can also be a day number. Today's number minus 3 is three days late, so the row
        // is red.
        QTest::newRow("day number") << false << QVariant(db::toDayNumber(today) - 3) << true;
    }
    void lendingRows()
    {
        QFETCH(bool, selected);
        QFETCH(QVariant, plan);
        QFETCH(bool, red);
        const std::optional<QColor> colour =
            LendingRowForeground(selected, plan, QDate(2024, 5, 20));
        QCOMPARE(colour.has_value(), red);
        if (red)
            QCOMPARE(*colour, OverdueColour());
    }

    void itemJournalPaintsLentRows()
    {
        Fixture f;
        f.lend(KindBooks, 1, 2, -2);
        auto books = f.journal(QStringLiteral("Книги"));
        widgets::DatasetModel model;
        // The tester checks the model's consistency while the query is attached and refreshed.
        QAbstractItemModelTester tester(&model);
        model.setQuery(books.get());
        TItemJournalStyler styler(&model);
        model.setCellStyler(&styler);
        for (int row = 0; row < model.rowCount(); ++row) {
            // After the lend above only the book with id 1 has a holder, so every cell of its row,
            // and no other, gets the background.
            const bool lent = model.idAt(row) == 1;
            for (int column = 0; column < model.columnCount(); ++column) {
                const widgets::CellStyle style = model.cellStyle(row, column, false);
                QCOMPARE(style.background.has_value(), lent);
                if (lent)
                    QCOMPARE(*style.background, LentColour());
                QVERIFY(!model.cellStyle(row, column, true).background);
            }
        }
        // Without a holder column nothing is painted.
        books->fieldByName(HolderField()).setVisible(false);
        model.refresh();
        // refresh rebuilds the columns from the visible fields. Once the holder field is hidden
        // its column index is -1 and the styler has nothing to read.
        QCOMPARE(model.columnOfField(HolderField()), -1);
        for (int row = 0; row < model.rowCount(); ++row)
            QVERIFY(!model.cellStyle(row, 0, false).background);
    }

    // Overdue plans are red whether or not the item came back.
    void lendingJournalWritesOverduePlansInRed()
    {
        Fixture f;
        f.lend(KindBooks, 1, 1, -10, std::nullopt, -1); // out, overdue
        f.lend(KindBooks, 2, 2, -10, -3, -5);           // back, was overdue
        f.lend(KindBooks, 3, 2, -10, std::nullopt, 3);  // out, due later
        f.lend(KindAudio, 1, 1, -10);                   // no plan
        auto lending = f.journal(QStringLiteral("Журнал выдачи"));
        widgets::DatasetModel model;
        model.setQuery(lending.get());
        TLendingJournalStyler styler(&model);
        model.setCellStyler(&styler);
        // One row per lend, returned or not.
        QCOMPARE(model.rowCount(), 4);
        QStringList red;
        for (int row = 0; row < model.rowCount(); ++row) {
            const widgets::CellStyle style = model.cellStyle(row, 0, false);
            if (style.foreground) {
                QCOMPARE(*style.foreground, OverdueColour());
                red << QString::number(model.idAt(row));
            }
            QVERIFY(!model.cellStyle(row, 0, true).foreground);
        }
        red.sort();
        // Only the first two lends, the ones their comments call overdue, are red. The one due
        // later and the audio loan with no plan stay plain.
        QCOMPARE(red, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        // Seen from a week earlier nothing was overdue yet.
        styler.Today = [] { return QDate::currentDate().addDays(-7); };
        for (int row = 0; row < model.rowCount(); ++row)
            QVERIFY(!model.cellStyle(row, 0, false).foreground);
    }
};
LUMBREL_TEST(TestJournalStyles)
#include "tst_journal_styles.moc"
