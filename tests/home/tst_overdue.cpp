// Items kept past their planned return: the list, the reminder, the window and the main
// window's count after giving and taking back.
#include "HomeFixture.h"
#include "MainWindowForms.h"
#include "TestRunner.h"
#include "browse/BrowseGrid.h"
#include "dictionary/f_BrowserRegistration.h"
#include "home/ItemLendingActions.h"
#include "home/Lending.h"
#include "home/Overdue.h"
#include "home/RegisterHomeJournals.h"
#include "home/f_Books.h"
#include "home/f_Debtors.h"
#include "home/f_Location.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/DialogRunner.h"
#include "shell/f_PageControl.h"
#include "shell/f_dm_home.h"
#include "shell/f_main.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingGrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QUrlQuery>
#include <QtTest>

using home::KindBooks;

namespace {

// Онегин (Иванов, 10 days late), Палатка № 3 (Иванов, 3 days) and Дубровский (Петрова, 1
// day) are overdue; the other rows are not: due today, returned, deleted, without a plan.
void lendMix(hometest::Fixture &f)
{
    // Going by the dates checked in the first test, the offsets count days from today. Онегин goes
    // to person 1, is lent 20 days ago and is due 10 days ago. No return day is given, so it is 10
    // days late.
    f.lend(KindBooks, 1, 1, -20, {}, -10);
    f.lend(KindBooks, 2, 2, -5, {}, -1);
    // Book 3 is due today, so it is not overdue today. It becomes overdue tomorrow, which is why
    // the count for tomorrow is 4.
    f.lend(KindBooks, 3, 1, -3, {}, 0);
    // This row's planned day (-40) is long past, but it was returned on day -31, so it never
    // counts as overdue.
    f.lend(KindBooks, 3, 2, -60, -31, -40);
    f.connection.execute(
        QStringLiteral("insert into hl_Other (id, Name) values (1, 'Палатка'), (2, 'Фонарь'), "
                       "(3, 'Палатка № 3')"));
    // Its planned day (-80) is the earliest of all rows. That makes it the row the next statement
    // marks deleted, so Фонарь never appears in the list.
    f.lend(home::KindOther, 2, 1, -90, {}, -80);
    // The statement matches only the row whose DatePlan equals the smallest DatePlan, here the
    // Фонарь row due at -80.
    f.connection.execute(QStringLiteral("update hl_Out set Del = -1 where DatePlan = "
                                        "(select min(DatePlan) from hl_Out)"));
    // No planned day is given, so this row can never be overdue however long it stays out.
    f.lend(home::KindOther, 1, 2, -7);
    // Палатка № 3 goes to person 1 and was due 3 days ago, so Иванов ends up with two overdue
    // items.
    f.lend(home::KindOther, 3, 1, -6, {}, -3);
}

} // namespace

class TestOverdue : public QObject {
    Q_OBJECT
private slots:
    // The expected order comes from grouping by person. Иванов's oldest plan (-10) is earlier than
    // Петрова's (-1), so both of his items come first. Within his group, Онегин (-10) comes before
    // Палатка № 3 (-3).
    void listsOpenRowsPastTheirPlanWorstFirst()
    {
        hometest::Fixture f;
        lendMix(f);
        const QDate today = QDate::currentDate();
        const QList<home::OverdueItem> items = home::OverdueItems(f.connection, today);
        // Each person's items together, the person with the oldest planned day first.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].item, QStringLiteral("Онегин"));
        QCOMPARE(items[0].person, QStringLiteral("Иванов"));
        QCOMPARE(items[0].address, QStringLiteral("Москва"));
        QCOMPARE(items[0].journal, QStringLiteral("Книги"));
        QCOMPARE(items[0].daysOverdue, 10);
        QCOMPARE(items[0].dateOut, today.addDays(-20));
        QCOMPARE(items[0].datePlan, today.addDays(-10));
        QCOMPARE(items[1].item, QStringLiteral("Палатка № 3"));
        QCOMPARE(items[1].journal, QStringLiteral("Другое"));
        QCOMPARE(items[1].daysOverdue, 3);
        QCOMPARE(items[2].item, QStringLiteral("Дубровский"));
        QCOMPARE(items[2].daysOverdue, 1);
        QCOMPARE(home::OverdueCount(f.connection, today), 3);
        // Tomorrow the book due today is late too.
        QCOMPARE(home::OverdueCount(f.connection, today.addDays(1)), 4);
        QCOMPARE(home::OverdueStatusText(2), QStringLiteral("Просрочено: 2"));
        // With nothing overdue the status text is empty rather than a zero count, so the label can
        // be hidden or cleared.
        QCOMPARE(home::OverdueStatusText(0), QString());
    }

    void reminderListsOnlyThatPersonsItems()
    {
        // Every expected date in the reminder text is derived from this one day. Онегин's borrowed
        // day is 14 days earlier, and Битлз is due 3 days later.
        const QDate plan(2026, 11, 1);
        QList<home::OverdueItem> items(3);
        // The fourth value is the person id that ReminderText filters on: 7 for both of Иванов's
        // items, 8 for Петрова's single one.
        items[0] = {1,        KindBooks,         1,    7, "Иванов", "", "Книги",
                    "Онегин", plan.addDays(-14), plan, 5};
        items[1] = {2, KindBooks, 2, 8, "Петрова", "", "Книги", "Мцыри", plan, plan, 5};
        items[2] = {3,    home::KindAudio, 4, 7, "Иванов", "", "Аудио", "Битлз",
                    plan, plan.addDays(3), 2};
        QCOMPARE(home::ReminderText(items, 7),
                 QStringLiteral("Здравствуйте, Иванов!\n\n"
                                "Напоминаю, что срок возврата этих вещей уже прошёл:\n"
                                "- «Онегин» (Книги), взято 18.10.2026, вернуть до 01.11.2026\n"
                                "- «Битлз» (Аудио), взято 01.11.2026, вернуть до 04.11.2026\n\n"
                                "Верните, пожалуйста, когда Вам будет удобно. Спасибо!\n"));
        // Person 8 has exactly one item, so the text switches to the singular wording.
        QVERIFY(home::ReminderText(items, 8).contains(QStringLiteral("этой вещи")));
        // No item carries person 9, so the reminder is an empty string rather than a greeting with
        // no list.
        QCOMPARE(home::ReminderText(items, 9), QString());
    }

    void emailIsFoundInTheAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("email");
        QTest::newRow("none") << "Москва, ул. Ленина, 1"
                              << "";
        // The e-mail is picked out from after other text and separators, not only when it stands
        // alone.
        QTest::newRow("after text") << "Тверь; petrova@example.org"
                                    << "petrova@example.org";
        // A non-Latin domain is accepted, and the trailing text in brackets is left out of the
        // result.
        QTest::newRow("cyrillic domain") << "петр@почта.рф (дом)"
                                         << "петр@почта.рф";
        // A domain without a dot is not taken as an e-mail, so the result is empty.
        QTest::newRow("no domain dot") << "a@b"
                                       << "";
    }
    void emailIsFoundInTheAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, email);
        QCOMPARE(home::EmailIn(address), email);
    }

    void windowRemindsAndOpensTheLendingRow()
    {
        hometest::Fixture f;
        lendMix(f);
        TFormDebtors window(&f.connection);
        qint64 opened = -1;
        // The callback only records the id, so the Enter key check below can read which lending
        // row the window asked to open.
        window.OpenLending = [&](qint64 id) { opened = id; };
        window.resize(900, 400);
        window.show();
        window.Refresh();
        widgets::DatasetModel *dataset = window.Grid()->dataset();
        QCOMPARE(dataset->rowCount(), 3);
        // People_ID is read by the statement but not shown, so the model reports no column for it.
        QCOMPARE(dataset->columnOfField(QStringLiteral("People_ID")), -1); // hidden
        const int days = dataset->columnOfField(QStringLiteral("Days"));
        QCOMPARE(dataset->caption(days), QStringLiteral("Дней просрочки"));
        QCOMPARE(dataset->displayText(0, days), QStringLiteral("10"));

        // No e-mail: the text goes to the clipboard and the user is told so.
        window.Grid()->setCurrentSourceRow(0);
        window.actRemind->trigger();
        QCOMPARE(QApplication::clipboard()->text(), window.CurrentReminder());
        QVERIFY(window.CurrentReminder().startsWith(QStringLiteral("Здравствуйте, Иванов!")));
        QCOMPARE(f.messages.texts(),
                 QStringList{QStringLiteral("Текст напоминания скопирован в буфер обмена.")});
        // No mail URL may be opened when there is no address to send to.
        QVERIFY(f.messages.urls.isEmpty());

        // With one, a mail is written to it.
        f.connection.execute(
            QStringLiteral("update hl_People set Adress = 'Тверь, p@example.org' where id = 2"));
        window.Refresh();
        // Source row 2 is expected to be Петрова's row, the person whose address now holds the
        // e-mail.
        window.Grid()->setCurrentSourceRow(2);
        f.messages.clear();
        window.actRemind->trigger();
        QCOMPARE(f.messages.urls.size(), 1);
        const QUrl mail = f.messages.urls[0];
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(), QStringLiteral("p@example.org"));
        // The body is compared fully decoded, so the percent-encoding of the Cyrillic text does
        // not affect the match.
        QCOMPARE(QUrlQuery(mail).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 window.CurrentReminder());
        QVERIFY(f.messages.texts().isEmpty());

        // Enter on a row shows its lending row.
        const qint64 lending = dataset->idAt(2);
        // The window must be active and the view focused, or the key press would not reach the
        // grid.
        QApplication::setActiveWindow(&window);
        window.Grid()->view()->setFocus();
        QTest::keyClick(window.Grid()->view(), Qt::Key_Return);
        QCOMPARE(opened, lending);
    }

    void failingStatementIsToldAndTheWindowStays()
    {
        hometest::Fixture f;
        lendMix(f);
        TFormDebtors window(&f.connection);
        window.Refresh();
        // Renaming the table makes the window's next statement fail without touching any of its
        // objects.
        f.connection.execute(QStringLiteral("alter table hl_Out rename to hl_Out_gone"));
        window.Refresh();
        // Exactly one message is expected: the failure is reported once and the window stays open.
        QCOMPARE(f.messages.messages.size(), 1);
        QCOMPARE(f.messages.messages[0].icon, MessageIcon::Error);
        QVERIFY(
            f.messages.messages[0].text.contains(QStringLiteral("hl_Out"), Qt::CaseInsensitive));
        // With no rows loaded there is nothing to remind about, so the action is disabled.
        QVERIFY(!window.actRemind->isEnabled());
    }

    void mainWindowCountFollowsGivingAndTakingBack()
    {
        hometest::Fixture f;
        f.lend(KindBooks, 1, 1, -20, {}, -10);
        // Removing the saved layout makes the main window start from its default pages, so page 0
        // holds the books journal.
        RegistryStore().deleteKey(TFormMainTemplate::layoutKey());
        RegisterDictionaryBrowsers();
        RegisterHomeJournals();
        TdmHome module;
        {
            TFormMain window;
            window.show();
            auto *count = window.findChild<QLabel *>(QStringLiteral("lbOverdue"));
            QVERIFY(count);
            // The count is not set while the window is being shown, only once pending events have
            // run.
            QCOMPARE(count->text(), QString()); // counted after start-up
            QCoreApplication::processEvents();
            QCOMPARE(count->text(), QStringLiteral("Просрочено: 1"));

            // Taking the book back in its journal clears the count.
            auto *books =
                qobject_cast<TFormBooks *>(TFormMainTemplate::pageForm(window.pcMain->widget(0)));
            QVERIFY(books);
            QVERIFY(books->Grid()->locateId(1));
            // Taking back the located Онегин closes its only overdue lending row, and the label
            // clears at once.
            books->Lending->actBackExecute();
            QCOMPARE(count->text(), QString());

            // The overdue list opens from the journals menu and jumps to the lending row.
            f.lend(KindBooks, 2, 2, -9, {}, -2);
            // The current row is still book 1, which has nothing open any more, so taking it back
            // changes nothing.
            books->Lending->actBackExecute(); // nothing open on this row: no change
            window.findChild<QAction *>(QStringLiteral("actDebtors"))->trigger();
            auto *debtors = window.findChild<TFormDebtors *>();
            QVERIFY(debtors);
            QCOMPARE(debtors->Grid()->dataset()->rowCount(), 1);
            // The new lending was written straight to the database, not through a journal, so the
            // label has not been recounted yet.
            QCOMPARE(count->text(), QString()); // not yet recounted: nothing was written here
            const qint64 lending = debtors->Grid()->dataset()->idAt(0);
            debtors->Grid()->setCurrentSourceRow(0);
            debtors->actOpenLending->trigger();
            auto *journal =
                qobject_cast<TFormLocation *>(TFormMainTemplate::pageForm(window.activePage()));
            QVERIFY(journal);
            QCOMPARE(journal->Grid()->currentId(), lending);
            // Opening the lending journal refreshes it, and that refresh recounts the overdue
            // items to 1.
            QCOMPARE(count->text(), QStringLiteral("Просрочено: 1")); // the journal's refresh
        }
        // Unregistering runs after the main window's scope ends, so the forms it used are
        // destroyed first.
        hometest::unregisterMainWindowForms();
    }
};
LUMBREL_TEST(TestOverdue)
#include "tst_overdue.moc"
