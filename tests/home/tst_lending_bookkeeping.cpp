// Rows written by giving and taking back carry who wrote them and when, as form edits do.
#include "HomeFixture.h"
#include "TestRunner.h"
#include "home/Lending.h"

#include <QtTest>

using hometest::Fixture;
using namespace home;

class TestLendingBookkeeping : public QObject {
    Q_OBJECT
private slots:
    void giveAndTakeBackFillCreatorAndEditor()
    {
        Fixture f;
        // Writes take their creator and editor from ConnectInfo.UserId, so a different id before
        // closing tells the two fields apart.
        ConnectInfo.UserId = 7;
        // Two seconds of slack on each side allows for clock rounding between the test and the
        // database.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        QVERIFY(LendItem(f.connection, KindBooks, 2, 1, QDate::currentDate()));
        auto read = [&](const QString &column) {
            return f.scalar(QStringLiteral("select ") + column + QStringLiteral(" from hl_Out"));
        };
        QCOMPARE(read(QStringLiteral("Creator")).toInt(), 7);
        QCOMPARE(read(QStringLiteral("Editor")).toInt(), 7);
        const QDateTime created = read(QStringLiteral("DateCreate")).toDateTime();
        QVERIFY2(created >= before && created <= QDateTime::currentDateTime().addSecs(2),
                 qPrintable(created.toString(Qt::ISODate)));
        // On insert, the edit stamp equals the creation stamp.
        QCOMPARE(read(QStringLiteral("DateEdit")).toDateTime(), created);

        ConnectInfo.UserId = 9;
        // Closing updates only the editor fields; the creator and creation date stay as written.
        QVERIFY(CloseLending(f.connection, KindBooks, 2, QDate::currentDate()));
        QCOMPARE(read(QStringLiteral("Creator")).toInt(), 7);
        QCOMPARE(read(QStringLiteral("Editor")).toInt(), 9);
        QVERIFY(read(QStringLiteral("DateEdit")).toDateTime() >= created);
        QCOMPARE(read(QStringLiteral("DateCreate")).toDateTime(), created);
    }
};

LUMBREL_TEST(TestLendingBookkeeping)
#include "tst_lending_bookkeeping.moc"
