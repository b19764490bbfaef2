/*
 * Tests TreeListModel, which turns the flat rows of a source model into a tree by a parent-id
 * column, and TreeList, the widget built on it. RecordCard's display and layout are tested as
 * well. BooksData fixtures load SQL into a model. kPlaces covers ordinary nesting, a missing
 * parent, a cycle and a self-parent. The tests cover the tree shape, check propagation, footer
 * summaries, layout round trips through RegistryStore and search inside collapsed nodes.
 */
#include "TestRunner.h"
#include "WidgetFixtures.h"
#include "platform/settings/RegistryStore.h"
#include "widgets/RecordCard.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListModel.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTreeView>
#include <QtTest>

using namespace widgets;
using widgetstest::BooksData;
using widgetstest::ru;

namespace {

// 1 and 2 are roots (Null, 0); 3, 4 under 1; 5 under 3; 6 points at a missing row;
// 7 -> 8 -> 9 -> 7 is a cycle with 10 hanging under 9; 11 is its own parent.
const char *kPlaces = R"(
create table Places (id INTEGER PRIMARY KEY, Name VARCHAR(50), Parent_ID INTEGER,
  Area REAL, Del BOOLEAN DEFAULT 0);
insert into Places values
  (1, 'Дом', NULL, 100, 0), (2, 'Дача', 0, 50, 0), (3, 'Кабинет', 1, 20, 0),
  (4, 'Кухня', 1, 10, 0), (5, 'Шкаф', 3, 1.5, 0), (6, 'Сирота', 99, NULL, 0),
  (7, 'Круг 1', 9, 1, 0), (8, 'Круг 2', 7, 1, 0), (9, 'Круг 3', 8, 1, 0),
  (10, 'Под кругом', 9, 1, 0), (11, 'Сам себе', 11, 1, 0);
)";

// Gathers column-0 text of the direct children of parent in row order; the default index lists the
// roots.
QStringList names(const TreeListModel &model, const QModelIndex &parent = {})
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(parent); ++row)
        texts << model.index(row, 0, parent).data().toString();
    return texts;
}

} // namespace

class TestTreeList : public QObject {
    Q_OBJECT
private slots:
    void rowsHangUnderTheirParents()
    {
        // Ordered by id, so source row n holds id n+1.
        BooksData data(kPlaces, "select * from Places order by id");
        TreeListModel model;
        // The tester stays attached for the whole test and fails it on any model-contract breach,
        // including during setSourceModel.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSourceModel(&data.model);
        // Roots in source order: ids 1 and 2 (NULL and 0 parents), 6 (parent 99 is missing), 7–9
        // (the cycle) and 11 (its own parent).
        QCOMPARE(names(model),
                 (QStringList{"Дом", "Дача", "Сирота", "Круг 1", "Круг 2", "Круг 3", "Сам себе"}));
        const QModelIndex home = model.index(0, 0);
        QCOMPARE(names(model, home), (QStringList{"Кабинет", "Кухня"}));
        QCOMPARE(names(model, model.index(0, 0, home)), QStringList{"Шкаф"});
        // The cycle's rows are roots; the row below it stays below.
        QCOMPARE(names(model, model.index(5, 0)), QStringList{"Под кругом"});
        // Source row 4 is Шкаф (id 5). Its parent id 3 is in source row 2.
        QCOMPARE(model.parentRow(4), 2);
        QCOMPARE(model.indexOfSourceRow(4).parent(), model.index(0, 0, home));
    }

    void withoutParentFieldTheListIsFlat()
    {
        // The default fixture has no parent column, so all six rows are roots with no children.
        BooksData data;
        TreeListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSourceModel(&data.model);
        QCOMPARE(model.rowCount(), 6);
        QVERIFY(!model.hasChildren(model.index(0, 0)));
    }

    void checksCarryToTheSubtree()
    {
        BooksData data(kPlaces, "select * from Places order by id");
        TreeList list;
        list.setDataset(&data.model);
        data.model.setMode(2);
        // Checking row 0, Дом (id 1), also chooses its whole subtree: 3, 4 and 5.
        list.toggleCheck(0, false);
        QCOMPARE(data.model.chosen().AsText(), QStringLiteral("(1,3,4,5)"));
        // With true, only id 3 is unchecked; Шкаф (id 5) under it stays chosen.
        list.toggleCheck(2, true);
        QCOMPARE(data.model.chosen().AsText(), QStringLiteral("(1,4,5)"));
        // Unchecking Дом clears its whole subtree, including 4 and 5, so the chosen set is empty.
        list.toggleCheck(0, false);
        QCOMPARE(data.model.chosen().AsText(), QString());
    }

    void footerAndLayout()
    {
        const QString key = QStringLiteral("\\Software\\Veltar\\Forms\\Dictionary\\TreeTest");
        // Clears any stored layout first, so the checks below see only what this test saves.
        RegistryStore().deleteKey(key);
        BooksData data(kPlaces, "select * from Places order by id");
        const int area = data.column("Area");
        {
            TreeList list;
            list.setObjectName(QStringLiteral("tlMain"));
            list.setDataset(&data.model);
            // The default footer sums Area, skipping NULL: 100+50+20+10+1.5+5×1 = 186.5.
            QCOMPARE(list.footerText(area), ru("186,50"));
            list.setFooterSummary(area, SummaryType::Max);
            QCOMPARE(list.footerText(area), ru("100,00"));
            list.setFooterVisible(false);
            list.view()->header()->resizeSection(area, 64);
            RegistryStore store;
            list.saveLayout(store, key);
        }
        TreeList list;
        list.setObjectName(QStringLiteral("tlMain"));
        list.setDataset(&data.model);
        RegistryStore store;
        // Each column gets its own subkey under the list's object name. ShowFooter is written and
        // ShowGroupPanel is not.
        QVERIFY(store.keyExists(key + QStringLiteral("\\tlMain\\Area")));
        store.openKey(key + QStringLiteral("\\tlMain"), false);
        QVERIFY(store.valueExists(QStringLiteral("ShowFooter")));
        QVERIFY(!store.valueExists(QStringLiteral("ShowGroupPanel")));
        store.closeKey();
        list.loadLayout(store, key);
        QVERIFY(!list.footerVisible());
        QCOMPARE(list.footerSummary(area), SummaryType::Max);
        QCOMPARE(list.view()->header()->sectionSize(area), 64);
    }

    void searchFindsInCollapsedNodes()
    {
        BooksData data(kPlaces, "select * from Places order by id");
        TreeList list;
        list.setDataset(&data.model);
        // Everything is folded before the search, so a match must come from a collapsed node.
        list.collapseAll();
        QVERIFY(list.find(QStringLiteral("шкаф"), false, false, true));
        QCOMPARE(list.currentId(), 5);
        // Finding Шкаф expands Кабинет (source row 2), so the match is visible.
        QVERIFY(list.view()->isExpanded(list.model()->indexOfSourceRow(2)));
    }

    void recordCardShowsTheRow()
    {
        BooksData data;
        RecordCard card;
        // Row 0 of the default fixture gives four lines.
        card.setRecord(&data.model, 0);
        QCOMPARE(card.lineCount(), 4);
        QCOMPARE(card.captionAt(0), QStringLiteral("Название"));
        QCOMPARE(card.valueAt(2), ru("1 234,50"));
        // Row -1 empties the card.
        card.setRecord(&data.model, -1);
        QCOMPARE(card.lineCount(), 0);
        const QString key = QStringLiteral("\\Software\\Veltar\\Forms\\Register\\CardTest");
        RegistryStore store;
        store.deleteKey(key);
        card.setObjectName(QStringLiteral("diInfo"));
        card.setAutoHeight(true);
        card.saveLayout(store, key);
        RecordCard other;
        other.setObjectName(QStringLiteral("diInfo"));
        // A card with the same object name reads the saved autoHeight back.
        other.loadLayout(store, key);
        QVERIFY(other.autoHeight());
    }
};

LUMBREL_TEST(TestTreeList)
#include "tst_treelist.moc"
