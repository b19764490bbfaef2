// A catalogue written before a column or an index was added still opens and gets it.
#include "FileOnly.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "home/Lending.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "shell/CatalogueUpgrade.h"
#include "shell/ConnectInfo.h"
#include "shell/f_Connect.h"
#include "tst_connect_fixture.h"

#include <QtTest>

class TestCatalogueUpgrade : public QObject {
    Q_OBJECT

    static QStringList columnsOf(db::Connection &connection, const QString &table)
    {
        db::Query query(&connection);
        query.setSql(QStringLiteral("select name from pragma_table_info(:t)"));
        query.setParam(QStringLiteral("t"), table);
        query.open();
        QStringList names;
        for (query.first(); !query.eof(); query.next())
            names << query.fieldByName(QStringLiteral("name")).asString();
        return names;
    }

    // Returns the stored CREATE text of the unique index on open lendings. The tests treat a null
    // result as the index being absent.
    static QVariant indexSql(db::Connection &connection)
    {
        return testsupport::scalar(connection,
                                   QStringLiteral("select sql from sqlite_master where type = "
                                                  "'index' and name = 'ux_hl_Out_OpenItem'"));
    }

private slots:
    void init()
    {
        // Runs before every test of the class. The message gives the reason these upgrades are
        // checked only against file catalogues.
        LUMBREL_FILE_ONLY("a server catalogue is made current by its schema script; "
                          "the upgrade is the file's");
    }

    void oldCatalogueGetsTheMissingColumnOnce()
    {
        testsupport::TestDatabase file;
        db::Connection connection;
        connection.setConnectionString(file.connectionString());
        connection.open();
        // The first catalogues had no RFI column; their rows must survive the change.
        connection.execute(QStringLiteral("alter table _Right_Objects drop column RFI"));
        // The row is written before the upgrade, so the reads after Apply show that existing data
        // survives the added column.
        connection.execute(QStringLiteral(
            "insert into _Right_Objects (object_id, user_id, Level) values (2580, 1, 1)"));
        QVERIFY(!columnsOf(connection, QStringLiteral("_Right_Objects")).contains("RFI"));

        // Apply's result counts the changes it made. Here that is the one column.
        QCOMPARE(CatalogueUpgrade::Apply(connection), 1);
        QVERIFY(columnsOf(connection, QStringLiteral("_Right_Objects")).contains("RFI"));
        db::Query rows(&connection);
        rows.setSql(QStringLiteral("select Level, RFI from _Right_Objects where object_id = 2580"));
        rows.open();
        QCOMPARE(rows.fieldByName(QStringLiteral("Level")).asInteger(), 1);
        // Rows that existed before the change get NULL in the added column, and Level keeps its
        // value.
        QVERIFY(rows.fieldByName(QStringLiteral("RFI")).isNull());

        // A second run finds nothing missing and returns 0, so running the upgrade on every login
        // does no harm.
        QCOMPARE(CatalogueUpgrade::Apply(connection), 0);
    }

    // Written before the catalogue refused a second open lending: book 1 and audio 1 are out
    // twice and three times. The login goes on and names them; the index waits until the
    // surplus lendings are closed.
    void itemsOutTwiceAreReportedAndTheLoginGoesOn()
    {
        testsupport::TestDatabase file;
        QString templateIndex;
        {
            // The block scope closes this connection before the login below opens the same file.
            db::Connection old;
            old.setConnectionString(file.connectionString());
            old.open();
            // The definition is taken from the fresh file before the drop, so the rebuilt index
            // can later be compared with it text for text.
            templateIndex = indexSql(old).toString();
            // Open lendings are rows with DateFact NULL and Del 0. Cat 2533 is reported as books
            // and 2535 as audio. Book 2 has three rows: one is open, one has DateFact 45003 and
            // one has Del -1. That leaves one open lending, so book 2 is not reported, while book
            // 1 has 2 and audio 1 has 3.
            old.execute(QStringLiteral(
                "drop index ux_hl_Out_OpenItem;"
                "insert into hl_Books (id, Name) values (1, 'Онегин'), (2, 'Мцыри');"
                "insert into hl_Audio (id, Solution) values (1, 'Времена года');"
                "insert into hl_Out (Cat, Object_ID, People_ID, DateOut, DateFact, Del) values "
                "(2533, 1, 1, 45000, NULL, 0), (2533, 1, 2, 45001, NULL, 0),"
                "(2533, 2, 1, 45000, NULL, 0), (2533, 2, 2, 45000, 45003, 0),"
                "(2533, 2, 3, 45000, NULL, -1),"
                "(2535, 1, 1, 45000, NULL, 0), (2535, 1, 2, 45000, NULL, 0),"
                "(2535, 1, 3, 45000, NULL, 0)"));
        }
        // This guards the later comparison: an empty template would make that comparison
        // meaningless.
        QVERIFY(templateIndex.startsWith(QStringLiteral("CREATE UNIQUE INDEX")));
        // ConnectInfo is shared state, so it is reset before this login and again at the end of
        // the test.
        connecttest::resetState();
        testsupport::RecordingMessages messages;
        connecttest::Answerer answers;
        db::Connection connection;
        ConnectOptions options;
        // The connection string arrives as a program argument and names Admin with an empty
        // password, so no login dialog is needed.
        options.arguments = {
            QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;")
                .arg(file.path())};
        options.programFolder = file.folder();
        // With Shift reported as not held, no user list is offered. The empty answers.seen
        // confirms that no dialog was shown.
        options.shiftHeld = [] { return false; };
        QVERIFY(ResolveConnection(connection, options));
        QCOMPARE(ConnectInfo.UserId, 1);
        QVERIFY(answers.seen.isEmpty());
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages[0].caption, QStringLiteral("Внимание"));
        const QStringList lines = messages.messages[0].text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[1], QStringLiteral("Книги: «Онегин» (№ 1), открытых выдач: 2"));
        QCOMPARE(lines[2], QStringLiteral("Аудио: «Времена года» (№ 1), открытых выдач: 3"));
        // The login succeeded, yet the unique index is still missing, because building it now
        // would fail on the duplicates.
        QVERIFY(indexSql(connection).isNull());

        // The surplus lendings closed, the next login builds the index without a word.
        connection.execute(QStringLiteral("update hl_Out set DateFact = 45002 where People_ID "
                                          "<> 1 and DateFact is null"));
        messages.clear();
        // Only the index is built this time. No message comes, since nothing duplicated is left to
        // report.
        QCOMPARE(CatalogueUpgrade::Apply(connection), 1);
        QVERIFY(messages.messages.isEmpty());
        QCOMPARE(indexSql(connection).toString(), templateIndex);
        QCOMPARE(CatalogueUpgrade::Apply(connection), 0);
        connecttest::resetState();
    }

    // Catalogues written before the holder column was answered from the lending indexes
    // alone have narrower indexes, or lack one; the upgrade rebuilds them as the schema has
    // them now, once.
    void narrowLendingIndexesAreWidenedOnce()
    {
        testsupport::TestDatabase file;
        db::Connection connection;
        connection.setConnectionString(file.connectionString());
        connection.open();
        // Joining both definitions in name order lets one string comparison check the two indexes
        // at once.
        const QString definitions =
            QStringLiteral("select group_concat(sql, ' | ') from (select sql from sqlite_master "
                           "where type = 'index' and name in ('ix_hl_Out_Cat', "
                           "'ix_hl_Out_Object_ID') order by name)");
        const QString current = testsupport::scalar(connection, definitions).toString();
        // The current schema has the holder column in these indexes. The narrow replacements below
        // lack it.
        QVERIFY(current.contains(QStringLiteral("People_ID")));
        // Both indexes are dropped. Only ix_hl_Out_Cat is recreated, in a narrower form without
        // People_ID, and ix_hl_Out_Object_ID stays missing.
        connection.execute(QStringLiteral("drop index ix_hl_Out_Cat"));
        connection.execute(QStringLiteral("drop index ix_hl_Out_Object_ID"));
        connection.execute(
            QStringLiteral("create index ix_hl_Out_Cat on hl_Out (Cat, Object_ID, DateFact)"));
        connection.execute(QStringLiteral(
            "insert into hl_Out (Cat, Object_ID, People_ID, DateOut) values (2533, 1, 1, 45000)"));

        // Two changes are counted: the narrow index is widened, and the missing one is created.
        QCOMPARE(CatalogueUpgrade::Apply(connection), 2);
        QCOMPARE(testsupport::scalar(connection, definitions).toString(), current);
        // INDEXED BY makes SQLite fail the query if the named index does not exist. The count of 1
        // shows that the created index also covers the row inserted beforehand.
        QCOMPARE(testsupport::scalar(connection, QStringLiteral("select count(*) from hl_Out "
                                                                "indexed by ix_hl_Out_Object_ID "
                                                                "where Object_ID = 1"))
                     .toInt(),
                 1);
        QCOMPARE(CatalogueUpgrade::Apply(connection), 0);
    }

    void longListOfItemsOutTwiceIsCut()
    {
        // These are 23 kind-Other items with ids 1 to 23, each out twice and each with an empty
        // name.
        QList<home::DoubleLending> items;
        for (int i = 1; i <= 23; ++i)
            items << home::DoubleLending{home::KindOther, i, 2, QStringLiteral("Другое"),
                                         QString()};
        const QStringList lines = home::DoubleLendingsMessage(items).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 1 + 20 + 1 + 1);
        // An empty name leaves out the quoted title, so only the kind label and the number appear.
        QCOMPARE(lines[1], QStringLiteral("Другое: (№ 1), открытых выдач: 2"));
        QCOMPARE(lines[21], QStringLiteral("и ещё 3"));
    }

    void currentCatalogueIsLeftAlone()
    {
        testsupport::TestDatabase file;
        db::Connection connection;
        connection.setConnectionString(file.connectionString());
        connection.open();
        // The column list is taken before Apply, so an unchanged list shows that the run altered
        // nothing.
        const QStringList before = columnsOf(connection, QStringLiteral("_Right_Objects"));
        QCOMPARE(CatalogueUpgrade::Apply(connection), 0);
        QCOMPARE(columnsOf(connection, QStringLiteral("_Right_Objects")), before);
    }
};

LUMBREL_TEST(TestCatalogueUpgrade)
#include "tst_catalogue_upgrade.moc"
