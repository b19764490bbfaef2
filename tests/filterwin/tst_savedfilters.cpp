// Saved filters through their dialogs, a damaged stored filter, the rights text and the
// column chooser.
#include "FilterWinFixture.h"
#include "TestRunner.h"
#include "filter/f_DesignerFilter.h"
#include "filter/f_FilterName.h"
#include "filter/f_FilterSave.h"
#include "filter/fr_LinkFilterEditor.h"
#include "filter/fr_MultiDateFilterEditor.h"
#include "filter/fr_TextFilterEditor.h"
#include "meta/ResultIDs.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using filterwintest::Fixture;

namespace {

// Answers the chooser: adds a filter with the given name (when not empty) and confirms;
// the name prompt nested in it is filled and confirmed.
DialogHandler addAndChoose(const QString &name, bool hidden, QStringList *listed = nullptr)
{
    // One handler answers both dialogs: the name prompt opened from inside the chooser, and the
    // chooser itself. Any other dialog is rejected.
    return [=](QDialog &dialog) {
        if (auto prompt = dynamic_cast<TFormFilterName *>(&dialog)) {
            prompt->edName->setText(name);
            prompt->cbHidden->setChecked(hidden);
            prompt->accept();
            return prompt->result();
        }
        auto chooser = dynamic_cast<TFormFilterSave *>(&dialog);
        if (!chooser)
            return int(QDialog::Rejected);
        // An empty name skips Add, so the chooser only confirms its current row; this is how the
        // handler is used for loading.
        if (!name.isEmpty())
            chooser->Add();
        if (listed)
            for (const auto &row : chooser->Model()->Rows())
                listed->append(row.Name);
        chooser->accept();
        return chooser->result();
    };
}

} // namespace

class TestSavedFilters : public QObject {
    Q_OBJECT

    static void setFio(Fixture &f, const QString &text)
    {
        // Types into the text editor under the node path Человек → ФИО.
        f.editor<TFrameTextFilterEditor>({"Человек", "ФИО"})->edText->setText(text);
    }

private slots:
    void saveLoadAndDeleteThroughTheDialogs()
    {
        Fixture f;
        // The name has an apostrophe, quotes, commas and parentheses, so it checks that storing
        // and listing survive quoting.
        const QString name = QStringLiteral("O'Brien, \"друзья\", (все)");
        setFio(f, QStringLiteral("Иван"));
        setDialogHandler(addAndChoose(name, true));
        QVERIFY(f.filter->SaveFilterDialog());
        QCOMPARE(f.scalar("select Name from _RegistersFilters").toString(), name);
        QVERIFY(f.scalar("select IsHidden from _RegistersFilters").toBool());
        QCOMPARE(f.scalar("select Field from _FilterData").toString(), QStringLiteral("2520.2526"));
        const QString where = f.filter->GetWhereText();

        // Reopening the journal leaves no conditions, so the load below is what brings "Иван"
        // back.
        f.open();
        QCOMPARE(f.filter->GetWhereText(true), QString());
        QStringList listed;
        setDialogHandler(addAndChoose(QString(), false, &listed));
        QVERIFY(f.filter->LoadFilterDialog());
        QCOMPARE(listed, QStringList{name});
        QCOMPARE(f.filter->GetWhereText(), where);
        QVERIFY(f.node({"Человек", "ФИО"})->Checked);
        QCOMPARE(f.editor<TFrameTextFilterEditor>({"Человек", "ФИО"})->edText->text(),
                 QStringLiteral("Иван"));

        // Another user does not see the hidden filter.
        ConnectInfo.UserId = 2;
        listed.clear();
        setDialogHandler(addAndChoose(QString(), false, &listed));
        // User 2 sees no rows because the filter is hidden. Confirming an empty chooser makes the
        // load fail and asks for a filter to be chosen.
        QVERIFY(!f.filter->LoadFilterDialog());
        QVERIFY(listed.isEmpty());
        QCOMPARE(f.messages.texts().last(), QStringLiteral("Выберите фильтр!"));
        ConnectInfo.UserId = 1;

        // Deleting asks, marks the filter and keeps its conditions.
        TFormFilterSave chooser(f.filter->Register()->Id, TFormFilterSave::Save);
        QCOMPARE(chooser.Model()->rowCount(), 1);
        // The queued "yes" answers the delete question. The row is marked Del rather than removed,
        // so its one _FilterData row stays.
        f.messages.answers.enqueue(true);
        chooser.Delete();
        QCOMPARE(f.messages.questions.last(), QStringLiteral("Вы хотите удалить фильтр?"));
        QCOMPARE(chooser.Model()->rowCount(), 0);
        QVERIFY(f.scalar("select Del from _RegistersFilters").toBool());
        QCOMPARE(f.scalar("select count(*) from _FilterData").toInt(), 1);
    }

    // "Добавить" makes the new filter the current row by the insert's own id: a second session
    // of the same user adding a filter in the same moment (a trigger here) and another
    // user's filter with a higher id do not take its place.
    void addedFilterBecomesTheCurrentRow()
    {
        Fixture f;
        const qint32 registerId = f.filter->Register()->Id;
        // Row 500 belongs to user 2 and has a higher id than any row added before it.
        f.connection.execute(
            QStringLiteral("insert into _RegistersFilters (id, Name, Creator, Register_id, Del, "
                           "IsHidden) values (500, 'Чужой', 2, %1, 0, 0)")
                .arg(registerId));
        // Either branch adds a trigger that, after 'Мой' is inserted, inserts a second row 'Тоже
        // мой' for the same creator and register. The chooser must still pick 'Мой' by that
        // insert's own id, not by the newest or highest id.
        if (f.file.onServer())
            // The server tells each session its own last number: the trigger's row is the
            // other session's, so this session's last number stays its own row's.
            f.connection.execute(QStringLiteral(
                "create sequence other_session_mark;"
                "create function other_session() returns trigger language plpgsql as $$ begin "
                "if new.Name = 'Мой' then insert into _RegistersFilters (Name, Creator, "
                "Register_id, Del, IsHidden) values ('Тоже мой', new.Creator, new.Register_id, "
                "0, 0); perform setval('other_session_mark', new.id, 1 = 0); "
                "perform nextval('other_session_mark'); end if; return null; "
                "end $$;"
                "create trigger other_session after insert on _RegistersFilters for each row "
                "execute function other_session()"));
        else
            f.connection.execute(QStringLiteral(
                "create temp trigger other_session after insert on _RegistersFilters "
                "when new.Name = 'Мой' begin insert into _RegistersFilters (Name, Creator, "
                "Register_id, Del, IsHidden) values ('Тоже мой', new.Creator, new.Register_id, "
                "0, 0); end"));
        TFormFilterSave chooser(registerId, TFormFilterSave::Save);
        setDialogHandler(addAndChoose(QStringLiteral("Мой"), false));
        chooser.Add();
        QCOMPARE(chooser.Model()->rowCount(), 2);
        const qint32 mine =
            qint32(f.scalar("select id from _RegistersFilters where Name = 'Мой'").toInt());
        // 'Мой' is inserted after the 500 row, so its id is higher.
        QVERIFY(mine > 500);
        QCOMPARE(chooser.ChosenId(), mine);
    }

    void blankNameIsRefused()
    {
        Fixture f;
        TFormFilterName prompt;
        // A name made only of spaces is refused: accept leaves the dialog Rejected and asks for a
        // name.
        prompt.edName->setText(QStringLiteral("   "));
        prompt.accept();
        QCOMPARE(prompt.result(), int(QDialog::Rejected));
        QCOMPARE(f.messages.texts().last(), QStringLiteral("Введите наименование"));
    }

    void damagedFilterIsReportedAndTheRestLoads()
    {
        Fixture f;
        setFio(f, QStringLiteral("Пет"));
        f.filter->FocusNode(f.node({"Человек", "Статус"}));
        auto status = static_cast<TFrameLinkFilterEditor *>(f.node({"Человек", "Статус"})->Editor);
        // The Статус editor is given a condition as well, so two fields are saved for filter 7.
        status->SetSaveText(QStringLiteral("( x in (2) )"));
        f.connection.execute(
            QStringLiteral("insert into _RegistersFilters (id, Name, Creator, Register_id) values "
                           "(7, 'Коллеги, \"старые\"', 1, 2584)"));
        f.filter->SaveFilterData(7);
        QCOMPARE(f.scalar("select count(*) from _FilterData where RegisterFilter_id = 7").toInt(),
                 2);
        // "zwei" in the id list makes Статус's stored text unreadable, while ФИО's stays valid.
        f.connection.execute(QStringLiteral("update _FilterData set Data = '( [Table_2].id in "
                                            "(2,zwei) )' where Field = '2505.2522.2526'"));

        f.open();
        // Loading reports false and shows one message that names the filter and the field in «»
        // quotes. ФИО still loads, Статус stays unchecked, and only row 2 matches.
        QVERIFY(!f.filter->LoadFilterData(7));
        QCOMPARE(f.messages.messages.size(), 1);
        const QString text = f.messages.messages.last().text;
        QVERIFY2(
            text.startsWith(QStringLiteral("Фильтр «Коллеги, \"старые\"» загружен не полностью:")),
            qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("«Статус»")));
        QVERIFY(f.node({"Человек", "ФИО"})->Checked);
        QVERIFY(!f.node({"Человек", "Статус"})->Checked);
        QCOMPARE(f.rows(f.filter->GetWhereText()), QList<qint64>{2});
    }

    void groupingIsStoredWithoutACondition()
    {
        Fixture f;
        auto column = static_cast<TMetaColumn *>(f.node({"Отдал"})->MetaObject);
        // 0x13 is kept in memory. After the stored AggType is changed to 16, loading sets
        // Aggregates to 0x10, so the value comes from storage. Grouping alone is saved with an
        // empty Data.
        column->GroupRole = TMetaColumn::RoleAggregate;
        column->Aggregates = 0x13;
        f.filter->SaveFilterData(3);
        QCOMPARE(f.scalar("select GroupType from _FilterData").toInt(), 2);
        QCOMPARE(f.scalar("select Data from _FilterData").toString(), QString());
        f.connection.execute("update _FilterData set AggType = 16");
        column->GroupRole = TMetaColumn::RoleNone;
        f.filter->LoadFilterData(3);
        QCOMPARE(column->GroupRole, quint8(TMetaColumn::RoleAggregate));
        QCOMPARE(column->Aggregates, quint8(0x10));
    }

    void loadingSwitchesOffDatesTheFilterLacks()
    {
        Fixture f;
        setFio(f, QStringLiteral("Иван"));
        // Filter 5 holds only ФИО; Отдал is checked afterwards by choosing a month.
        f.filter->SaveFilterData(5);
        auto dateOut = f.editor<TFrameMultiDateFilterEditor>({"Отдал"});
        dateOut->rbMonth->click();
        QVERIFY(f.node({"Отдал"})->Checked);
        // With actClearDates off, loading keeps Отдал checked. With it on, Отдал is unchecked
        // because the filter has no condition for it.
        f.filter->actClearDates->setChecked(false);
        f.filter->LoadFilterData(5);
        QVERIFY(f.node({"Отдал"})->Checked);
        f.filter->actClearDates->setChecked(true);
        f.filter->LoadFilterData(5);
        QVERIFY(!f.node({"Отдал"})->Checked);
        QVERIFY(f.node({"Человек", "ФИО"})->Checked);
        QVERIFY(dateOut->rbMonth->isChecked()); // the editor keeps its period
    }

    void savedFilterRestrictsRows()
    {
        Fixture f;
        setFio(f, QStringLiteral("Иван"));
        f.filter->SaveFilterData(11);
        f.filter->ClearFilter();
        f.editor<TFrameTextFilterEditor>({"Человек", "Адрес"})->edText->setText("Тверь");
        f.filter->SaveFilterData(12);
        f.open();

        TResultIDs ids;
        // The ids are added as 12 then 11, yet the text lists filter 11's condition first.
        // Conditions are joined with "\r\n or ".
        ids.Add(12);
        ids.Add(11);
        const QString rights = f.filter->RightsFilterText(ids);
        QCOMPARE(rights, QStringLiteral("(( [Table_1].[FIO]/*c*/ like '%Иван%'/*c*/ ))\r\n or (( "
                                        "[Table_1].[Adress]/*c*/ like '%Тверь%'/*c*/ ))\r\n"));
        // Building the rights text leaves the journal's own conditions empty.
        QCOMPARE(f.filter->GetWhereText(true), QString()); // cleared afterwards
        QCOMPARE(f.rows(f.filter->GetWhereText() + " and (" + rights + ")"), (QList<qint64>{1, 2}));
        ids.Remove(12);
        QCOMPARE(
            f.rows(f.filter->GetWhereText() + " and (" + f.filter->RightsFilterText(ids) + ")"),
            QList<qint64>{1});

        // A rights filter that does not load completely shows no rows.
        f.connection.execute(
            "update _FilterData set Data = '( x/*c*/ like' where RegisterFilter_id = 11");
        f.connection.execute("update _FilterData set Field = '2527', Data = '( /*msXX*/ )' where "
                             "RegisterFilter_id = 11");
        const QString broken = f.filter->RightsFilterText(ids);
        QCOMPARE(broken, QStringLiteral("(1 = 0)\r\n"));
        QCOMPARE(f.rows(f.filter->GetWhereText() + " and (" + broken + ")"), QList<qint64>{});
    }

    void columnChooser()
    {
        Fixture f;
        TFormDesignerFilter chooser(f.filter->Register());
        QAbstractItemModelTester tester(chooser.Model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto address = static_cast<TMetaColumn *>(f.node({"Человек", "Адрес"})->MetaObject);
        auto fio = static_cast<TMetaColumn *>(f.node({"Человек", "ФИО"})->MetaObject);
        TDesignerFilterModel::Node *addressNode = chooser.Model()->NodeOf(address);
        // Адрес starts checked. Unchecking it in this standalone chooser changes nothing stored;
        // only the dialog run through ChooseFields below saves.
        QVERIFY(addressNode && addressNode->Checked);
        chooser.Model()->SetChecked(addressNode, false);
        // A column that must always be shown stays checked.
        fio->Status = 2;
        chooser.Model()->SetChecked(chooser.Model()->NodeOf(fio), false);
        QVERIFY(chooser.Model()->NodeOf(fio)->Checked);
        fio->Status = 0;

        setDialogHandler([&](QDialog &dialog) {
            auto designer = dynamic_cast<TFormDesignerFilter *>(&dialog);
            designer->Model()->SetChecked(designer->Model()->NodeOf(address), false);
            designer->accept();
            return designer->result();
        });
        QVERIFY(f.filter->ChooseFields());
        // One settings row with Visible 0 is stored for Адрес, and the node leaves the filter
        // tree.
        QCOMPARE(f.scalar("select count(*) from _RegistersColumnsUserSettings").toInt(), 1);
        QCOMPARE(f.scalar("select Visible from _RegistersColumnsUserSettings").toInt(), 0);
        QVERIFY(!address->VisibleInFilter);
        QVERIFY(f.node({"Человек", "ФИО"}));
        QVERIFY(!f.node({"Человек", "Адрес"}));

        // The next load of the journal keeps the choice.
        f.open();
        QVERIFY(!f.node({"Человек", "Адрес"}));
    }
};

LUMBREL_TEST(TestSavedFilters)
#include "tst_savedfilters.moc"
