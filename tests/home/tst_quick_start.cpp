// A large journal shows its first rows in the designed order while all its rows are read on
// another thread; the next input waits for them, and nothing shown differs from a usual open.
#include "FileOnly.h"
#include "HomeFixture.h"
#include "TestRunner.h"
#include "ThreadGate.h"
#include "home/f_Books.h"
#include "platform/db/BackgroundRead.h"
#include "shell/f_dm_home.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingModel.h"

#include <QAbstractItemView>
#include <QScopeGuard>
#include <QtTest>

using hometest::Fixture;

namespace {

constexpr int kBooks = 3000;
constexpr int kRows = kBooks + 3; // with the fixture's own books

// Books in every category and none, names that tie and differ only in case, one lent.
void fill(Fixture &f)
{
    f.connection.execute(
        QStringLiteral(
            "insert into hl_Category (id, Name) values (3, 'роман'), (4, 'Детектив');"
            "with recursive seq(x) as (select 10 union all select x + 1 from seq where x < %1) "
            "insert into hl_Books (id, ID_Category, Name) select x, case x % 5 when 0 then NULL "
            "else x % 4 + 1 end, case x % 3 when 0 then 'Книга ' when 1 then 'книга ' else 'Том ' "
            "end || (x * 7 % 97) from seq")
            .arg(kBooks + 9));
}

// What the grid shows in its first rows, cell by cell.
QStringList firstRows(TFormBooks &books, int rows)
{
    QAbstractItemModel *model = books.Grid()->view()->model();
    QStringList shown;
    for (int row = 0; row < rows; ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        shown << cells.join(QLatin1Char('|'));
    }
    return shown;
}

} // namespace

class TestQuickStart : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TFormRegisterBrowserBase::QuickStartRows() = 1000;
        db::BackgroundRead::beforeRead() = nullptr;
    }
    void cleanup()
    {
        TFormRegisterBrowserBase::QuickStartRows() = 200000;
        db::BackgroundRead::beforeRead() = nullptr;
    }

    void firstRowsShowWhileTheRestAreRead()
    {
        LUMBREL_FILE_ONLY("rows are read ahead over a second connection to the file");
        Fixture f;
        fill(f);
        // The usual open, for comparison; Петрова has the first book.
        QStringList usual;
        TFormRegisterBrowserBase::QuickStartRows() = kBooks * 10;
        for (int pass = 0; pass < 2; ++pass) {
            TdmHome module;
            TFormBooks books;
            books.resize(900, 600);
            books.show();
            QVERIFY(QTest::qWaitForWindowExposed(&books));
            QVERIFY(!books.IsReadingRows());
            QCOMPARE(books.Dataset()->rowCount(), kRows);
            if (pass == 0)
                f.lend(2533, books.Grid()->currentId(), 2, -3);
            usual = firstRows(books, 256);
        }
        TFormRegisterBrowserBase::QuickStartRows() = 1000;
        QVERIFY(usual.first().contains(QStringLiteral("Петрова")));

        testsupport::ThreadGate gate;
        db::BackgroundRead::beforeRead() = [&gate] { gate.pass(); };
        auto released = qScopeGuard([&gate] { gate.release(); });
        TdmHome module;
        TFormBooks books;
        books.resize(900, 600);
        books.show();
        QVERIFY(QTest::qWaitForWindowExposed(&books));
        QVERIFY(books.IsReadingRows());
        QCOMPARE(books.Dataset()->rowCount(), 256);
        QCOMPARE(firstRows(books, 256), usual);
        const qint64 first = books.Grid()->currentId();
        // Summaries wait for all rows: none of the first rows alone.
        auto *shown = qobject_cast<widgets::GroupingModel *>(books.Grid()->view()->model());
        QVERIFY(shown);
        const int name = books.Dataset()->columnOfField(QStringLiteral("Name"));
        shown->setFooterSummary(name, widgets::SummaryType::Count);
        QCOMPARE(shown->footerText(name), QString());

        // A key waits for all rows, then acts on them: Down goes to the second row.
        gate.release();
        QTest::keyClick(books.Grid()->view(), Qt::Key_Down);
        QVERIFY(!books.IsReadingRows());
        QCOMPARE(books.Dataset()->rowCount(), kRows);
        QCOMPARE(firstRows(books, 256), usual);
        QCOMPARE(shown->rowCount(), kRows);
        QCOMPARE(shown->footerValue(name).toInt(), kRows);
        QCOMPARE(books.Dataset()->idAt(shown->sourceRow(shown->index(0, 0))), first);
        QCOMPARE(books.Grid()->currentId(),
                 books.Dataset()->idAt(shown->sourceRow(shown->index(1, 0))));
    }

    void rowsArriveWithoutInput()
    {
        LUMBREL_FILE_ONLY("rows are read ahead over a second connection to the file");
        Fixture f;
        fill(f);
        TdmHome module;
        TFormBooks books;
        books.show();
        QVERIFY(QTest::qWaitForWindowExposed(&books));
        QTRY_VERIFY_WITH_TIMEOUT(!books.IsReadingRows(), 20000);
        QCOMPARE(books.Dataset()->rowCount(), kRows);
    }

    void closingWhileReadingEndsTheRead()
    {
        LUMBREL_FILE_ONLY("rows are read ahead over a second connection to the file");
        Fixture f;
        fill(f);
        testsupport::ThreadGate gate;
        db::BackgroundRead::beforeRead() = [&gate] { gate.pass(); };
        TdmHome module;
        auto books = std::make_unique<TFormBooks>();
        books->show();
        QVERIFY(QTest::qWaitForWindowExposed(books.get()));
        QVERIFY(books->IsReadingRows());
        gate.release();
        books.reset(); // interrupts the read and waits for it
        QVERIFY(true);
    }

    // Keys the engine cannot read: the journal opens as usual, without a word to the user.
    void unreadableKeysLeaveTheUsualOpen()
    {
        LUMBREL_FILE_ONLY("rows are read ahead over a second connection to the file");
        Fixture f;
        fill(f);
        TdmHome module;
        TFormBooks books;
        books.SetQuickStartOrder({QStringLiteral("NoSuchField")});
        books.show();
        QVERIFY(QTest::qWaitForWindowExposed(&books));
        QVERIFY(!books.IsReadingRows());
        QCOMPARE(books.Dataset()->rowCount(), kRows);
        QVERIFY(f.messages.texts().isEmpty());
    }

    void smallJournalOpensAsUsual()
    {
        Fixture f;
        fill(f);
        TFormRegisterBrowserBase::QuickStartRows() = kBooks * 10;
        TdmHome module;
        TFormBooks books;
        books.show();
        QVERIFY(QTest::qWaitForWindowExposed(&books));
        QVERIFY(!books.IsReadingRows());
        QCOMPARE(books.Dataset()->rowCount(), kRows);
    }
};

LUMBREL_TEST(TestQuickStart)
#include "tst_quick_start.moc"
