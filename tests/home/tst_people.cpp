/*
 * Exercises the people dictionary window. It opens through the statement built from PeopleListSQL
 * and shows three columns with the status by name. Deleted people stay hidden until actShowDeleted
 * is checked. Added or edited people are read back through the same statement. The helpers read
 * the header captions and a located row's raw cells. fillPerson answers the generated edit dialog
 * by finding its widgets by object name. DialogAnswer installs that answer only for its own scope.
 */
#include "HomeFixture.h"
#include "TestRunner.h"
#include "dictionary/DictionaryQuery.h"
#include "edit/DictionaryLookup.h"
#include "edit/f_EditTemplate.h"
#include "home/JournalDesigns.h"
#include "home/f_People.h"
#include "meta/SqlText.h"
#include "platform/ui/DialogRunner.h"
#include "widgets/DatasetModel.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListModel.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using hometest::Fixture;

namespace {

// Captions are read from the tree list's model, the same one the user sees, not from the dataset.
QStringList headers(TFormPeople &people)
{
    QStringList captions;
    QAbstractItemModel *model = people.tlMain->model();
    for (int column = 0; column < model->columnCount(); ++column)
        captions << model->headerData(column, Qt::Horizontal).toString();
    return captions;
}

// The shown cells of the row of a person, in column order.
QStringList line(TFormPeople &people, qint64 id)
{
    QStringList cells;
    // If the person cannot be located, the list stays empty, so the comparison fails and shows
    // which row was missing.
    if (!people.LocateId(id))
        return cells;
    // LocateId moves the current row, so the current source row is the person's row in the
    // dataset.
    const int row = people.tlMain->currentSourceRow();
    for (int column = 0; column < people.Dataset->columnCount(); ++column)
        cells << people.Dataset->rawText(row, column);
    return cells;
}

// Answers the generated edit form: the name and address typed, the status chosen.
DialogHandler fillPerson(const QString &name, const QString &address, qint64 status)
{
    return [=](QDialog &dialog) {
        auto *form = qobject_cast<TFormEditTemplate *>(&dialog);
        // Any dialog other than the generated edit form is rejected, so an unexpected dialog
        // cannot be confirmed by accident.
        if (!form)
            return int(QDialog::Rejected);
        form->findChild<QLineEdit *>(QStringLiteral("edFIO"))->setText(name);
        form->findChild<QLineEdit *>(QStringLiteral("edAdress"))->setText(address);
        // A status of zero or below leaves the lookup as the form filled it.
        if (status > 0)
            form->findChild<TDictionaryLookup *>(QStringLiteral("cbStatus"))
                ->SetKeyValue(QVariant(status));
        form->btnOK->click();
        // The handler returns whatever result clicking OK left on the dialog. If the form does not
        // accept the input, the caller sees that result.
        return dialog.result();
    };
}

struct DialogAnswer {
    // The handler is installed in the constructor and cleared in the destructor. A dialog raised
    // after the braced block therefore gets no handler.
    explicit DialogAnswer(DialogHandler handler) { setDialogHandler(std::move(handler)); }
    ~DialogAnswer() { setDialogHandler({}); }
};

} // namespace

class TestPeople : public QObject {
    Q_OBJECT
private slots:
    void listsThroughItsOwnStatement()
    {
        Fixture f;
        std::unique_ptr<TFormPeople> people(TFormPeople::Create());
        QCOMPARE(people->windowTitle(), QStringLiteral("Люди"));
        // BaseSQL must be exactly the designed statement lines joined with CRLF.
        QCOMPARE(people->BaseSQL, home::PeopleListSQL().join(CRLF));
        // The query actually run only has to begin with BaseSQL, so text added after it does not
        // break the check.
        QVERIFY(people->DictionaryQuery->sql().startsWith(people->BaseSQL));
        QVERIFY(people->DictionaryQuery->isOpen());
        QCOMPARE(headers(*people), (QStringList{QStringLiteral("ФИО"), QStringLiteral("Адрес"),
                                                QStringLiteral("Статус")}));
        QCOMPARE(line(*people, 1), (QStringList{QStringLiteral("Иванов"), QStringLiteral("Москва"),
                                                QStringLiteral("Друг")}));
        QCOMPARE(people->Dataset->rowCount(), 2);
        QVERIFY(f.messages.messages.isEmpty());
    }

    void designedFieldSizes()
    {
        Fixture f;
        std::unique_ptr<TFormPeople> people(TFormPeople::Create());
        QStringList sizes;
        for (TDictionaryField *field : people->DictionaryQuery->PersistentFields())
            if (field->Visible)
                sizes << field->FieldName + QLatin1Char('=') + QString::number(field->Size);
        QCOMPARE(sizes, (QStringList{QStringLiteral("FIO=100"), QStringLiteral("Adress=255"),
                                     QStringLiteral("Status@INF=30")}));
    }

    void deletedPeopleLeaveTheListUnlessAsked()
    {
        Fixture f;
        // Person 2 is marked deleted before the window opens, so the first read leaves one row.
        f.connection.execute(QStringLiteral("update hl_People set Del = -1 where id = 2"));
        std::unique_ptr<TFormPeople> people(TFormPeople::Create());
        QCOMPARE(people->Dataset->rowCount(), 1);
        people->actShowDeleted->setChecked(true);
        // Checking the action re-reads the list, and the deleted person returns without any change
        // to the columns.
        QCOMPARE(people->Dataset->rowCount(), 2);
        QCOMPARE(headers(*people).size(), 3);
    }

    // An added or changed person is read back through the window's statement, with the
    // status by name.
    void addAndEditAPerson()
    {
        Fixture f;
        // A second status is needed so the new person can be given a status other than the one the
        // edit switches to.
        f.connection.execute(
            QStringLiteral("insert into hl_Status (id, Name) values (2, 'Сосед')"));
        std::unique_ptr<TFormPeople> people(TFormPeople::Create());
        {
            DialogAnswer answer(fillPerson(QStringLiteral("Сидоров"), QStringLiteral("Клин"), 2));
            people->actAdd->trigger();
        }
        QVERIFY2(f.messages.messages.isEmpty(), qPrintable(f.messages.texts().join('\n')));
        // The newest id is taken as the person just added, since nothing else is inserted here.
        const qint64 id = f.scalar(QStringLiteral("select max(id) from hl_People")).toLongLong();
        QCOMPARE(
            f.scalar(QStringLiteral("select Status from hl_People where id = %1").arg(id)).toInt(),
            2);
        // After the add, the window's current row is the new person.
        QCOMPARE(people->CurrentId(), id);
        QCOMPARE(line(*people, id), (QStringList{QStringLiteral("Сидоров"), QStringLiteral("Клин"),
                                                 QStringLiteral("Сосед")}));
        {
            // The edit changes the address and switches status 2 to status 1, which reads back as
            // Друг.
            DialogAnswer answer(fillPerson(QStringLiteral("Сидоров"), QStringLiteral("Тула"), 1));
            people->actEdit->trigger();
        }
        QVERIFY2(f.messages.messages.isEmpty(), qPrintable(f.messages.texts().join('\n')));
        QCOMPARE(line(*people, id), (QStringList{QStringLiteral("Сидоров"), QStringLiteral("Тула"),
                                                 QStringLiteral("Друг")}));
        QCOMPARE(headers(*people).size(), 3);
    }

    void picksOnePerson()
    {
        Fixture f;
        std::unique_ptr<TFormPeople> people(TFormPeople::Create());
        // Mode 1 is the picking mode: it shows the bottom panel with the OK button.
        people->SetMode(1);
        QVERIFY(!people->panBottom->isHidden());
        QVERIFY(people->LocateId(2));
        // The chosen record reports the row the window was moved to.
        QCOMPARE(people->Chosen().FocusedId, 2);
        QVERIFY(people->btnOK->isEnabled());
    }
};
LUMBREL_TEST(TestPeople)
#include "tst_people.moc"
