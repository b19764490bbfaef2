// The browser's side windows: the panel chooser, the colour legend and the column designer,
// each opened through the browser's own action.
#include "BrowseFixture.h"
#include "TestRunner.h"
#include "browse/f_Designer.h"
#include "browse/f_Panels.h"
#include "browse/f_TreeRegisterBrowser.h"
#include "browse/f_color_legenda.h"
#include "widgets/RecordCard.h"
#include "widgets/TreeList.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

using namespace browsetest;

namespace {

// Returns the first row whose column-0 text equals caption, or -1 if there is none; with duplicate
// captions the topmost row wins.
int rowOf(const QAbstractItemModel &model, const QString &caption)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, 0).data().toString() == caption)
            return row;
    return -1;
}

QStringList captions(const QAbstractItemModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.index(row, 0).data().toString();
    return list;
}

// Searches every dock widget under the browser by window title and returns the first match in
// findChildren order, or null.
QDockWidget *panelNamed(TFormRegisterBrowserBase &browser, const QString &caption)
{
    for (QDockWidget *dock : browser.findChildren<QDockWidget *>())
        if (dock->windowTitle() == caption)
            return dock;
    return nullptr;
}

} // namespace

class TestSideWindows : public QObject {
    Q_OBJECT
private slots:
    void panelsListTheEnabledDockablePanelsCheckedWhenShown()
    {
        Fixture f;
        auto browser = f.books();
        QVERIFY(browser->actDesignPanels->isEnabled());
        browser->panQuickInfo->show();
        QStringList listed;
        QList<bool> checked;
        // opened counts the dialogs shown, which proves the action ran the chooser exactly once.
        int opened = 0;
        setDialogHandler([&](QDialog &dialog) {
            ++opened;
            auto *panels = qobject_cast<TFormPanels *>(&dialog);
            if (!panels)
                return int(QDialog::Rejected);
            // The tester checks the model's consistency for as long as it lives inside the
            // handler.
            QAbstractItemModelTester tester(panels->panels());
            // QCOMPARE returns void when it fails, so it is wrapped in a lambda inside a handler
            // that must return int.
            [&] { QCOMPARE(panels->vstPanels->model(), panels->panels()); }();
            listed = captions(*panels->panels());
            for (int row = 0; row < panels->panels()->rowCount(); ++row)
                checked << (panels->panels()->index(row).data(Qt::CheckStateRole).toInt() ==
                            Qt::Checked);
            panels->btnOK->click();
            return panels->result();
        });
        browser->actDesignPanels->trigger();
        QCOMPARE(opened, 1);
        // The quick filter is disabled without a quick filter table and is not offered.
        QCOMPARE(listed,
                 (QStringList{QStringLiteral("Фильтр"), QStringLiteral("Примечания"),
                              QStringLiteral("Изображения"), QStringLiteral("Информация")}));
        // Фильтр and Информация start shown (the quick-info panel because the test showed it), so
        // only they are checked.
        QCOMPARE(checked, (QList<bool>{true, false, false, true}));
    }

    void panelsToggleAtOnceAndCancelRestores_data()
    {
        // Фильтр starts shown and the other panels start hidden. Toggling Информация and then
        // Фильтр and pressing OK leaves only Информация shown, while Cancel always returns to
        // Фильтр alone, however many toggles came before.
        QTest::addColumn<QStringList>("toggled"); // captions, in click order
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("shown"); // panels shown afterwards
        const QString filter = QStringLiteral("Фильтр"), info = QStringLiteral("Информация"),
                      notes = QStringLiteral("Примечания"), images = QStringLiteral("Изображения");
        QTest::newRow("ok keeps") << QStringList{info, filter} << true << QStringList{info};
        QTest::newRow("cancel restores several")
            << QStringList{info, filter, notes, images} << false << QStringList{filter};
        QTest::newRow("cancel after toggling one twice")
            << QStringList{notes, notes, filter} << false << QStringList{filter};
        QTest::newRow("ok after toggling one twice")
            << QStringList{notes, notes, images} << true << QStringList{filter, images};
    }

    void panelsToggleAtOnceAndCancelRestores()
    {
        QFETCH(QStringList, toggled);
        QFETCH(bool, ok);
        QFETCH(QStringList, shown);
        Fixture f;
        auto browser = f.books();
        setDialogHandler([&](QDialog &dialog) {
            auto &panels = static_cast<TFormPanels &>(dialog);
            PanelListModel &model = *panels.panels();
            QAbstractItemModelTester tester(&model);
            [&] {
                for (const QString &caption : toggled) {
                    const int row = rowOf(model, caption);
                    QVERIFY2(row >= 0, qPrintable(caption));
                    const bool wasShown = !model.panelAt(row)->isHidden();
                    QVERIFY(model.setData(model.index(row), wasShown ? Qt::Unchecked : Qt::Checked,
                                          Qt::CheckStateRole));
                    // setData shows or hides the dock at once, before OK or Cancel is pressed.
                    QCOMPARE(model.panelAt(row)->isHidden(), wasShown); // at once
                }
            }();
            (ok ? panels.btnOK : panels.btnCancel)->click();
            return panels.result();
        });
        browser->actDesignPanels->trigger();
        for (const QString &caption :
             {QStringLiteral("Фильтр"), QStringLiteral("Информация"), QStringLiteral("Примечания"),
              QStringLiteral("Изображения")}) {
            QDockWidget *panel = panelNamed(*browser, caption);
            QVERIFY(panel);
            QCOMPARE(!panel->isHidden(), shown.contains(caption));
        }
        // The quick filter is never offered, so it stays hidden in every case.
        QVERIFY(browser->panQuickFilter->isHidden());
    }

    void legendWithoutEntriesDoesNotOpen()
    {
        Fixture f;
        auto browser = f.books();
        // With no entries the legend action is invisible and triggering it opens no dialog.
        QVERIFY(!browser->actLegend->isVisible());
        int opened = 0;
        setDialogHandler([&](QDialog &) {
            ++opened;
            return int(QDialog::Rejected);
        });
        browser->actLegend->trigger();
        QCOMPARE(opened, 0);
        bool filled = false;
        // Once OnFillLegend is set, triggering the action calls it with the browser itself, and no
        // dialog is opened here.
        browser->OnFillLegend = [&](TFormRegisterBrowserBase *form, TFormLegenda &) {
            filled = form == browser.get();
        };
        browser->AddLegend(Qt::red, QStringLiteral("Просрочено"));
        QVERIFY(browser->actLegend->isVisible());
        browser->actLegend->trigger();
        QVERIFY(filled); // the owner's filler runs in place of the entries given
        QCOMPARE(opened, 0);
    }

    void legendLaysOutOneSquareAndLabelPerEntry_data()
    {
        QTest::addColumn<QStringList>("texts");
        // boldEntry is the index of the entry given the 20-point bold font.
        QTest::addColumn<int>("boldEntry"); // -1: none
        QTest::newRow("one short") << QStringList{QStringLiteral("Д")} << -1;
        QTest::newRow("three") << QStringList{QStringLiteral("Выдано"),
                                              QStringLiteral("Просрочено больше месяца"),
                                              QStringLiteral("Возвращено")}
                               << 1;
    }

    void legendLaysOutOneSquareAndLabelPerEntry()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, boldEntry);
        Fixture f;
        auto browser = f.books();
        const QList<QColor> colors{Qt::red, Qt::green, Qt::blue};
        QFont bold;
        bold.setBold(true);
        bold.setPointSize(20);
        for (int i = 0; i < texts.size(); ++i)
            browser->AddLegend(colors[i], texts[i],
                               i == boldEntry ? std::optional<QFont>(bold) : std::nullopt);
        int opened = 0;
        setDialogHandler([&](QDialog &dialog) {
            ++opened;
            auto &legend = static_cast<TFormLegenda &>(dialog);
            [&] {
                QCOMPARE(legend.windowTitle(), QStringLiteral("Легенда"));
                QVERIFY(legend.windowFlags() & Qt::WindowStaysOnTopHint);
                QCOMPARE(legend.Count(), texts.size());
                // The width starts at 30 and grows to fit the widest label: the label's left edge
                // at 40, plus its width, plus an 8-pixel margin. A label 150 pixels wide gives a
                // width of 198.
                int width = 30;
                for (int i = 0; i < texts.size(); ++i) {
                    auto *shape = legend.findChild<QFrame *>(QStringLiteral("shpColor%1").arg(i));
                    auto *label = legend.findChild<QLabel *>(QStringLiteral("lblText%1").arg(i));
                    QVERIFY(shape && label);
                    // Entry i gets a 25 by 25 square at (8, 30i + 8) and its label at (40, 30i +
                    // 14), so rows are 30 pixels apart; entry 2's square is at y 68.
                    QCOMPARE(shape->geometry(), QRect(8, 30 * i + 8, 25, 25));
                    QCOMPARE(shape->palette().color(QPalette::Window), colors[i]);
                    QCOMPARE(label->pos(), QPoint(40, 30 * i + 14));
                    QCOMPARE(label->text(), texts[i]);
                    QCOMPARE(label->font().bold(), i == boldEntry);
                    QCOMPARE(label->size(), label->sizeHint());
                    width = qMax(width, 40 + label->width() + 8);
                }
                // The height is 30 per entry plus 8, for example 98 for three entries.
                QCOMPARE(legend.size(), QSize(width, 30 * int(texts.size()) + 8));
                // Escape closes the legend as rejected.
                QTest::keyClick(&legend, Qt::Key_Escape);
                QCOMPARE(legend.result(), int(QDialog::Rejected));
            }();
            return legend.result();
        });
        browser->actLegend->trigger();
        QCOMPARE(opened, 1);
    }

    void designerLoadsTheGridsColumnsInOrder()
    {
        Fixture f;
        auto browser = f.books();
        QHeaderView *header = browser->Grid()->header();
        const int name = column(*browser, "Name");
        const int autor = column(*browser, "Autor");
        QVERIFY(name >= 0 && autor >= 0);
        // Puts Autor first, hides Name, sets Autor's alignment to 2 and fixes the last visual
        // column. The designer must then list every non-fixed column in visual order, show
        // alignment 2 as Центр, leave the hidden Name unchecked and check Autor.
        browser->grdRegister->moveColumn(autor, 0);
        header->setSectionHidden(name, true);
        browser->Dataset()->setColumnAlignment(autor, 2);
        const int fixed = header->logicalIndex(header->count() - 1);
        browser->grdRegister->setFixedColumns({fixed});
        QStringList expected;
        for (int position = 0; position < header->count(); ++position)
            if (header->logicalIndex(position) != fixed)
                expected << browser->Dataset()->caption(header->logicalIndex(position));
        QVERIFY(browser->actDesign->isEnabled());
        int opened = 0;
        setDialogHandler([&](QDialog &dialog) {
            ++opened;
            auto &designer = static_cast<TFormDesigner &>(dialog);
            [&] {
                QCOMPARE(designer.windowTitle(), QStringLiteral("Дизайнер"));
                DesignerModel &model = *designer.columns();
                QAbstractItemModelTester tester(&model);
                QCOMPARE(model.headerData(0, Qt::Horizontal).toString(),
                         QStringLiteral("Название"));
                QCOMPARE(model.headerData(1, Qt::Horizontal).toString(),
                         QStringLiteral("Выравнивание"));
                QCOMPARE(model.headerData(2, Qt::Horizontal).toString(),
                         QStringLiteral("Видимость"));
                QCOMPARE(captions(model), expected);
                QCOMPARE(model.index(0, 0).data().toString(), browser->Dataset()->caption(autor));
                QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Центр"));
                const int nameRow = rowOf(model, browser->Dataset()->caption(name));
                QCOMPARE(model.index(nameRow, 2).data(Qt::CheckStateRole).toInt(),
                         int(Qt::Unchecked));
                QCOMPARE(model.index(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
                // The caption cell cannot be edited; only alignment and visibility can change.
                QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
            }();
            designer.btnCancel->click();
            return designer.result();
        });
        browser->actDesign->trigger();
        QCOMPARE(opened, 1);
    }

    void designerAppliesAlignmentAndVisibilityOnOkOnly_data()
    {
        // The alignment codes used by setColumnAlignment are 0 for Слева, 1 for Справа and 2 for
        // Центр, and an empty choice counts as left. The cancelled row expects the starting
        // values, alignment 1 and visible.
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("expectedAlignment");
        QTest::addColumn<bool>("expectedVisible");
        QTest::newRow("right") << QStringLiteral("Справа") << true << true << 1 << true;
        QTest::newRow("centre, hidden") << QStringLiteral("Центр") << false << true << 2 << false;
        QTest::newRow("left") << QStringLiteral("Слева") << true << true << 0 << true;
        QTest::newRow("left empty") << QString() << true << true << 0 << true;
        QTest::newRow("cancelled") << QStringLiteral("Центр") << false << false << 1 << true;
    }

    void designerAppliesAlignmentAndVisibilityOnOkOnly()
    {
        QFETCH(QString, alignment);
        QFETCH(bool, visible);
        QFETCH(bool, ok);
        QFETCH(int, expectedAlignment);
        QFETCH(bool, expectedVisible);
        Fixture f;
        auto browser = f.books();
        const int name = column(*browser, "Name");
        // The starting alignment is 1, which the designer shows as Справа.
        browser->Dataset()->setColumnAlignment(name, 1);
        setDialogHandler([&](QDialog &dialog) {
            auto &designer = static_cast<TFormDesigner &>(dialog);
            DesignerModel &model = *designer.columns();
            QAbstractItemModelTester tester(&model);
            const int row = rowOf(model, browser->Dataset()->caption(name));
            [&] {
                QVERIFY(row >= 0);
                QCOMPARE(model.index(row, 1).data().toString(), QStringLiteral("Справа"));
                QVERIFY(model.setData(model.index(row, 1), alignment, Qt::EditRole));
                QVERIFY(model.setData(model.index(row, 2), visible ? Qt::Checked : Qt::Unchecked,
                                      Qt::CheckStateRole));
            }();
            (ok ? designer.btnOK : designer.btnCancel)->click();
            return designer.result();
        });
        browser->actDesign->trigger();
        QCOMPARE(browser->Dataset()->columnAlignment(name), expectedAlignment);
        QCOMPARE(!browser->Grid()->header()->isSectionHidden(name), expectedVisible);
    }

    void designerOffersTheAlignmentListInItsEditor()
    {
        Fixture f;
        auto browser = f.books();
        setDialogHandler([&](QDialog &dialog) {
            auto &designer = static_cast<TFormDesigner &>(dialog);
            // The dialog is shown so that edit() creates a real editor widget on the cell.
            designer.show();
            const QModelIndex cell = designer.columns()->index(0, 1);
            designer.tlColumns->setCurrentIndex(cell);
            designer.tlColumns->edit(cell);
            auto *box = qobject_cast<QComboBox *>(designer.tlColumns->indexWidget(cell));
            [&] {
                QVERIFY(box);
                QStringList items;
                for (int i = 0; i < box->count(); ++i)
                    items << box->itemText(i);
                QCOMPARE(items, (QStringList{QStringLiteral("Слева"), QStringLiteral("Справа"),
                                             QStringLiteral("Центр")}));
                // Index 2 is Центр. Row 0 is the grid's first visual column, which is why the
                // result is read from header->logicalIndex(0).
                box->setCurrentIndex(2);
            }();
            designer.btnOK->click(); // the open editor's choice is taken
            return designer.result();
        });
        const QHeaderView *header = browser->Grid()->header();
        const int first = header->logicalIndex(0);
        browser->actDesign->trigger();
        QCOMPARE(browser->Dataset()->columnAlignment(first), 2);
    }

    void quickInfoFollowsTheGridsColumnsWithoutFixedOnes()
    {
        Fixture f;
        auto browser = f.books();
        browser->show();
        browser->panQuickInfo->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser.get()));
        QHeaderView *header = browser->Grid()->header();
        const int name = column(*browser, "Name");
        const int autor = column(*browser, "Autor");
        // The last visual column is fixed and must differ from Name and Autor, so that each change
        // is checked on its own.
        const int fixed = header->logicalIndex(header->count() - 1);
        QVERIFY(fixed != name && fixed != autor);
        browser->grdRegister->setFixedColumns({fixed});
        // moveColumn reorders the card without a call to RebuildRows.
        browser->grdRegister->moveColumn(autor, 0); // the card follows the move at once
        header->setSectionHidden(name, true);
        QStringList expected;
        for (int position = 0; position < header->count(); ++position)
            if (header->logicalIndex(position) != fixed)
                expected << browser->Dataset()->caption(header->logicalIndex(position));
        QStringList shown;
        for (int line = 0; line < browser->insQuickInfo->lineCount(); ++line)
            shown << browser->insQuickInfo->captionAt(line);
        QCOMPARE(shown, expected);
        QCOMPARE(browser->insQuickInfo->columnAt(0), autor);
        QVERIFY(shown.contains(browser->Dataset()->caption(name))); // hidden, still on the card
    }

    // Unchecking Autor's visibility in the designer on a tree browser hides that section in the
    // tree list's header.
    void designerServesTheTreeBrowser()
    {
        Fixture f;
        TFormTreeRegisterBrowser browser(QStringLiteral("Книги"));
        browser.Refresh();
        const int autor = column(browser, "Autor");
        setDialogHandler([&](QDialog &dialog) {
            auto &designer = static_cast<TFormDesigner &>(dialog);
            DesignerModel &model = *designer.columns();
            QAbstractItemModelTester tester(&model);
            const int row = rowOf(model, browser.Dataset()->caption(autor));
            if (row < 0)
                return int(QDialog::Rejected);
            model.setData(model.index(row, 2), Qt::Unchecked, Qt::CheckStateRole);
            designer.btnOK->click();
            return designer.result();
        });
        browser.actDesign->trigger();
        QVERIFY(browser.tlRegister->view()->header()->isSectionHidden(autor));
    }
};

LUMBREL_TEST(TestSideWindows)
#include "tst_side_windows.moc"
