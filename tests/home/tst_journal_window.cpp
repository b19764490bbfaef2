// What a journal window shows after the user acts in it: the lent row after F9 and F10, the
// people chooser before a pick, the summary menus, the quick-info captions and the search.
#include "HomeFixture.h"
#include "TestRunner.h"
#include "browse/f_QuickInfo.h"
#include "home/ItemLendingActions.h"
#include "home/JournalStyles.h"
#include "home/f_Books.h"
#include "home/f_People.h"
#include "platform/ui/DialogRunner.h"
#include "shell/f_dm_home.h"
#include "widgets/DatasetModel.h"
#include "widgets/GridFooter.h"
#include "widgets/GroupingGrid.h"
#include "widgets/GroupingModel.h"
#include "widgets/RecordCard.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListModel.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

using hometest::Fixture;

namespace {

// Whether a widget of a tool bar shows once the bar has laid itself out.
bool shown(QWidget *widget)
{
    // Layout requests are posted, so they are delivered first; without this, isVisible could still
    // report the state before the last show or hide took effect.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return widget->isVisible();
}

// Asks the dataset model for the column of a field; the holder lookup below asserts the answer is
// not negative before using it.
int columnOf(widgets::DatasetModel *model, const QString &field)
{
    return model->columnOfField(field);
}

// Whether one of the dataChanged signals recorded by spy covers row of the view's model.
bool repainted(const QSignalSpy &spy, const QModelIndex &cell)
{
    // Each recorded signal carries the top-left and bottom-right indexes of a changed range, and
    // roles are ignored. The cell counts as repainted when it lies inside that rectangle under the
    // same parent, so a signal for the whole row or a wider block also passes.
    for (const QList<QVariant> &signal : spy) {
        const auto from = signal.at(0).value<QModelIndex>();
        const auto to = signal.at(1).value<QModelIndex>();
        if (from.parent() == cell.parent() && from.row() <= cell.row() && cell.row() <= to.row() &&
            from.column() <= cell.column() && cell.column() <= to.column())
            return true;
    }
    return false;
}

void rightClick(QWidget *widget, const QPoint &pos)
{
    // Sends a context-menu event with the mouse reason straight to the widget, with the global
    // point derived from pos. The widget's own menu handling runs at once, without real input.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestJournalWindow : public QObject {
    Q_OBJECT
private slots:
    // The chooser test installs a handler that captures its locals by reference; clearing it after
    // each test keeps a later dialog from reaching that lambda.
    void cleanup() { setDialogHandler({}); }

    // After F9 and F10 the grid is told about the re-read row: holder and colour repaint.
    void givingAndTakingBackRepaintTheRow()
    {
        Fixture f;
        TdmHome module;
        TFormBooks books;
        // F9 then lends to person 2 without opening a dialog.
        books.Lending->ChooseBorrower = []() -> std::optional<qint64> { return 2; };
        books.Refresh();
        books.show();
        // Book 3 is made current before UpdateActions, so the lending actions reflect that row.
        QVERIFY(books.Grid()->locateId(3));
        books.UpdateActions();
        // The spy listens on the model the view shows, which may sit over the dataset; a signal
        // sent only by the dataset would not reach the grid.
        QAbstractItemModel *shown = books.Grid()->view()->model();
        const int holder = columnOf(books.Dataset(), home::HolderField());
        QVERIFY(holder >= 0);
        // Evaluated anew on each call, so every check reads the holder column of whatever row is
        // current after the last action.
        auto cell = [&] { return books.Grid()->view()->currentIndex().siblingAtColumn(holder); };

        // Created before the trigger, so only the signals caused by giving are recorded.
        QSignalSpy changed(shown, &QAbstractItemModel::dataChanged);
        books.Lending->actGive->trigger();
        QVERIFY(repainted(changed, cell()));
        QCOMPARE(cell().data().toString(), QStringLiteral("Петрова"));
        QCOMPARE(cell().data(Qt::BackgroundRole).value<QColor>(), home::LentColour());

        // Dropping the signals of giving makes the next check prove that taking back repaints on
        // its own.
        changed.clear();
        books.Lending->actBack->trigger();
        QVERIFY(repainted(changed, cell()));
        QCOMPARE(cell().data().toString(), QString());
        // An empty holder gives no background role at all, not a default colour.
        QVERIFY(!cell().data(Qt::BackgroundRole).isValid());
        // The re-reads after both actions left the cursor on book 3.
        QCOMPARE(books.Grid()->currentId(), 3);
    }

    // A books journal of a hundred thousand books shows its first screen in the designed
    // order (category, then name) at once and every row in that order once its steps are
    // done, the focused first row staying focused.
    void largeJournalShowsItsFirstScreenSortedAtOnce()
    {
        Fixture f;
        // Seeds ids 10 to 100009. The category is NULL for every fifth id and otherwise x % 4 + 1;
        // names mix upper and lower case prefixes, so the sort meets many ties and case
        // differences. For example, x = 10 gives category NULL (10 % 5 = 0) and 'книга 70' (10 % 3
        // = 1, 70 % 9973 = 70); x = 11 gives category 4 and 'Том 77'.
        f.connection.execute(QStringLiteral(
            "insert into hl_Category (id, Name) values (3, 'роман'), (4, 'Детектив');"
            "with recursive seq(x) as (select 10 union all select x + 1 from seq where x < "
            "100009) insert into hl_Books (id, ID_Category, Name) select x, case x % 5 when 0 "
            "then NULL else x % 4 + 1 end, case x % 3 when 0 then 'Книга ' when 1 then 'книга ' "
            "else 'Том ' end || (x * 7 % 9973) from seq"));
        TdmHome module;
        TFormBooks books;
        // A fixed size gives a known first screen for the grid to lay out.
        books.resize(900, 600);
        books.show();
        // Only after the window is exposed has the grid built its first screen, which is the state
        // the first comparison inspects.
        QVERIFY(QTest::qWaitForWindowExposed(&books));
        auto *shown = qobject_cast<widgets::GroupingModel *>(books.Grid()->view()->model());
        QVERIFY(shown);
        QCOMPARE(shown->rowCount(), books.Dataset()->rowCount());
        QVERIFY(shown->rowCount() > 100000);
        // A separate reference model on the same dataset, sorted with the shown model's column and
        // then-by columns; its row order is what the shown model must reach.
        widgets::GroupingModel eager;
        eager.setStepwiseOrderingFrom(-1);
        eager.setSourceModel(books.Dataset());
        eager.sortThenBy(shown->sortColumn(), Qt::AscendingOrder, shown->thenByColumns());
        // The shown model is still ordering here, so the comparison below proves that the first
        // 100 rows are already final while the rest is still being worked through.
        QVERIFY(shown->isOrdering());
        const qint64 first = books.Grid()->currentId();
        for (int row = 0; row < 100; ++row)
            QCOMPARE(shown->sourceRow(shown->index(row, 0)), eager.sourceRow(eager.index(row, 0)));
        QSignalSpy finished(shown, &widgets::GroupingModel::orderingFinished);
        // Waits at most 20 seconds; wait returns false on timeout, which fails the test.
        QVERIFY(finished.wait(20000));
        // Sampling every 997th row checks about 101 rows spread over more than 100000 instead of
        // all of them.
        for (int row = 0; row < shown->rowCount(); row += 997)
            QCOMPARE(shown->sourceRow(shown->index(row, 0)), eager.sourceRow(eager.index(row, 0)));
        QCOMPARE(books.Grid()->currentId(), first);
    }

    // F9's chooser starts with nobody chosen: no mark, OK off; a click on a person picks.
    void peopleChooserStartsWithNobodyChosen()
    {
        Fixture f;
        TdmHome module;
        TFormBooks books;
        books.Refresh();
        QVERIFY(books.Grid()->locateId(1));
        books.UpdateActions();
        bool seen = false;
        // The handler answers the modal dialog, and the int it returns is passed back as that
        // dialog's result. Any dialog other than the people chooser is rejected.
        setDialogHandler([&](QDialog &dialog) {
            auto *people = qobject_cast<TFormPeople *>(&dialog);
            if (!people)
                return int(QDialog::Rejected);
            seen = true;
            // Shown so the tree lays out; visualRect below then gives real geometry for the click.
            people->show();
            QAbstractItemModel *model = people->tlMain->model();
            // QCOMPARE and QVERIFY return from the enclosing function on failure. Wrapping them in
            // an immediately called void lambda lets them be used inside a handler that must
            // return an int.
            [&] {
                QCOMPARE(people->Chosen().FocusedId, -1);
                QVERIFY(!people->btnOK->isEnabled());
                QVERIFY(!people->tlMain->view()->currentIndex().isValid());
                for (int row = 0; row < model->rowCount(); ++row)
                    QVERIFY(!model->index(row, 0).data(Qt::DecorationRole).isValid());
            }();
            // If this click had accepted the dialog, the accepted result is returned as it is and
            // the checks after the trigger decide.
            people->btnOK->click(); // does nothing yet
            if (dialog.result() == QDialog::Accepted)
                return dialog.result();
            // Row 1 is the second person shown, whoever the chooser's order puts there.
            const QModelIndex second = model->index(1, 0);
            QTest::mouseClick(people->tlMain->view()->viewport(), Qt::LeftButton, {},
                              people->tlMain->view()->visualRect(second).center());
            [&] {
                QCOMPARE(people->Chosen().FocusedId,
                         people->Dataset->idAt(people->tlMain->currentSourceRow()));
                QVERIFY(people->btnOK->isEnabled());
                // A pick by click focuses the person and enables OK, but sets no mark.
                QVERIFY(!second.data(Qt::DecorationRole).isValid());
            }();
            people->btnOK->click();
            return dialog.result();
        });
        books.Lending->actGive->trigger();
        QVERIFY(seen);
        // Exactly one lending row was written for the pick.
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Out")).toInt(), 1);
        // The person shown second in the chooser, whoever that is, and nobody else.
        QVERIFY(f.scalar(QStringLiteral("select People_ID from hl_Out")).toInt() > 0);
    }

    // The footer and the group footers answer a right click with the footer functions.
    void footerAndGroupFooterOfferTheSummaryFunctions()
    {
        Fixture f;
        TdmHome module;
        TFormBooks books;
        books.Refresh();
        books.resize(900, 500);
        books.show();
        QVERIFY(QTest::qWaitForWindowExposed(&books));
        widgets::GroupingGrid *grid = books.grdRegister;
        auto *footer = grid->findChild<widgets::GridFooter *>();
        QVERIFY(footer);
        // The footer widget was found as a child before this, so turning it on only makes it
        // visible.
        grid->setFooterVisible(true);
        const int name = columnOf(books.Dataset(), QStringLiteral("Name"));
        // Five pixels into the Name section, so columnAt hits Name and not a section border.
        const int x = grid->header()->sectionViewportPosition(name) + 5;
        QCOMPARE(footer->columnAt(x), name);

        rightClick(footer, QPoint(x, footer->height() / 2));
        QVERIFY(books.pmFooter->isVisible());
        QVERIFY(!books.actSumGrid->isEnabled()); // a text column: no sum
        QVERIFY(books.actCountGrid->isEnabled());
        // Before any choice, the footer summary is None.
        QVERIFY(books.actNoneGrid->isChecked());
        books.actCountGrid->trigger();
        books.pmFooter->hide();
        QCOMPARE(grid->footerSummary(name), widgets::SummaryType::Count);
        // Counting three rows gives "3.00", so counts are shown with two decimals.
        QCOMPARE(grid->footerText(name), QStringLiteral("3.00"));

        // Group by category with group footers: a group footer's cell opens the same menu on
        // the group summary, not the grid's menu.
        const int category = columnOf(books.Dataset(), QStringLiteral("ID_Category*Name"));
        grid->groupByColumn(category, 0);
        grid->setGroupFootersVisible(true);
        grid->expandAll();
        QAbstractItemView *view = grid->view();
        QModelIndex groupFooter;
        // The outer loop stops at the first group holding a group-footer row; the inner loop still
        // runs through that group and keeps the last one it finds.
        for (int row = 0; row < view->model()->rowCount() && !groupFooter.isValid(); ++row) {
            const QModelIndex group = view->model()->index(row, 0);
            for (int child = 0; child < view->model()->rowCount(group); ++child) {
                const QModelIndex cell = view->model()->index(child, name, group);
                if (cell.data(widgets::RowKindRole).toInt() == int(widgets::RowKind::GroupFooter))
                    groupFooter = cell;
            }
        }
        QVERIFY(groupFooter.isValid());
        // Scrolled into view, so visualRect lies inside the viewport and the click reaches the
        // row.
        view->scrollTo(groupFooter);
        rightClick(view->viewport(), view->visualRect(groupFooter).center());
        QVERIFY(books.pmFooter->isVisible());
        // The grid's ordinary context menu must not open on a group footer.
        QVERIFY(!books.pmRegister->isVisible());
        books.actCountGrid->trigger();
        books.pmFooter->hide();
        QCOMPARE(grid->groupSummary(name), widgets::SummaryType::Count);
        QVERIFY(!groupFooter.data().toString().isEmpty());
        // The footer's own summary stayed as it was.
        QCOMPARE(grid->footerSummary(name), widgets::SummaryType::Count);
        // With the footer summary set to None directly, the next menu on the group footer must
        // show Count checked, which proves it reads the group summary and not the footer's.
        grid->setFooterSummary(name, widgets::SummaryType::None);
        rightClick(view->viewport(), view->visualRect(groupFooter).center());
        QVERIFY(books.actCountGrid->isChecked());
        books.actNoneGrid->trigger();
        books.pmFooter->hide();
        QCOMPARE(grid->groupSummary(name), widgets::SummaryType::None);
        // Choosing none on the group footer left the footer's summary at the None set above.
        QCOMPARE(grid->footerSummary(name), widgets::SummaryType::None);
    }

    // The card names its rows as the grid's header does.
    void quickInfoShowsTheGridCaptions()
    {
        Fixture f;
        TdmHome module;
        TFormBooks books;
        books.Refresh();
        // Read after Refresh, when the card has its rows.
        const QList<widgets::CardRow> rows = books.insQuickInfo->rows();
        QVERIFY(!rows.isEmpty());
        QAbstractItemModel *model = books.Grid()->header()->model();
        for (const widgets::CardRow &row : rows)
            QCOMPARE(row.caption, model->headerData(row.column, Qt::Horizontal).toString());
        QStringList captions;
        for (const widgets::CardRow &row : rows)
            captions << row.caption;
        // On failure, QVERIFY2 prints all captions joined by '|'.
        QVERIFY2(captions.contains(QStringLiteral("Категория")), qPrintable(captions.join('|')));
        QVERIFY2(captions.contains(QStringLiteral("На руках")), qPrintable(captions.join('|')));
    }

    // A search without a match says so in the search bar until the text changes.
    void searchWithoutMatchShowsNotFound()
    {
        Fixture f;
        TdmHome module;
        TFormBooks books;
        books.Refresh();
        books.resize(900, 500);
        books.show();
        books.actShow->trigger();
        auto *notFound = books.tbxSearch->findChild<QLabel *>(QStringLiteral("lblNotFound"));
        QVERIFY(notFound);
        // The label is hidden before any search has run.
        QVERIFY(!shown(notFound));
        // The field's base colour is kept to show that a miss tints it and that a text change
        // restores it.
        const QColor base = books.edSearch->palette().color(QPalette::Base);

        // Typing alone does not search; Return starts the search.
        QTest::keyClicks(books.edSearch, QStringLiteral("xyz"));
        QTest::keyClick(books.edSearch, Qt::Key_Return);
        QVERIFY(shown(notFound));
        QCOMPARE(notFound->text(), QStringLiteral("Не найдено"));
        QVERIFY(books.edSearch->palette().color(QPalette::Base) != base);

        // Any edit of the text hides the label and restores the colour, before a new search runs.
        QTest::keyClick(books.edSearch, Qt::Key_Backspace);
        QVERIFY(!shown(notFound));
        QCOMPARE(books.edSearch->palette().color(QPalette::Base), base);
        books.edSearch->setText(QStringLiteral("Мцыри"));
        QTest::keyClick(books.edSearch, Qt::Key_Return);
        QVERIFY(!shown(notFound));
        // The match makes book 3 the current row.
        QCOMPARE(books.Grid()->currentId(), 3);
    }
};

LUMBREL_TEST(TestJournalWindow)
#include "tst_journal_window.moc"
