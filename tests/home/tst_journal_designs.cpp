/*
 * Checks each journal design against the register it describes. For every entry of JournalDesigns,
 * a fresh fixture opens that register's journal and ApplyJournalFields must return an empty list.
 * The journal's visible fields and labels must then equal the design's columns. The file also
 * checks that an unknown form class has no design and that the people-list statement opens with
 * every PeopleFields entry present.
 */
#include "HomeFixture.h"
#include "TestRunner.h"
#include "home/JournalDesigns.h"
#include "home/Lending.h"

#include <QtTest>

using hometest::Fixture;
using namespace home;

class TestJournalDesigns : public QObject {
    Q_OBJECT
private slots:
    void designsFitTheirRegisters_data()
    {
        QTest::addColumn<QString>("formClass");
        // One data row per design, named by its form class, so a failure names the design it came
        // from.
        for (const TJournalDesign &design : JournalDesigns())
            QTest::newRow(qPrintable(design.FormClass)) << design.FormClass;
    }
    void designsFitTheirRegisters()
    {
        QFETCH(QString, formClass);
        const TJournalDesign *design = JournalDesign(formClass);
        QVERIFY(design);
        Fixture f;
        auto journal = f.journal(design->Register);
        QVERIFY(journal->isOpen());
        QCOMPARE(ApplyJournalFields(*design, *journal), QStringList());
        QStringList shown;
        for (int i = 0; i < journal->fieldCount(); ++i)
            if (journal->field(i).isVisible())
                shown << journal->field(i).name() + QLatin1Char('=') +
                             journal->field(i).displayLabel();
        QStringList designed;
        for (const TJournalColumn &column : design->Columns)
            designed << column.Field + QLatin1Char('=') + column.Caption;
        // Both lists are sorted before comparing, so this check ignores column order.
        shown.sort();
        designed.sort();
        QCOMPARE(shown, designed);
        // The first two columns are the ascending sort; item journals show their holder.
        QCOMPARE(design->Columns.value(0).SortIndex, 0);
        QCOMPARE(design->Columns.value(1).SortIndex, 1);
        // Designs with Kind 0 are exempt from the holder-column check.
        if (design->Kind != 0) {
            QCOMPARE(design->Columns.last().Field, HolderField());
            QCOMPARE(design->Columns.last().Caption, QStringLiteral("На руках"));
        }
    }

    void unknownFormHasNoDesign()
    {
        QVERIFY(!JournalDesign(QStringLiteral("TFormNothing")));
        // Adding or removing a design must change this count.
        QCOMPARE(JournalDesigns().size(), 5);
    }

    void peopleListStatementRuns()
    {
        Fixture f;
        db::Query people(&f.connection);
        people.setParamCheck(false);
        people.setSqlLines(PeopleListSQL());
        // Pins the statement to six CR LF line breaks, so adding or removing a line of
        // PeopleListSQL shows up here.
        QCOMPARE(people.sql().count(QStringLiteral("\r\n")), 6);
        people.open();
        // The fixture holds two people.
        QCOMPARE(people.recordCount(), 2);
        for (const TPeopleField &field : PeopleFields())
            QVERIFY2(people.findField(field.Field), qPrintable(field.Field));
        people.locate(1);
        QCOMPARE(people.value(QStringLiteral("FIO")).toString(), QStringLiteral("Иванов"));
        QCOMPARE(people.value(QStringLiteral("Status@INF")).toString(), QStringLiteral("Друг"));
        // A person without a status shows an empty text, not Null.
        f.connection.execute(QStringLiteral("update hl_People set Status = NULL where id = 2"));
        // The query is closed and reopened so it reads the status cleared by the update.
        people.close();
        people.open();
        people.locate(2);
        QCOMPARE(people.value(QStringLiteral("Status@INF")), QVariant(QString()));
    }
};
LUMBREL_TEST(TestJournalDesigns)
#include "tst_journal_designs.moc"
