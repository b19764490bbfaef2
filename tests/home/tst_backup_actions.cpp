// Backup and restore as the user meets them in the main window's "Действия" menu.
#include "FileOnly.h"
#include "HomeFixture.h"
#include "MainWindowForms.h"
#include "TestRunner.h"
#include "browse/BrowseGrid.h"
#include "dictionary/f_BrowserRegistration.h"
#include "home/CatalogueBackup.h"
#include "home/RegisterHomeJournals.h"
#include "home/f_Books.h"
#include "platform/db/SqliteBackup.h"
#include "platform/settings/RegistryStore.h"
#include "shell/f_PageControl.h"
#include "shell/f_dm_home.h"
#include "shell/f_main.h"
#include "widgets/DatasetModel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

class TestBackupActions : public QObject {
    Q_OBJECT
private slots:
    // The copies are of the catalogue file: a server catalogue is copied by the server's own
    // tools, so there the actions are offered but disabled.
    void backupIsOfferedForAFileOnly()
    {
        // The fixture holds the connection, the catalogue file and the message queue. The module
        // must be alive before the window is built, and the window lives in an inner block so that
        // it is gone before its forms are unregistered.
        hometest::Fixture f;
        RegisterDictionaryBrowsers();
        RegisterHomeJournals();
        TdmHome module;
        {
            TFormMain window;
            auto *backup = window.findChild<QAction *>(QStringLiteral("actBackup"));
            auto *restore = window.findChild<QAction *>(QStringLiteral("actRestore"));
            QVERIFY(backup && restore);
            // The two actions exist whatever the catalogue is, so only their enabled state tells a
            // file from a server: enabled for a file, disabled on a server.
            QCOMPARE(backup->isEnabled(), !f.file.onServer());
            QCOMPARE(restore->isEnabled(), !f.file.onServer());
        }
        // The window's block has closed, so the window is gone before the shared registrations it
        // left are taken back.
        hometest::unregisterMainWindowForms();
    }

    void backupAndRestoreThroughTheMenu()
    {
        LUMBREL_FILE_ONLY("backup and restore copy the catalogue file");
        hometest::Fixture f;
        // Without a saved layout the pages come in their default order, so page 0 holds the books
        // journal, as the cast further down checks.
        RegistryStore().deleteKey(TFormMainTemplate::layoutKey());
        RegisterDictionaryBrowsers();
        RegisterHomeJournals();
        TdmHome module;
        {
            TFormMain window;
            window.show();
            auto *backup = window.findChild<QAction *>(QStringLiteral("actBackup"));
            auto *restore = window.findChild<QAction *>(QStringLiteral("actRestore"));
            QVERIFY(backup && restore);
            QVERIFY(window.tbiActions->actions().contains(backup));
            QVERIFY(window.tbiActions->actions().contains(restore));

            // Over the catalogue itself: refused, nothing written.
            f.messages.fileNames.enqueue(f.file.path());
            // The queued name is the answer the file dialog gives. Choosing the catalogue's own
            // path must give exactly one message and no copy.
            backup->trigger();
            QCOMPARE(f.messages.texts(),
                     QStringList{QStringLiteral("Копию нельзя записать поверх самого каталога.")});

            const QString copy = f.file.folder() + QStringLiteral("/копия.db");
            f.messages.clear();
            f.messages.fileNames.enqueue(copy);
            backup->trigger();
            // A copy to a free name in the catalogue's folder is written and reported with its
            // path.
            QVERIFY(QFile::exists(copy));
            QCOMPARE(f.messages.texts(),
                     QStringList{QStringLiteral("Резервная копия записана:\n") + copy});

            auto *books =
                qobject_cast<TFormBooks *>(TFormMainTemplate::pageForm(window.pcMain->widget(0)));
            QVERIFY(books);
            // All books are deleted after the copy was taken, so that a later count of 3 can only
            // come from the restore. Refresh makes the grid show the empty table.
            f.connection.execute(QStringLiteral("delete from hl_Books"));
            books->Refresh();
            QCOMPARE(books->Dataset()->rowCount(), 0);

            // A file that is no catalogue is refused before any question.
            const QString text = f.file.folder() + QStringLiteral("/note.db");
            QFile note(text);
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write("not a catalogue");
            note.close();
            f.messages.clear();
            f.messages.fileNames.enqueue(text);
            restore->trigger();
            // A file that is not a database is refused before any question is asked. The message
            // starts with the engine's own reason.
            QVERIFY(f.messages.questions.isEmpty());
            QCOMPARE(f.messages.messages.size(), 1);
            QVERIFY(f.messages.messages[0].text.startsWith(
                QStringLiteral("Эту копию нельзя восстановить:\nfile is not a database")));

            // Answering No keeps the catalogue as it is.
            f.messages.clear();
            f.messages.fileNames.enqueue(copy);
            f.messages.answers.enqueue(false);
            restore->trigger();
            QCOMPARE(f.messages.questions.size(), 1);
            // With the answer No the question was asked once and the books table is still empty.
            QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Books")).toInt(), 0);

            f.messages.clear();
            f.messages.fileNames.enqueue(copy);
            f.messages.answers.enqueue(true);
            restore->trigger();
            // With the answer Yes the three books written to the copy are back in the file. The
            // open books journal shows them without a manual refresh.
            QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Books")).toInt(), 3);
            QCOMPARE(books->Dataset()->rowCount(), 3); // the journals were refreshed
            QCOMPARE(f.messages.messages.size(), 1);
            QVERIFY(f.messages.messages[0].text.startsWith(
                QStringLiteral("Каталог восстановлен из копии.")));
        }
        hometest::unregisterMainWindowForms();
    }

    void automaticCopyIsWrittenOnceADayAndOldOnesGo()
    {
        LUMBREL_FILE_ONLY("the automatic copies are of the catalogue file");
        hometest::Fixture f;
        QTemporaryDir data;
        // XDG_DATA_HOME points at a temporary folder, so the automatic folder lies inside it and
        // no real copies are touched. The old value is put back at the end.
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        RegisterDictionaryBrowsers();
        RegisterHomeJournals();
        TdmHome module;
        {
            TFormMain window;
            auto *backup = window.findChild<TCatalogueBackup *>();
            QVERIFY(backup);
            const QString folder = TCatalogueBackup::AutomaticFolder();
            QVERIFY(folder.startsWith(data.path()));
            QVERIFY(QDir().mkpath(folder));
            const QString base = QFileInfo(f.file.path()).completeBaseName();
            const QDate today = QDate::currentDate();
            // Copies are named base-day.db, the day written in ISO form; the glob base-*.db used
            // below matches exactly these names.
            auto copyOf = [&](const QDate &day) {
                return QDir(folder).filePath(
                    QStringLiteral("%1-%2.db").arg(base, day.toString(Qt::ISODate)));
            };
            // Eight empty old copies are written, dated 1 to 8 days back. The cleanup only needs
            // their names, not their contents.
            for (int i = 1; i <= 8; ++i) {
                QFile old(copyOf(today.addDays(-i)));
                QVERIFY(old.open(QIODevice::WriteOnly));
            }
            backup->StartAutomaticCopy();
            // The copy is made on a worker. Waiting for it and then processing events delivers the
            // worker's report to this thread before the messages are checked.
            backup->WaitForAutomaticCopy();
            QCoreApplication::processEvents(); // the worker's report
            QVERIFY(f.messages.messages.isEmpty());
            // Today's copy must be a readable catalogue; the empty old files would not pass this
            // check.
            db::CheckCatalogueCopy(copyOf(today));
            // Today's copy and the six newest older ones are kept.
            QCOMPARE(QDir(folder).entryList({base + QStringLiteral("-*.db")}, QDir::Files).size(),
                     7);
            // Of the eight old copies, days -1 to -6 stay and days -7 and -8 are removed, so 1 + 6
            // = 7 files are left.
            QVERIFY(!QFile::exists(copyOf(today.addDays(-7))));
            QVERIFY(QFile::exists(copyOf(today.addDays(-6))));
        }
        hometest::unregisterMainWindowForms();
        // Put back last, after the window and its copy worker are gone.
        qputenv("XDG_DATA_HOME", oldData);
    }
};
LUMBREL_TEST(TestBackupActions)
#include "tst_backup_actions.moc"
