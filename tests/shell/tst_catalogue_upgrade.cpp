// A catalogue written before a column was added still opens and gets the column.
#include "TestDatabase.h"
#include "TestRunner.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "shell/CatalogueUpgrade.h"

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

private slots:
    void oldCatalogueGetsTheMissingColumnOnce()
    {
        testsupport::TestDatabase file;
        db::Connection connection;
        connection.setConnectionString(file.connectionString());
        connection.open();
        // The first catalogues had no RFI column; their rows must survive the change.
        connection.execute(QStringLiteral("alter table _Right_Objects drop column RFI"));
        connection.execute(QStringLiteral(
            "insert into _Right_Objects (object_id, user_id, Level) values (2580, 1, 1)"));
        QVERIFY(!columnsOf(connection, QStringLiteral("_Right_Objects")).contains("RFI"));

        QCOMPARE(CatalogueUpgrade::Apply(connection), 1);
        QVERIFY(columnsOf(connection, QStringLiteral("_Right_Objects")).contains("RFI"));
        db::Query rows(&connection);
        rows.setSql(QStringLiteral("select Level, RFI from _Right_Objects where object_id = 2580"));
        rows.open();
        QCOMPARE(rows.fieldByName(QStringLiteral("Level")).asInteger(), 1);
        QVERIFY(rows.fieldByName(QStringLiteral("RFI")).isNull());

        QCOMPARE(CatalogueUpgrade::Apply(connection), 0);
    }

    void currentCatalogueIsLeftAlone()
    {
        testsupport::TestDatabase file;
        db::Connection connection;
        connection.setConnectionString(file.connectionString());
        connection.open();
        const QStringList before = columnsOf(connection, QStringLiteral("_Right_Objects"));
        QCOMPARE(CatalogueUpgrade::Apply(connection), 0);
        QCOMPARE(columnsOf(connection, QStringLiteral("_Right_Objects")), before);
    }
};

LUMBREL_TEST(TestCatalogueUpgrade)
#include "tst_catalogue_upgrade.moc"
