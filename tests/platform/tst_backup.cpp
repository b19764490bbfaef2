// Copies of a catalogue in use, checking a copy, putting one back, and the automatic copies'
// rotation.
#include "PgCluster.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteBackup.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Opens a separate connection as Admin with an empty password to the file at path and returns one
// value of sql. A copy is therefore checked through the same driver that opens catalogues.
QVariant scalarOf(const QString &path, const QString &sql)
{
    db::Connection connection;
    connection.setConnectionString(
        QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;").arg(path));
    connection.open();
    return testsupport::scalar(connection, sql);
}

// Creates or truncates path and writes bytes to it. A failed QVERIFY returns only from this
// helper: it marks the test failed, but the caller keeps running.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    // init runs before every test function, so this condition applies to each test in the class.
    void init() { LUMBREL_EMBEDDED_ONLY("the online copy is the embedded file's own"); }

    void copyIsConsistentWhileAnotherConnectionWrites()
    {
        testsupport::TestDatabase file;
        db::Connection main, other;
        main.setConnectionString(file.connectionString());
        main.open();
        other.setConnectionString(file.connectionString());
        other.open();
        main.execute(QStringLiteral("insert into hl_Books (Name) values ('Кept')"));
        // An open write transaction elsewhere: its row is not in the copy, and the copy
        // does not wait for it.
        other.beginTransaction();
        other.execute(QStringLiteral("insert into hl_Books (Name) values ('Uncommitted')"));
        const QString target = file.folder() + QStringLiteral("/copy.db");
        QList<int> steps;
        // The callback records each (done, total) pair it gets, and returning true lets the copy
        // go on.
        QVERIFY(db::BackupDatabase(main, target, [&](int done, int total) {
            steps << done << total;
            return true;
        }));
        other.rollback();
        QVERIFY(!steps.isEmpty());
        // The last recorded pair has done equal to total, so the final report covered every page.
        QCOMPARE(steps[steps.size() - 2], steps.last()); // all pages done
        QCOMPARE(scalarOf(target, QStringLiteral("select count(*) from hl_Books where Name = "
                                                 "'Кept'"))
                     .toInt(),
                 1);
        QCOMPARE(scalarOf(target, QStringLiteral("select count(*) from hl_Books where Name = "
                                                 "'Uncommitted'"))
                     .toInt(),
                 0);
        // Neither a .part file nor a -wal file is left beside the target. The copy is one file
        // that opens on its own.
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
        QVERIFY(!QFile::exists(target + QStringLiteral("-wal")));
        // Owner only, as the catalogue itself.
        const QFile::Permissions others =
            QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QVERIFY(QFile::permissions(target) & QFile::ReadOwner);
        QVERIFY(!(QFile::permissions(target) & others));
    }

    void cancelledOrFailedCopyLeavesTheOldTarget()
    {
        testsupport::TestDatabase file;
        db::Connection main;
        main.setConnectionString(file.connectionString());
        main.open();
        const QString target = file.folder() + QStringLiteral("/copy.db");
        touch(target, "old copy");
        // A callback that returns false at its first call cancels the copy, and BackupDatabase
        // returns false. The target must still read "old copy" byte for byte, so the target is
        // never written over in place.
        QVERIFY(!db::BackupDatabase(main, target, [](int, int) { return false; }));
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old copy"));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
        // A target in a folder that does not exist throws DbError instead of returning false. This
        // keeps a failure apart from a cancel.
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 db::BackupDatabase(main, QStringLiteral("/nonexistent/dir/c.db")));
    }

    // Each row names a way to spoil the copy and a text its error must contain. The damaged row's
    // reason is empty and so matches any message, because every string contains the empty string.
    void damagedOrForeignCopiesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text") << "text"
                              << "file is not a database";
        QTest::newRow("foreign") << "foreign"
                                 << "file is not a catalogue";
        QTest::newRow("damaged") << "damaged"
                                 << "";
    }
    void damagedOrForeignCopiesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        testsupport::TestDatabase file;
        const QString copy = file.folder() + QStringLiteral("/bad.db");
        if (kind == QLatin1String("text")) {
            touch(copy, "hello");
        } else if (kind == QLatin1String("foreign")) {
            // A real copy of the catalogue with _objects dropped stays a valid SQLite file but is
            // no longer a catalogue.
            QVERIFY(QFile::copy(file.path(), copy));
            db::Connection c;
            c.setConnectionString(QStringLiteral("Provider=SQLite;User ID=Admin;Data Source=") +
                                  copy);
            c.open();
            c.execute(QStringLiteral("drop table _objects"));
        } else {
            // A page of the books table overwritten in the middle.
            QVERIFY(QFile::copy(file.path(), copy));
            // The copy's permissions are set to owner read and write before it is opened and
            // patched.
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
            // rootpage is the 1-based number of hl_Books' first page. The seek below treats pages
            // as 4096 bytes, so page 3 would start at (3 - 1) * 4096 = 8192.
            const int page =
                scalarOf(copy, QStringLiteral("select rootpage from sqlite_master where name = "
                                              "'hl_Books'"))
                    .toInt();
            QFile bytes(copy);
            QVERIFY(bytes.open(QIODevice::ReadWrite));
            bytes.seek(qint64(page - 1) * 4096);
            // The whole page is overwritten with one repeated byte. The file header stays intact,
            // but the books table is broken.
            bytes.write(QByteArray(4096, '\x55'));
        }
        // CheckCatalogueCopy must throw DbError. QFAIL is reached only if it returns normally.
        try {
            db::CheckCatalogueCopy(copy);
            QFAIL("accepted");
        } catch (const db::DbError &error) {
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        }
    }

    void restorePutsTheCopyInPlaceAndKeepsTheCurrentAside()
    {
        testsupport::TestDatabase file;
        db::Connection main;
        main.setConnectionString(file.connectionString());
        main.open();
        main.execute(QStringLiteral("insert into hl_Books (Name) values ('Было')"));
        const QString copy = file.folder() + QStringLiteral("/copy.db");
        QVERIFY(db::BackupDatabase(main, copy));
        main.execute(QStringLiteral("update hl_Books set Name = 'Стало'"));

        // A damaged copy changes nothing.
        const QString bad = file.folder() + QStringLiteral("/bad.db");
        // This file starts like a database but holds nothing more. RestoreDatabase must throw
        // before changing main, which still reads 'Стало' afterwards.
        touch(bad, "SQLite format 3");
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::RestoreDatabase(main, bad));
        QCOMPARE(testsupport::scalar(main, QStringLiteral("select Name from hl_Books")).toString(),
                 QStringLiteral("Стало"));

        // RestoreDatabase returns the path where the replaced catalogue was set aside. main stays
        // open and now reads the copy's 'Было', while the set-aside file still holds 'Стало'.
        const QString aside = db::RestoreDatabase(main, copy);
        QVERIFY(main.isOpen());
        QCOMPARE(testsupport::scalar(main, QStringLiteral("select Name from hl_Books")).toString(),
                 QStringLiteral("Было"));
        QCOMPARE(scalarOf(aside, QStringLiteral("select Name from hl_Books")).toString(),
                 QStringLiteral("Стало"));
        QVERIFY(QFile::exists(copy)); // the copy itself stays
    }

    void automaticCopiesRotate()
    {
        QTemporaryDir dir;
        const QDate today(2026, 12, 13);
        auto name = [&](const char *base, const QDate &day) {
            return dir.filePath(
                QStringLiteral("%1-%2.db").arg(QLatin1String(base), day.toString(Qt::ISODate)));
        };
        // Eight Data copies, one for each of the eight days before today. The next two files must
        // be left alone: one belongs to another catalogue, and the other is a Data file with no
        // date in its name.
        for (int i = 1; i <= 8; ++i)
            touch(name("Data", today.addDays(-i)));
        touch(name("Other", today.addDays(-30)));
        touch(dir.filePath(QStringLiteral("Data-notes.db")));

        // With a keep count of 7, today's name is the target because no file has it yet.
        db::AutoBackupPlan plan = db::PlanAutoBackup(dir.path(), QStringLiteral("Data"), today, 7);
        QCOMPARE(plan.target, name("Data", today));
        // Today's copy and the six newest stay; the two oldest of this catalogue go.
        QCOMPARE(plan.obsolete,
                 (QStringList{name("Data", today.addDays(-8)), name("Data", today.addDays(-7))}));
        // Once today's copy exists, the plan has an empty target, so a second run on the same day
        // writes nothing. It still lists two obsolete copies.
        touch(plan.target);
        plan = db::PlanAutoBackup(dir.path(), QStringLiteral("Data"), today, 7);
        QCOMPARE(plan.target, QString());
        QCOMPARE(plan.obsolete.size(), 2);
    }
};
LUMBREL_TEST(TestBackup)
#include "tst_backup.moc"
