// A catalogue that fails under the windows: a damaged page (on the server: a table that fails
// when read), missing catalogue tables, a lock held by another connection. Every failure is
// told with the engine's reason and the windows stay as they were.
#include "DatabaseTrouble.h"
#include "FileOnly.h"
#include "HomeFixture.h"
#include "MainWindowForms.h"
#include "TestRunner.h"
#include "dictionary/f_BrowserRegistration.h"
#include "home/ItemLendingActions.h"
#include "home/RegisterHomeJournals.h"
#include "home/f_Books.h"
#include "home/f_People.h"
#include "home/f_audio.h"
#include "home/f_other.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/DialogRunner.h"
#include "shell/f_JournalForms.h"
#include "shell/f_PageControl.h"
#include "shell/f_dm_home.h"
#include "shell/f_main.h"
#include "widgets/DatasetModel.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListModel.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>
#include <memory>

namespace {

// The catalogue of the home fixture with book 2 lent to person 2 since yesterday; the main
// window opens on demand, so that the trouble can come before it.
struct Desk : hometest::Fixture {
    std::unique_ptr<TdmHome> module = std::make_unique<TdmHome>();
    std::unique_ptr<TFormMain> window;
    std::function<int(QDialog &)> answer;
    QStringList dialogs;

    Desk()
    {
        lend(home::KindBooks, 2, 2, -1);
        RegistryStore().deleteKey(TFormMainTemplate::layoutKey());
        RegisterDictionaryBrowsers();
        RegisterHomeJournals();
        setDialogHandler([this](QDialog &dialog) {
            dialogs << QLatin1String(dialog.metaObject()->className());
            return answer ? answer(dialog) : int(QDialog::Rejected);
        });
    }
    ~Desk()
    {
        window.reset();
        setDialogHandler({});
        hometest::unregisterMainWindowForms();
    }

    void open()
    {
        window = std::make_unique<TFormMain>();
        window->resize(1200, 700);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    template <class T> T *journal(int page)
    {
        return qobject_cast<T *>(TFormMainTemplate::pageForm(window->pcMain->widget(page)));
    }
    TFormBooks *books() { return journal<TFormBooks>(0); }

    // A table whose rows can no longer be read, though statements over it still compile: a
    // damaged page of the file, or on the server a view in the table's place that fails when
    // read. Returns the reason the user is told.
    QString damage(const QString &table)
    {
        if (file.onServer()) {
            const QString reason = QStringLiteral("таблица %1 не читается").arg(table);
            connection.execute(
                QStringLiteral("alter table %1 rename to %1_damaged;"
                               "create function %1_read() returns setof %1_damaged "
                               "language plpgsql as $$ begin raise exception '%2'; end $$;"
                               "create view %1 as select * from %1_read()")
                    .arg(table, reason));
            return reason;
        }
        testsupport::damageTable(connection, file.path(), table);
        return QStringLiteral("database disk image is malformed");
    }

    // Every message so far is an error box naming the reason; how many there were.
    int errorsNaming(const QString &reason)
    {
        for (const auto &entry : messages.messages)
            if (entry.icon != MessageIcon::Error || !entry.text.contains(reason))
                return -1;
        const int count = int(messages.messages.size());
        messages.clear();
        return count;
    }
};

void press(THomeJournal &journal, Qt::Key key)
{
    QWidget *view = journal.Grid()->view();
    view->setFocus();
    QTest::keyClick(view, key);
}

// The people window in pick-one mode answers with person 1.
int pickFirstPerson(QDialog &dialog)
{
    auto *people = qobject_cast<TFormPeople *>(&dialog);
    if (!people || !people->LocateId(1))
        return int(QDialog::Rejected);
    QTest::mouseClick(people->btnOK, Qt::LeftButton);
    return dialog.result();
}

} // namespace

class TestDatabaseErrors : public QObject {
    Q_OBJECT
private slots:
    // The books' table damaged before the main window opens: the window comes up with the
    // books tab empty, the other journals work, F5 fails again with the same reason.
    void damagedJournalOpensEmptyAndSaysWhy()
    {
        Desk desk;
        const QString reason = desk.damage(QStringLiteral("hl_Books"));
        desk.open();
        QVERIFY(desk.window->isVisible());
        QVERIFY(desk.errorsNaming(reason) >= 1);
        TFormBooks *books = desk.books();
        QVERIFY(books);
        QVERIFY(!books->Query()->isOpen());
        QCOMPARE(books->Dataset()->rowCount(), 0);
        QVERIFY(!books->Lending->actGive->isEnabled());
        QVERIFY(!books->Lending->actBack->isEnabled());
        auto *audio = desk.journal<TFormAudio>(1);
        QVERIFY(audio && audio->Query()->isOpen());

        press(*books, Qt::Key_F5);
        QCOMPARE(desk.errorsNaming(reason), 1);
        QVERIFY(desk.window->isVisible());
        QCOMPARE(desk.window->activePage(), desk.window->pcMain->widget(0));
        QCOMPARE(books->Dataset()->rowCount(), 0);
    }

    // At start only the active journal reads its rows: the damaged audio table is not read
    // until its tab is first shown. A tab reads its rows once when first shown, not again when
    // shown later; F5 reads them again.
    void journalReadsItsRowsWhenItsTabIsFirstShown()
    {
        Desk desk;
        desk.connection.execute(
            QStringLiteral("insert into hl_TypeOther (id, Name) values (1, 'Зонты');"
                           "insert into hl_Other (id, ID_TypeOther, Name) values (1, 1, 'Зонт')"));
        const QString reason = desk.damage(QStringLiteral("hl_Audio"));
        desk.open();
        QVERIFY(desk.messages.messages.isEmpty());
        QCOMPARE(desk.books()->Dataset()->rowCount(), 3);
        auto *other = desk.journal<TFormOther>(3);
        QVERIFY(other);
        QVERIFY(!other->isVisible());
        QCOMPARE(other->Dataset()->rowCount(), 0);

        desk.window->pcMain->setCurrentIndex(3);
        QCOMPARE(other->Dataset()->rowCount(), 1);
        desk.connection.execute(
            QStringLiteral("insert into hl_Other (id, ID_TypeOther, Name) values (2, 1, 'Плед')"));
        desk.window->pcMain->setCurrentIndex(0);
        desk.window->pcMain->setCurrentIndex(3);
        QCOMPARE(other->Dataset()->rowCount(), 1);
        press(*other, Qt::Key_F5);
        QCOMPARE(other->Dataset()->rowCount(), 2);
        QVERIFY(desk.messages.messages.isEmpty());

        desk.window->pcMain->setCurrentIndex(1);
        QCOMPARE(desk.errorsNaming(reason), 1);
        QVERIFY(desk.window->isVisible());
    }

    // The lending table damaged under open windows: give and take back fail with the reason
    // and leave the journal's rows; the next refresh cannot read them and shows none. The
    // holder column reads the lending indexes only, so the damage reaches one of them too.
    void damagedLendingTableFailsGiveAndTakeBack()
    {
        Desk desk;
        desk.open();
        TFormBooks *books = desk.books();
        QVERIFY(books);
        QCOMPARE(books->Dataset()->rowCount(), 3);
        QVERIFY(desk.messages.messages.isEmpty());
        const QString reason = desk.damage(QStringLiteral("hl_Out"));
        if (!desk.file.onServer())
            testsupport::damageTable(desk.connection, desk.file.path(),
                                     QStringLiteral("ix_hl_Out_Cat"));

        QVERIFY(books->Grid()->locateId(1));
        desk.answer = pickFirstPerson;
        press(*books, Qt::Key_F9);
        QCOMPARE(desk.dialogs, QStringList{"TFormPeople"});
        QCOMPARE(desk.errorsNaming(reason), 1);
        QCOMPARE(books->Dataset()->rowCount(), 3);
        QCOMPARE(books->Grid()->currentId(), 1);

        QVERIFY(books->Grid()->locateId(2));
        QVERIFY(books->Lending->actBack->isEnabled());
        press(*books, Qt::Key_F10);
        QCOMPARE(desk.errorsNaming(reason), 1);
        QCOMPARE(books->Dataset()->rowCount(), 3);

        press(*books, Qt::Key_F5);
        QCOMPARE(desk.errorsNaming(reason), 1);
        QVERIFY(books->isVisible());
        QCOMPARE(books->Dataset()->rowCount(), 0);
    }

    // Another connection writing past the busy timeout: reading goes on (WAL), give and take
    // back fail with the engine's reason and succeed once the lock is gone.
    void lockedCatalogueRefusesWritesOnly()
    {
        LUMBREL_FILE_ONLY("the embedded engine's write lock on the file");
        Desk desk;
        desk.open();
        TFormBooks *books = desk.books();
        QVERIFY(books);
        desk.connection.execute(QStringLiteral("PRAGMA busy_timeout = 20"));
        const QString locked = QStringLiteral("database is locked");
        {
            testsupport::WriteLock lock(desk.file.path());
            press(*books, Qt::Key_F5);
            QVERIFY(desk.messages.messages.isEmpty());
            QCOMPARE(books->Dataset()->rowCount(), 3);

            QVERIFY(books->Grid()->locateId(1));
            desk.answer = pickFirstPerson;
            press(*books, Qt::Key_F9);
            QCOMPARE(desk.errorsNaming(locked), 1);
            QVERIFY(books->Lending->actGive->isEnabled());

            QVERIFY(books->Grid()->locateId(2));
            press(*books, Qt::Key_F10);
            QCOMPARE(desk.errorsNaming(locked), 1);
            QVERIFY(books->Lending->actBack->isEnabled());
        }
        QCOMPARE(desk.scalar(QStringLiteral("select count(*) from hl_Out")).toInt(), 1);
        press(*books, Qt::Key_F10);
        QVERIFY(desk.messages.messages.isEmpty());
        QVERIFY(books->Lending->actGive->isEnabled());
        QVERIFY(desk.scalar(QStringLiteral("select DateFact from hl_Out")).isValid());
    }

    // A catalogue without its register tables: the journals cannot be built, their tabs stay
    // empty, and the window says why.
    void missingCatalogueTablesLeaveEmptyTabs()
    {
        Desk desk;
        desk.connection.execute(QStringLiteral("drop table _RegistersColumns"));
        desk.open();
        QVERIFY(desk.window->isVisible());
        // The server names the table as it folds it.
        QVERIFY(desk.errorsNaming(desk.file.onServer() ? QStringLiteral("_registerscolumns")
                                                       : QStringLiteral("_RegistersColumns")) >= 1);
        QCOMPARE(desk.window->pcMain->count(), 4);
        QVERIFY(!desk.books());
    }

    // The people dictionary with a damaged table opens empty, says why, and F5 in it says it
    // again; the main window is left as it was.
    void damagedDictionaryOpensEmptyAndSaysWhy()
    {
        Desk desk;
        desk.open();
        const QString reason = desk.damage(QStringLiteral("hl_People"));
        int shownRows = -1;
        int openMessages = -1;
        int refreshMessages = -1;
        desk.answer = [&](QDialog &dialog) {
            auto *people = qobject_cast<TFormPeople *>(&dialog);
            if (!people)
                return int(QDialog::Rejected);
            shownRows = people->tlMain->model()->rowCount();
            openMessages = desk.errorsNaming(reason);
            people->actRefresh->trigger();
            refreshMessages = desk.errorsNaming(reason);
            return int(QDialog::Rejected);
        };
        desk.window->findChild<QAction *>(QStringLiteral("actPeople"))->trigger();
        QCOMPARE(desk.dialogs, QStringList{"TFormPeople"});
        QCOMPARE(shownRows, 0);
        QCOMPARE(openMessages, 1);
        QCOMPARE(refreshMessages, 1);
        QVERIFY(desk.window->isVisible());
    }
};
LUMBREL_TEST(TestDatabaseErrors)
#include "tst_database_errors.moc"
