// The catalogue search on the server reads each table through the expression the server
// schema indexes: were the two to differ, every search would read whole tables.
#include "PgCluster.h"
#include "TestRunner.h"
#include "home/CatalogueSearch.h"
#include "platform/db/Query.h"

#include <QtTest>

class TestServerSearch : public QObject {
    Q_OBJECT
private slots:
    void searchReadsTheSchemaIndexes()
    {
        LUMBREL_REQUIRE_PG(cluster);
        testsupport::PgDatabase database(cluster, true);
        auto connection = database.connect();
        connection->execute(QStringLiteral("set enable_seqscan = off"));
        for (const home::SearchSource &source : home::SearchSources()) {
            db::Query query(connection.get());
            query.setParamCheck(false);
            query.setSql(
                QStringLiteral("explain select r.id from %1 as r where r.Del = 0 and %2 "
                               "@@ to_tsquery('simple', 'x:*')")
                    .arg(source.table, home::ServerSearchWords(source, QStringLiteral("r"))));
            query.open();
            QString plan;
            for (query.first(); !query.eof(); query.next())
                plan += query.field(0).asString() + QLatin1Char('\n');
            QVERIFY2(plan.contains(source.table.toLower() + QStringLiteral("_search")),
                     qPrintable(plan));
        }
    }
};
LUMBREL_TEST(TestServerSearch)
#include "tst_serversearch.moc"
