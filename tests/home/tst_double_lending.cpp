// An item is out at most once, whatever lends it: the lending journal's form, F9 in an item
// journal, another connection. The form checks what is out when it opens; what happens
// between then and OK is refused by the catalogue itself.
#include "HomeFixture.h"
#include "TestRunner.h"
#include "edit/DictionaryLookup.h"
#include "edit/Editors.h"
#include "home/ItemLendingActions.h"
#include "home/Lending.h"
#include "home/f_Books.h"
#include "home/f_Location.h"
#include "home/f_OutEdit.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogRunner.h"
#include "shell/f_dm_home.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>
#include <functional>

using hometest::Fixture;
using namespace home;

namespace {

QString openRowsOf(qint64 item)
{
    return QStringLiteral("select count(*) from hl_Out where Cat = %1 and Object_ID = %2 and "
                          "DateFact is null and Del = 0")
        .arg(KindBooks)
        .arg(item);
}

// What the lending form showed after OK, and how OK ended.
struct FormOutcome {
    int result = -1;
    QStringList messages;
    QVariant kind, item, people, dateOut;
};

// Runs the lending journal's edit form through `trigger`; the form gets `fill`, then
// `meanwhile` runs (another window or user lends), then OK is pressed once and the form closed
// with Cancel if it stayed open.
FormOutcome runLendingForm(Fixture &f, const std::function<void()> &trigger,
                           const std::function<void(TFormOutEdit &)> &fill,
                           const std::function<void()> &meanwhile)
{
    FormOutcome outcome;
    setDialogHandler([&](QDialog &dialog) {
        auto *form = qobject_cast<TFormOutEdit *>(&dialog);
        if (!form)
            return int(QDialog::Rejected);
        form->setResult(-1);
        fill(*form);
        meanwhile();
        f.messages.clear();
        form->btnOK->click();
        outcome.result = form->result();
        outcome.messages = f.messages.texts();
        outcome.kind = form->cbCat->KeyValue();
        outcome.item = form->cbObject_ID->KeyValue();
        outcome.people = form->cbPeople_ID->KeyValue();
        outcome.dateOut = form->edDateOut->Value();
        return outcome.result == QDialog::Accepted ? int(QDialog::Accepted)
                                                   : int(QDialog::Rejected);
    });
    trigger();
    setDialogHandler({});
    return outcome;
}

// Онегин to Иванов today.
void lendOnegin(TFormOutEdit &form)
{
    form.cbCat->SetKeyValue(QVariant(qlonglong(KindBooks)));
    QVERIFY(form.cbObject_ID->Lists(1));
    form.cbObject_ID->SetKeyValue(QVariant(qlonglong(1)));
    form.cbPeople_ID->SetKeyValue(QVariant(qlonglong(1)));
    form.edDateOut->SetValue(QDate::currentDate().startOfDay());
}

} // namespace

class TestDoubleLending : public QObject {
    Q_OBJECT
private slots:
    void formRefusesAnItemLentMeanwhile_data()
    {
        QTest::addColumn<QString>("who");
        QTest::newRow("F9 in the books window") << "F9";
        QTest::newRow("another user") << "connection";
        QTest::newRow("another lending form") << "form";
    }
    void formRefusesAnItemLentMeanwhile()
    {
        QFETCH(QString, who);
        Fixture f;
        TdmHome module;
        TFormBooks books;
        books.Lending->ChooseBorrower = []() -> std::optional<qint64> { return 2; };
        books.Refresh();
        db::Connection other;
        other.setConnectionString(f.file.connectionString());
        other.open();
        TFormLocation location;
        location.Refresh();

        auto meanwhile = [&] {
            if (who == QLatin1String("F9")) {
                QVERIFY(books.Grid()->locateId(1));
                books.UpdateActions();
                QVERIFY(books.Lending->actGive->isEnabled());
                books.Lending->actGive->trigger();
            } else if (who == QLatin1String("connection")) {
                QVERIFY(LendItem(other, KindBooks, 1, 2, QDate::currentDate()));
            } else {
                auto journal = f.journal(QStringLiteral("Журнал выдачи"));
                TFormOutEdit second;
                second.SetTable(journal->Register().MainTable);
                second.PrepareEdit(0, journal.get(), -1, QString(), 0);
                lendOnegin(second);
                second.cbPeople_ID->SetKeyValue(QVariant(qlonglong(2)));
                second.btnOK->click();
                QCOMPARE(second.result(), int(QDialog::Accepted));
            }
            QCOMPARE(f.scalar(openRowsOf(1)).toInt(), 1);
        };
        const FormOutcome outcome = runLendingForm(
            f, [&] { location.actAdd->trigger(); }, lendOnegin, meanwhile);

        QCOMPARE(outcome.messages, QStringList{QStringLiteral("Данный предмет уже выдан!")});
        QCOMPARE(f.messages.messages.value(0).caption, QStringLiteral("Внимание"));
        QVERIFY(outcome.result != QDialog::Accepted);
        // The form kept what the user entered.
        QCOMPARE(outcome.kind, QVariant(qlonglong(KindBooks)));
        QCOMPARE(outcome.item, QVariant(qlonglong(1)));
        QCOMPARE(outcome.people, QVariant(qlonglong(1)));
        QCOMPARE(outcome.dateOut.toDateTime(), QDate::currentDate().startOfDay());
        // One open row: the one lent meanwhile.
        QCOMPARE(f.scalar(openRowsOf(1)).toInt(), 1);
        QCOMPARE(f.scalar(QStringLiteral("select People_ID from hl_Out where Object_ID = 1 and "
                                         "DateFact is null"))
                     .toInt(),
                 2);
        // The journal is still usable: another item is lent through the same form.
        const FormOutcome next = runLendingForm(
            f, [&] { location.actAdd->trigger(); },
            [](TFormOutEdit &form) {
                form.cbCat->SetKeyValue(QVariant(qlonglong(KindBooks)));
                form.cbObject_ID->SetKeyValue(QVariant(qlonglong(3)));
                form.cbPeople_ID->SetKeyValue(QVariant(qlonglong(1)));
                form.edDateOut->SetValue(QDate::currentDate().startOfDay());
            },
            [] {});
        QCOMPARE(next.result, int(QDialog::Accepted));
        QVERIFY(next.messages.isEmpty());
        QCOMPARE(f.scalar(openRowsOf(3)).toInt(), 1);
    }

    // A returned lending whose return day is cleared would be open beside the item's
    // current lending: refused the same way, the row stays returned.
    void reopeningAReturnedLendingIsRefusedWhileTheItemIsOut()
    {
        Fixture f;
        TdmHome module;
        f.lend(KindBooks, 1, 1, -10, -8);
        const qint64 returned = f.scalar(QStringLiteral("select max(id) from hl_Out")).toLongLong();
        f.lend(KindBooks, 1, 2, -3);
        TFormLocation location;
        location.Refresh();
        QVERIFY(location.Grid()->locateId(returned));
        auto clearReturn = [](TFormOutEdit &form) { form.edDateFact->SetValue(QVariant()); };
        const FormOutcome outcome = runLendingForm(
            f, [&] { location.actEdit->trigger(); }, clearReturn, [] {});
        QCOMPARE(outcome.messages, QStringList{AlreadyGivenMessage()});
        QVERIFY(outcome.result != QDialog::Accepted);
        QCOMPARE(f.scalar(openRowsOf(1)).toInt(), 1);
        QCOMPARE(f.scalar(QStringLiteral("select DateFact from hl_Out where id = %1").arg(returned))
                     .toDateTime(),
                 QDate::currentDate().addDays(-8).startOfDay());

        // Once the item is back, the old lending may be opened again.
        QVERIFY(TakeBack(KindBooks, 1, nullptr));
        QVERIFY(location.Grid()->locateId(returned));
        const FormOutcome again = runLendingForm(
            f, [&] { location.actEdit->trigger(); }, clearReturn, [] {});
        QCOMPARE(again.result, int(QDialog::Accepted));
        QVERIFY(again.messages.isEmpty());
        QVERIFY(f.scalar(QStringLiteral("select DateFact from hl_Out where id = %1").arg(returned))
                    .isNull());
    }

    // A deleted lending restored in the journal would be open beside the item's lending.
    void restoringADeletedLendingIsRefusedWhileTheItemIsOut()
    {
        Fixture f;
        TdmHome module;
        f.lend(KindBooks, 1, 1, -5);
        const qint64 deleted = f.scalar(QStringLiteral("select max(id) from hl_Out")).toLongLong();
        f.connection.execute(QStringLiteral("update hl_Out set Del = -1"));
        f.lend(KindBooks, 1, 2, -2);
        TFormLocation location;
        location.actIncludeDeleted->trigger();
        QVERIFY(location.Grid()->locateId(deleted));
        location.UpdateActions();
        QCOMPARE(location.actDel->text(), QStringLiteral("Восстановить"));
        f.messages.answers.enqueue(true);
        location.actDel->trigger();
        QCOMPARE(f.messages.questions,
                 QStringList{QStringLiteral("Вы хотите восстановить запись?")});
        QCOMPARE(f.messages.texts(), QStringList{AlreadyGivenMessage()});
        QVERIFY(
            f.scalar(QStringLiteral("select Del from hl_Out where id = %1").arg(deleted)).toBool());
        QCOMPARE(f.scalar(openRowsOf(1)).toInt(), 1);
    }

    // Whatever writes the row, the catalogue keeps one open, undeleted lending per item;
    // returned and deleted rows, and the same id of another kind, do not count.
    void catalogueRefusesASecondOpenRow()
    {
        Fixture f;
        f.lend(KindBooks, 2, 1, -10, -8); // returned
        f.lend(KindBooks, 2, 1, -5);
        f.connection.execute(QStringLiteral("update hl_Out set Del = -1 where DateFact is null"));
        f.lend(KindBooks, 2, 2, -3); // the live open row
        f.lend(KindAudio, 2, 2, -3);
        db::Connection other;
        other.setConnectionString(f.file.connectionString());
        other.open();
        try {
            other.execute(QStringLiteral("insert into hl_Out (Cat, Object_ID, People_ID, DateOut) "
                                         "values (2533, 2, 1, 45000)"));
            QFAIL("a second open row was written");
        } catch (const db::DbError &error) {
            QVERIFY2(IsAlreadyGivenError(error), qPrintable(error.message()));
        }
        QCOMPARE(f.scalar(openRowsOf(2)).toInt(), 1);
        // Restoring the deleted open row would make two.
        try {
            f.connection.execute(QStringLiteral("update hl_Out set Del = 0 where Del <> 0"));
            QFAIL("a deleted open row was restored beside the live one");
        } catch (const db::DbError &error) {
            QVERIFY(IsAlreadyGivenError(error));
        }
        // Any other refusal of the engine is not taken for a double lending.
        try {
            f.connection.execute(QStringLiteral("insert into hl_Out (id, Cat) values (1, 1)"));
            QFAIL("a duplicate key was written");
        } catch (const db::DbError &error) {
            QVERIFY(!IsAlreadyGivenError(error));
        }
    }
};

LUMBREL_TEST(TestDoubleLending)
#include "tst_double_lending.moc"
