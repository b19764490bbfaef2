/*
 * Checks the dictionary lookup editor, from its list statement to its place on generated edit
 * forms. LookupListSQL is tested as plain text assembly from TLookupSqlParts. The form tests open
 * a dictionary through the Fixture, generate its edit form and drive the lookups found by editor
 * name, reading their combo rows with listed. A master lookup feeds its value into a dependent's
 * ConstraintValue, and a selector lookup switches the table the item lookup reads. The browse
 * button and Alt+Enter go through whatever browser SetLookupBrowser registered, which FakeBrowser
 * replaces for the length of one test.
 */
#include "EditFixture.h"
#include "TestRunner.h"
#include "edit/BrowseHook.h"
#include "edit/DictionaryLookup.h"
#include "edit/EditSql.h"
#include "edit/Editors.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using edittest::Fixture;

namespace {

// Returns the id stored as item data of each combo row in display order, so comparisons also check
// the order of the list.
QList<qint64> listed(TDictionaryLookup *lookup)
{
    QList<qint64> ids;
    for (int i = 0; i < lookup->Combo()->count(); ++i)
        ids << lookup->Combo()->itemData(i).toLongLong();
    return ids;
}

// Registers a fake dictionary browser for one test.
struct FakeBrowser {
    // Every request the lookup sent, in the order sent; tests count them to see whether a browse
    // call reached the browser.
    QList<TLookupBrowseRequest> requests;
    // The value handed back to the lookup; left empty it stands for a cancelled browse, which must
    // leave the key unchanged.
    std::optional<qint64> answer;
    TLookupBrowser previous;
    FakeBrowser()
    {
        // SetLookupBrowser returns the browser it replaces, which is kept so the destructor can
        // put it back; the callback captures this, so the FakeBrowser must stay alive while it is
        // registered.
        previous = SetLookupBrowser([this](const TLookupBrowseRequest &request) {
            requests << request;
            return answer;
        });
    }
    // Restoring on destruction keeps one test's fake from answering browse calls in later tests.
    ~FakeBrowser() { SetLookupBrowser(previous); }
};

} // namespace

class TestLookup : public QObject {
    Q_OBJECT
private slots:
    void listStatement_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("constraintValue");
        QTest::addColumn<QVariant>("current");
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("sortField");
        QTest::addColumn<QString>("expected");
        const QString base = QStringLiteral("select id, Name from T  /*Filter*/ where 1 = 1 ");
        QTest::newRow("plain, ascending by Name")
            << false << -1 << QVariant() << int(TSortMode::smAsc) << QString()
            << QStringLiteral("select id, Name from T   where 1 = 1 \r\norder by Name");
        // ConstraintColumnID 17 becomes object_id and ConstraintValue 4 becomes Source_column_id
        // in the subquery; the current value 9 is added with or, so that row is listed even
        // outside the constraint, and smDesc appends desc to the given field.
        QTest::newRow("constraint, current value, descending")
            << false << 4 << QVariant(qlonglong(9)) << int(TSortMode::smDesc) << "T.Name"
            << QStringLiteral(
                   "select id, Name from T   where 1 = 1 \r\n and id in (select column_id "
                   "from _ConstraintByColumn cc\r\n where object_id = 17\r\n and "
                   "Source_column_id = 4)\r\n or (id = 9)\r\norder by T.Name desc");
        // A ConstraintValue of -1, no current value and smNone add nothing beyond removing the
        // marker.
        QTest::newRow("column without master value")
            << false << -1 << QVariant() << int(TSortMode::smNone) << QString()
            << QStringLiteral("select id, Name from T   "
                              "where 1 = 1 ");
        // ListEmpty appends and 1 = 0, so the statement still runs but returns no rows.
        QTest::newRow("kept empty")
            << true << -1 << QVariant() << int(TSortMode::smNone) << QString()
            << QStringLiteral("select id, Name from T   where 1 = 1 \r\n "
                              "and 1 = 0");
    }
    void listStatement()
    {
        QFETCH(bool, empty);
        QFETCH(int, constraintValue);
        QFETCH(QVariant, current);
        QFETCH(int, sort);
        QFETCH(QString, sortField);
        QFETCH(QString, expected);
        TLookupSqlParts parts;
        parts.SQL = {QStringLiteral("select id, Name from T  /*Filter*/ where 1 = 1 ")};
        parts.ListEmpty = empty;
        parts.ConstraintColumnID = 17;
        parts.ConstraintValue = constraintValue;
        parts.CurrentValue = current;
        parts.SortMode = TSortMode(sort);
        parts.SortField = sortField;
        QCOMPARE(LookupListSQL(parts), expected);
    }

    void withoutStatementNeverActive()
    {
        // A lookup with no SQL refuses to become active, and a key set on it is not kept.
        Fixture f;
        TDictionaryLookup lookup;
        lookup.SetActive(true);
        QVERIFY(!lookup.Active());
        lookup.SetKeyValue(QVariant(qlonglong(1)));
        QVERIFY(!lookup.Active());
        QCOMPARE(lookup.KeyValue(), QVariant());
    }

    void deletedCurrentValueStillShows()
    {
        Fixture f;
        f.open(QStringLiteral("Полки"), 1);
        TFormEditTemplate *form = f.generate(1);
        auto *town = f.editor<TDictionaryLookup>(form, "cbTown_ID");
        // Region 2 allows towns 3 and the deleted 4, which is the shelf's value.
        QCOMPARE(town->ConstraintValue, 2);
        QCOMPARE(town->KeyValue(), QVariant(qlonglong(4)));
        // The deleted town is still listed and shown because it is the current value, which
        // matches the or (id = current) clause checked in listStatement.
        QCOMPARE(town->Combo()->currentText(), QStringLiteral("Старый"));
        QCOMPARE(listed(town), (QList<qint64>{3, 4})); // by name
        // Cleared, the value's row leaves the list.
        town->SetKeyValue(QVariant());
        QCOMPARE(listed(town), QList<qint64>{3});
        // Saving with the lookup cleared writes null, not the old id, to the shelf row.
        form->btnOK->click();
        QVERIFY(f.scalar(QStringLiteral("select Town_ID from tst_Shelf")).isNull());
    }

    void masterRestrictsDependent()
    {
        Fixture f;
        f.open(QStringLiteral("Полки"));
        TFormEditTemplate *form = f.generate(0);
        auto *region = f.editor<TDictionaryLookup>(form, "cbRegion_ID");
        auto *town = f.editor<TDictionaryLookup>(form, "cbTown_ID");
        QCOMPARE(listed(region), (QList<qint64>{1, 2})); // Север, Юг
        // With no region chosen the town lookup stays inactive and holds no rows.
        QVERIFY(!town->Active());
        QCOMPARE(town->RowCount(), 0);
        region->Combo()->setCurrentIndex(0); // the user picks Север
        QVERIFY(town->Active());
        // Once a region is picked, the town lookup is active with constraint column 9117 and lists
        // only that region's towns.
        QCOMPARE(town->ConstraintColumnID, 9117);
        QCOMPARE(listed(town), (QList<qint64>{1, 2}));
        town->Combo()->setCurrentIndex(1);
        QCOMPARE(town->KeyValue(), QVariant(qlonglong(2)));
        region->Combo()->setCurrentIndex(1); // Юг: the town is cleared, the list changes
        QCOMPARE(town->KeyValue(), QVariant());
        QCOMPARE(listed(town), QList<qint64>{3});
        // Clearing the master deactivates the dependent and resets its ConstraintValue to -1, the
        // value that adds no constraint.
        region->SetKeyValue(QVariant());
        QVERIFY(!town->Active());
        QCOMPARE(town->ConstraintValue, -1);
    }

    void selectorGovernsTheLink()
    {
        Fixture f;
        // Id 1 exists in both hl_Books and hl_Other, so the text shown at the end of the test
        // tells which table the item was read from.
        f.connection.execute(QStringLiteral(
            "insert into hl_Books (id, Name) values (1, 'Война и мир'), (2, 'Азбука');"
            "insert into hl_Other (id, Name) values (1, 'Зонт');"
            "insert into hl_People (id, FIO) values (1, 'Иванов')"));
        f.open(QStringLiteral("Журнал выдачи"));
        TFormEditTemplate *form = f.generate(0);
        auto *kind = f.editor<TDictionaryLookup>(form, "cbCat");
        auto *item = f.editor<TDictionaryLookup>(form, "cbObject_ID");
        QVERIFY(kind && item);
        QCOMPARE(listed(kind), (QList<qint64>{2535, 2534, 2536, 2533})); // by caption
        QVERIFY(!item->Active());
        // Choosing a kind activates the item lookup over that kind's table; LocalName names the
        // dictionary it now reads, and its rows come sorted by name, Азбука first.
        kind->SetKeyValue(QVariant(qlonglong(2533)));
        QVERIFY(item->Active());
        QCOMPARE(item->LocalName, QStringLiteral("Книги"));
        QCOMPARE(item->Combo()->itemText(0), QStringLiteral("Азбука"));
        QCOMPARE(listed(item).size(), 2);
        item->SetKeyValue(QVariant(qlonglong(2)));
        // Changing the kind through the combo clears the item, and the list is reloaded from the
        // other table with its single row.
        kind->Combo()->setCurrentIndex(kind->Combo()->findData(QVariant(qlonglong(2536))));
        QCOMPARE(item->KeyValue(), QVariant());
        QCOMPARE(item->LocalName, QStringLiteral("Другое"));
        QCOMPARE(listed(item), QList<qint64>{1});
        item->SetKeyValue(QVariant(qlonglong(1)));
        f.editor<TDictionaryLookup>(form, "cbPeople_ID")->SetKeyValue(QVariant(qlonglong(1)));
        f.editor<TDateTimeEditor>(form, "edDateOut")
            ->SetValue(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
        form->btnOK->click();
        QCOMPARE(form->result(), int(QDialog::Accepted));
        // The saved row keeps both the kind and the item id, here 2536 and 1.
        QCOMPARE(f.scalar(QStringLiteral("select Cat || '/' || Object_ID from hl_Out")),
                 QVariant(QStringLiteral("2536/1")));

        // Editing the row puts the selector first, so the item is found in its own table.
        f.dictionary.ResultQuery->locate(
            f.scalar(QStringLiteral("select id from hl_Out")).toLongLong());
        TFormEditTemplate *again = f.generate(1);
        QCOMPARE(f.editor<TDictionaryLookup>(again, "cbObject_ID")->Combo()->currentText(),
                 QStringLiteral("Зонт"));
    }

    void browseButtonAsksTheRegisteredBrowser()
    {
        Fixture f;
        FakeBrowser browser;
        f.connection.execute(QStringLiteral("insert into hl_Status (id, Name) values (1, "
                                            "'Друг'), (2, 'Сосед'), (3, 'Старый')"));
        // Del = -1 marks row 3 deleted, so it is absent from the status list.
        f.connection.execute(QStringLiteral("update hl_Status set Del = -1 where id = 3"));
        f.open(QStringLiteral("Люди"));
        TFormEditTemplate *form = f.generate(0);
        // The form must be shown and active so the key click below reaches the focused combo.
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        auto *status = f.editor<TDictionaryLookup>(form, "cbStatus");
        status->SetKeyValue(QVariant(qlonglong(1)));
        browser.answer = 2;
        status->BrowseButton()->click();
        // The request carries the dictionary's name, the current key and -1 as constraint column,
        // as this lookup has no master.
        QCOMPARE(browser.requests.size(), 1);
        QCOMPARE(browser.requests[0].LocalName, QStringLiteral("Статус человека"));
        QCOMPARE(browser.requests[0].CurrentValue, QVariant(qlonglong(1)));
        QCOMPARE(browser.requests[0].ConstraintColumnID, -1);
        QCOMPARE(status->KeyValue(), QVariant(qlonglong(2)));
        // Alt+Enter in the list does the same; Cancel changes nothing.
        browser.answer.reset();
        status->Combo()->setFocus();
        QTest::keyClick(status->Combo(), Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(browser.requests.size(), 2);
        QCOMPARE(status->KeyValue(), QVariant(qlonglong(2)));
        // A deleted row chosen in the browser is not in the list: ignored.
        browser.answer = 3;
        status->BrowseButton()->click();
        QCOMPARE(status->KeyValue(), QVariant(qlonglong(2)));
        // Without a visible button nothing is asked.
        status->BrowseButton()->hide();
        status->Browse();
        QCOMPARE(browser.requests.size(), 3);
    }

    void treeModeTakesValuesFromTheBrowser()
    {
        Fixture f;
        FakeBrowser browser;
        TDictionaryLookup lookup;
        lookup.SQL = {QStringLiteral("select id, Del, Name AS [Name] from tst_Region  /*Filter*/ "
                                     "where 1 = 1 ")};
        lookup.LocalName = QStringLiteral("Регион");
        // Tree mode shows the browse button and loads no rows on activation; only the row picked
        // in the browser is added to the list.
        lookup.SetLookUpMode(TLookUpMode::lmTree);
        QVERIFY(!lookup.BrowseButton()->isHidden());
        lookup.SetActive(true);
        QCOMPARE(lookup.RowCount(), 0);
        browser.answer = 2;
        lookup.Browse();
        QCOMPARE(lookup.KeyValue(), QVariant(qlonglong(2)));
        QCOMPARE(lookup.Combo()->currentText(), QStringLiteral("Юг"));
        QCOMPARE(lookup.RowCount(), 1);
        // Delete clears the key and drops that single row again.
        QTest::keyClick(lookup.Combo(), Qt::Key_Delete);
        QCOMPARE(lookup.KeyValue(), QVariant());
        QCOMPARE(lookup.RowCount(), 0);
    }
};
LUMBREL_TEST(TestLookup)
#include "tst_lookup.moc"
