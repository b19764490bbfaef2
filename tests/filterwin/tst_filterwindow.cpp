// The filter window over the lending journal: its tree, its WHERE text and the
// reactions to checks.
#include "FilterWinFixture.h"
#include "TestRunner.h"
#include "filter/fr_LinkFilterEditor.h"
#include "filter/fr_MultiDateFilterEditor.h"
#include "filter/fr_TextFilterEditor.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using filterwintest::Fixture;

// Tests the filter window over the lending journal built by the fixture: the captions and kinds in
// its tree, the WHERE text it builds, how checks follow editors, and how focus and column settings
// behave.
class TestFilterWindow : public QObject {
    Q_OBJECT

    static QStringList captions(Fixture &f, const TFilterNode *parent)
    {
        // Captions are collected in child order, so a comparison checks order as well as content.
        QStringList list;
        for (const auto &child : parent->Children)
            list << f.filter->Caption(child.get());
        return list;
    }

private slots:
    void treeOfTheLendingJournal()
    {
        Fixture f;
        // The tester checks that the tree model keeps the item model rules while this test runs,
        // and any breach fails the test.
        QAbstractItemModelTester tester(f.filter->Model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        TFilterNode &root = f.filter->Model()->Root();
        QCOMPARE(captions(f, &root), (QStringList{"Категория", "Человек", "Отдал",
                                                  "Планируемый возврат", "Фактический возврат"}));
        TFilterNode *selector = f.node({"Категория"});
        QCOMPARE(selector->Kind, int(TFilterNode::Selector));
        QCOMPARE(selector->Editor->FieldName(), QStringLiteral("[Table_0].[Cat]"));
        // The selector has one child per category, each a table node whose field name starts with
        // its own category test.
        QCOMPARE(captions(f, selector), (QStringList{"Книги", "Видео", "Аудио", "Другое"}));
        QCOMPARE(f.node({"Категория", "Книги"})->Kind, int(TFilterNode::Table));
        QVERIFY(f.node({"Категория", "Книги"})
                    ->Editor->FieldName()
                    .startsWith(QStringLiteral("[Table_0].[Cat] = 2533 and ")));

        TFilterNode *people = f.node({"Человек"});
        QCOMPARE(people->Kind, int(TFilterNode::Table));
        QCOMPARE(captions(f, people), (QStringList{"ФИО", "Адрес", "Статус"}));
        QCOMPARE(f.node({"Человек", "ФИО"})->Kind, int(TFilterNode::Text));
        QCOMPARE(f.node({"Человек", "Статус"})->Kind, int(TFilterNode::Table));
        QCOMPARE(captions(f, f.node({"Человек", "Статус"})), QStringList{"Название"});
        QCOMPARE(f.node({"Отдал"})->Kind, int(TFilterNode::Date));
        QVERIFY(dynamic_cast<TFrameMultiDateFilterEditor *>(f.node({"Отдал"})->Editor));

        // Path keys name the links on the way to the main table.
        QCOMPARE(f.filter->PathKey(f.node({"Человек", "ФИО"})), QStringLiteral("2520.2526"));
        // A node two tables below the main table gets a three-part key, and one directly below it
        // gets two parts.
        QCOMPARE(f.filter->PathKey(f.node({"Человек", "Статус", "Название"})),
                 QStringLiteral("2515.2522.2526"));
        QCOMPARE(f.filter->PathKey(f.node({"Категория", "Видео"})), QStringLiteral("2534.2524"));

        // The people list keeps to people who are lent something.
        auto peopleEditor = static_cast<TFrameLinkFilterEditor *>(people->Editor);
        // The people list keeps only ids that occur in lending rows not marked deleted.
        QCOMPARE(peopleEditor->ExistsCondition(),
                 QStringLiteral("[Table_1].id in (select People_ID from hl_Out where Del = 0 )"));
        QVERIFY(peopleEditor->actOnlyExisting->isEnabled());
    }

    void whereTextWithAndWithoutDeletedRows()
    {
        Fixture f;
        // With no checks the text keeps only the guard and the rule that excludes the main table's
        // deleted rows, so row 4, marked deleted, is left out.
        QCOMPARE(f.filter->GetWhereText(),
                 QStringLiteral(" where 'Filter'<>'' and [Table_0].Del = 0"));
        QCOMPARE(f.rows(f.filter->GetWhereText()), (QList<qint64>{1, 2, 3}));

        auto fio = f.editor<TFrameTextFilterEditor>({"Человек", "ФИО"});
        QSignalSpy changed(f.filter.get(), &TFormFilter::filterChanged);
        fio->edText->setText(QStringLiteral("Иван"));
        // Typing into the editor checks its node and emits filterChanged.
        QVERIFY(f.node({"Человек", "ФИО"})->Checked);
        QVERIFY(changed.count() > 0);
        QCOMPARE(f.filter->GetWhereText(),
                 QStringLiteral(" where 'Filter'<>'' and [Table_0].Del = 0 and ( "
                                "[Table_1].[FIO]/*c*/ like '%Иван%'/*c*/ )"));
        // Only Иванов Иван matches "Иван", and row 1 is his only lending row that is not deleted.
        QCOMPARE(f.rows(f.filter->GetWhereText()), QList<qint64>{1});

        f.filter->SetIncludeDeleted(true);
        // Including deleted rows drops the Del test, so deleted row 4, also lent to person 1, now
        // matches.
        QCOMPARE(f.filter->GetWhereText(),
                 QStringLiteral(" where 'Filter'<>'' and ( [Table_1].[FIO]/*c*/ like "
                                "'%Иван%'/*c*/ )"));
        QCOMPARE(f.rows(f.filter->GetWhereText()), (QList<qint64>{1, 4}));
        // Passing true gives only the checked conditions, each joined with a leading " and ",
        // without the where clause and its guard.
        QCOMPARE(f.filter->GetWhereText(true),
                 QStringLiteral(" and ( [Table_1].[FIO]/*c*/ like '%Иван%'/*c*/ )"));
    }

    void uncheckingKeepsTheEditorAndCheckingAnEmptyEditorIsRefused()
    {
        Fixture f;
        TFilterNode *fio = f.node({"Человек", "ФИО"});
        const QModelIndex index = f.filter->Model()->IndexOf(fio);
        // An editor with no text can't be checked, so setData returns false and the node stays
        // unchecked.
        QVERIFY(!f.filter->Model()->setData(index, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(!fio->Checked);
        f.editor<TFrameTextFilterEditor>({"Человек", "ФИО"})->edText->setText("Пётр");
        // Unchecking keeps the typed text, so the condition leaves the WHERE text but can be
        // checked again without retyping.
        QVERIFY(f.filter->Model()->setData(index, Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!fio->Checked);
        QCOMPARE(f.filter->GetWhereText(true), QString());
        QVERIFY(f.filter->Model()->setData(index, Qt::Checked, Qt::CheckStateRole));
        // Re-checking brings back "Пётр", which matches only Петров Пётр and his row 2.
        QCOMPARE(f.rows(f.filter->GetWhereText()), QList<qint64>{2});
    }

    void selectorTargetsJoinWithOr()
    {
        Fixture f;
        auto books = static_cast<TFrameLinkFilterEditor *>(f.node({"Категория", "Книги"})->Editor);
        auto video = static_cast<TFrameLinkFilterEditor *>(f.node({"Категория", "Видео"})->Editor);
        books->SetSaveText(QStringLiteral("( x in (1) )"));
        video->SetSaveText(QStringLiteral("( x in (1) )"));
        // Loading a saved text into a link editor checks its node.
        QVERIFY(f.node({"Категория", "Книги"})->Checked);
        const QString where = f.filter->GetWhereText(true);
        // The x in each saved text becomes that target's id column, and targets under one selector
        // are joined with or, each kept with its own category test.
        QCOMPARE(where,
                 QStringLiteral(" and (( [Table_0].[Cat] = 2533 and [Table_3].id in (1) ) or "
                                "( [Table_0].[Cat] = 2534 and [Table_4].id in (1) ))"));
        // Row 1 lends book 1 and row 3 lends video 1, so both match.
        QCOMPARE(f.rows(f.filter->GetWhereText()), (QList<qint64>{1, 3}));
    }

    void hotFilteringNarrowsTheParentList()
    {
        Fixture f;
        auto people = static_cast<TFrameLinkFilterEditor *>(f.node({"Человек"})->Editor);
        f.filter->FocusNode(f.node({"Человек"}));
        QCOMPARE(people->Model()->EntryCount(), 3);
        f.editor<TFrameTextFilterEditor>({"Человек", "Статус", "Название"})
            ->edText->setText(QStringLiteral("Колл"));
        // The status list is narrowed; the people list follows its checked sub-nodes.
        auto status = static_cast<TFrameLinkFilterEditor *>(f.node({"Человек", "Статус"})->Editor);
        QVERIFY(status->ListSQL.contains(QStringLiteral("like '%Колл%'")));
        f.filter->FocusNode(f.node({"Человек", "Статус"}));
        // Focusing the status node reloads its list, which now holds only the status that matches
        // "Колл".
        QCOMPARE(status->Model()->EntryCount(), 1);
        f.editor<TFrameTextFilterEditor>({"Человек", "ФИО"})
            ->edText->setText(QStringLiteral("Пет"));
        f.filter->FocusNode(f.node({"Человек"}));
        // After "Пет" on ФИО, refocusing people reloads their list with a single entry.
        QCOMPARE(people->Model()->EntryCount(), 1);
        QCOMPARE(people->Model()->RecordOf(0).Name, QStringLiteral("Петров Пётр"));
    }

    void secondPanelShowsTheParentTable()
    {
        Fixture f;
        // With the include-parent action checked, focusing a table node below another table shows
        // the parent's editor in the second panel.
        f.filter->actIncludeParent->setChecked(true);
        f.filter->FocusNode(f.node({"Человек", "Статус"}));
        QVERIFY(f.filter->SecondPanelShown());
        QCOMPARE(f.filter->SecondEditor(), f.node({"Человек"})->Editor);
        f.filter->FocusNode(f.node({"Человек", "ФИО"}));
        // Focusing a text column hides the second panel again.
        QVERIFY(!f.filter->SecondPanelShown());
    }

    // A click on a caption or a key in the tree shows that node's editor, not only a tick.
    void editorFollowsTheFocusedNode()
    {
        Fixture f;
        f.filter->resize(600, 400);
        f.filter->show();
        // The window must be exposed before visualRect and clicks on the viewport give real
        // positions.
        QVERIFY(QTest::qWaitForWindowExposed(f.filter.get()));
        TFilterNode *fio = f.node({"Человек", "ФИО"});
        TFilterNode *address = f.node({"Человек", "Адрес"});
        QVERIFY(fio && address);
        QTreeView *tree = f.filter->Tree();
        f.filter->FocusNode(fio);
        QVERIFY(fio->Editor->isVisibleTo(f.filter.get()));

        const QRect rect = tree->visualRect(f.filter->Model()->IndexOf(address));
        // The click lands near the right edge of the caption, away from the check box, so it moves
        // focus without ticking the node.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(rect.right() - 4, rect.center().y()));
        QCOMPARE(f.filter->FocusedNode(), address);
        // The node has only gained focus: it is not checked, and its editor has replaced the
        // previous one.
        QVERIFY(!address->Checked);
        QVERIFY(address->Editor->isVisibleTo(f.filter.get()));
        QVERIFY(!fio->Editor->isVisibleTo(f.filter.get()));

        tree->setFocus();
        // Moving up with the keyboard also swaps the shown editor to the newly focused node.
        QTest::keyClick(tree, Qt::Key_Up);
        TFilterNode *above = f.filter->FocusedNode();
        QVERIFY(above && above != address);
        QVERIFY(above->Editor->isVisibleTo(f.filter.get()));
        QVERIFY(!address->Editor->isVisibleTo(f.filter.get()));
    }

    void columnSwitchAndSettings()
    {
        Fixture f;
        f.filter->FocusNode(f.node({"Отдал"}));
        f.filter->SwitchColumn(false);
        // A column of the main table cannot be switched off, so its action stays disabled.
        QVERIFY(!f.filter->actSwitchOff->isEnabled()); // a plain main-table column stays
        TFilterNode *address = f.node({"Человек", "Адрес"});
        f.filter->FocusNode(address);
        QVERIFY(f.filter->actSwitchOff->isEnabled());
        QVERIFY(!f.filter->actSwitchOn->isEnabled());
        f.filter->SwitchColumn(false);
        // Switching off a linked-table column hides it in the metadata, marks the window as
        // changed and enables switching it back on.
        QVERIFY(f.filter->Changed);
        QVERIFY(!static_cast<TMetaColumn *>(address->MetaObject)->Visible);
        QVERIFY(f.filter->actSwitchOn->isEnabled());

        const QString key = QStringLiteral("\\Software\\Veltar\\Forms\\Register\\Test\\Filter");
        f.filter->actIncludeParent->setChecked(true);
        f.filter->SaveSettings(key);
        // Reopening builds a new window from fresh metadata, so the column is visible again and
        // nothing is marked changed until the saved settings are loaded.
        f.open();
        QVERIFY(static_cast<TMetaColumn *>(f.node({"Человек", "Адрес"})->MetaObject)->Visible);
        QVERIFY(!f.filter->Changed);
        f.filter->LoadSettings(key);
        QVERIFY(f.filter->Changed);
        // Loading restores both the include-parent check and the hidden column, and marks the
        // window as changed.
        QVERIFY(f.filter->actIncludeParent->isChecked());
        QVERIFY(!static_cast<TMetaColumn *>(f.node({"Человек", "Адрес"})->MetaObject)->Visible);
    }
};

LUMBREL_TEST(TestFilterWindow)
#include "tst_filterwindow.moc"
