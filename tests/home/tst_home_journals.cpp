/*
 * Checks the home journals, the browsing windows for books, audio, video, other items and lending,
 * as registered into the shell and shown on screen. Tests that call RegisterHomeJournals
 * unregister the five journal actions and actPeople before returning, so the registrations do not
 * outlive the test. The main window tests also delete the saved layout key first, so the window is
 * built without a stored layout. The anonymous helpers map grid rows to dataset ids through
 * GroupingModel::sourceRow, find columns by header caption and grab a cell's pixels for rendering
 * checks. Further tests cover lending actions, dark theme colours, row height, sorting, memo
 * truncation and each journal's window setup.
 */
#include "HomeFixture.h"
#include "TestRunner.h"
#include "home/ItemLendingActions.h"
#include "home/JournalDesigns.h"
#include "home/JournalStyles.h"
#include "home/RegisterHomeJournals.h"
#include "home/f_Books.h"
#include "home/f_Location.h"
#include "home/f_People.h"
#include "home/f_audio.h"
#include "home/f_other.h"
#include "home/f_video.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/DialogRunner.h"
#include "platform/ui/ThemeSwitcher.h"
#include "shell/f_JournalForms.h"
#include "shell/f_PageControl.h"
#include "shell/f_dm_home.h"
#include "shell/f_main.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingGrid.h"
#include "widgets/GroupingModel.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>
#include <memory>

using hometest::Fixture;

namespace {
// Searches the horizontal header captions from left to right and returns the first column whose
// caption matches, or -1 if none does; callers check for -1.
int columnOf(widgets::DatasetModel *model, const QString &caption)
{
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal).toString() == caption)
            return column;
    return -1;
}
// The ids of the data rows in the order the grid shows them.
QList<qint64> displayedIds(THomeJournal &journal)
{
    QList<qint64> ids;
    // The view's model is expected to be a GroupingModel; any other model yields an empty list.
    auto *model = qobject_cast<widgets::GroupingModel *>(journal.Grid()->view()->model());
    if (!model)
        return ids;
    for (int row = 0; row < model->rowCount(); ++row) {
        const int source = model->sourceRow(model->index(row, 0));
        // A negative sourceRow marks a view row with no data row behind it, so it is skipped and
        // only data rows are listed.
        if (source >= 0)
            ids << journal.Dataset()->idAt(source);
    }
    return ids;
}

// The view index of a data row, found by its id, in the column of that caption.
QModelIndex cellOf(THomeJournal &journal, qint64 id, const QString &caption)
{
    auto *model = qobject_cast<widgets::GroupingModel *>(journal.Grid()->view()->model());
    const int column = columnOf(journal.Dataset(), caption);
    // Both the grouping model and the caption's column must be found; otherwise an invalid index
    // is returned.
    if (!model || column < 0)
        return {};
    for (int row = 0; row < model->rowCount(); ++row) {
        const int source = model->sourceRow(model->index(row, 0));
        // The row is matched by id, not position, so the cell is still found after sorting or
        // grouping.
        if (source >= 0 && journal.Dataset()->idAt(source) == id)
            return model->index(row, column);
    }
    return {};
}

// What the grid shows in that cell, its border left out.
QImage cellImage(THomeJournal &journal, const QModelIndex &index)
{
    QAbstractItemView *view = journal.Grid()->view();
    // repaint paints at once, so the grab sees the current data and theme rather than an update
    // still pending.
    view->viewport()->repaint();
    // adjusted(2, 2, -2, -2) shrinks the rect by two pixels per side, so a 100 by 24 cell yields a
    // 96 by 20 image.
    return view->viewport()->grab(view->visualRect(index).adjusted(2, 2, -2, -2)).toImage();
}

} // namespace

class TestHomeJournals : public QObject {
    Q_OBJECT
private slots:
    // After RegisterHomeJournals, the shell factory for actBooks builds a TFormBooks whose
    // formClass property names it, and the factory for actLocation builds a TFormLocation.
    void registeredInPlaceOfTheGenericBrowsers()
    {
        Fixture f;
        TdmHome module;
        RegisterHomeJournals();
        std::unique_ptr<QWidget> books(JournalForms::factory(QStringLiteral("actBooks"))());
        QVERIFY(qobject_cast<TFormBooks *>(books.get()));
        QCOMPARE(books->property("formClass").toString(), QStringLiteral("TFormBooks"));
        std::unique_ptr<QWidget> location(JournalForms::factory(QStringLiteral("actLocation"))());
        QVERIFY(qobject_cast<TFormLocation *>(location.get()));
        // Registration is undone: the five journal actions from JournalForms and actPeople from
        // DictionaryForms, the same pair of steps every registering test ends with.
        for (const char *action : {"actBooks", "actAudio", "actVideo", "actOther", "actLocation"})
            JournalForms::unregisterFactory(QString::fromLatin1(action));
        DictionaryForms::unregisterFactory(QStringLiteral("actPeople"));
    }

    // With no stored layout the main window opens four pages in order, books, audio, video and
    // other; the lending journal is not among them.
    void mainWindowOpensTheFourItemJournals()
    {
        Fixture f;
        TdmHome module;
        // Deleting the layout key keeps a layout saved earlier from changing the pages the window
        // opens.
        RegistryStore().deleteKey(TFormMainTemplate::layoutKey());
        RegisterHomeJournals();
        {
            // The window lives in an inner scope, so it is destroyed before the factories are
            // unregistered.
            TFormMain window;
            QCOMPARE(window.pcMain->count(), 4);
            QVERIFY(
                qobject_cast<TFormBooks *>(TFormMainTemplate::pageForm(window.pcMain->widget(0))));
            QVERIFY(
                qobject_cast<TFormAudio *>(TFormMainTemplate::pageForm(window.pcMain->widget(1))));
            QVERIFY(
                qobject_cast<TFormVideo *>(TFormMainTemplate::pageForm(window.pcMain->widget(2))));
            QVERIFY(
                qobject_cast<TFormOther *>(TFormMainTemplate::pageForm(window.pcMain->widget(3))));
        }
        for (const char *action : {"actBooks", "actAudio", "actVideo", "actOther", "actLocation"})
            JournalForms::unregisterFactory(QString::fromLatin1(action));
        DictionaryForms::unregisterFactory(QStringLiteral("actPeople"));
    }

    // The books journal picks many rows, but only a modal chooser carries OK and Cancel.
    void okStripOnlyWhenTheJournalIsAWindow()
    {
        Fixture f;
        TdmHome module;
        RegistryStore().deleteKey(TFormMainTemplate::layoutKey());
        RegisterHomeJournals();
        {
            TFormMain window;
            window.show();
            auto *books =
                qobject_cast<TFormBooks *>(TFormMainTemplate::pageForm(window.pcMain->widget(0)));
            QVERIFY(books);
            QCOMPARE(books->Mode(), 2);
            // Embedded as a page, the journal keeps its OK strip panBottom hidden.
            QVERIFY(!books->panBottom->isVisibleTo(books));
            QWidget *page = window.pcMain->widget(0);
            // Reparenting it as a top-level window shows the strip, and putting it back into the
            // page's layout hides it again, so the strip follows the widget's current window
            // state.
            books->setParent(nullptr, Qt::Window);
            QVERIFY(books->panBottom->isVisibleTo(books));
            books->setParent(page, Qt::Widget);
            page->layout()->addWidget(books);
            QVERIFY(!books->panBottom->isVisibleTo(books));
        }
        // A free-standing TFormBooks is a window from the start and carries the strip.
        TFormBooks chooser;
        QVERIFY(chooser.panBottom->isVisibleTo(&chooser));
        for (const char *action : {"actBooks", "actAudio", "actVideo", "actOther", "actLocation"})
            JournalForms::unregisterFactory(QString::fromLatin1(action));
        DictionaryForms::unregisterFactory(QStringLiteral("actPeople"));
    }

    // "Показать удалённые" is found in the main window's actions menu with its keys shown,
    // and running it from there brings the deleted rows in.
    void showDeletedFromTheActionsMenu()
    {
        Fixture f;
        TdmHome module;
        RegistryStore().deleteKey(TFormMainTemplate::layoutKey());
        RegisterHomeJournals();
        // Del = 1 marks book 2 deleted, so it stays out of the grid until deleted rows are shown.
        f.connection.execute(QStringLiteral("update hl_Books set Del = 1 where id = 2"));
        {
            TFormMain window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto *books =
                qobject_cast<TFormBooks *>(TFormMainTemplate::pageForm(window.pcMain->widget(0)));
            QVERIFY(books);
            books->Refresh();
            QVERIFY(!displayedIds(*books).contains(2));
            QAction *shown = nullptr;
            // The action is looked up by text among the main window's actions toolbar; if several
            // matched, the last would be kept.
            for (QAction *entry : window.tbiActions->actions())
                if (entry->text() == QStringLiteral("Показать удалённые"))
                    shown = entry;
            QVERIFY(shown);
            QCOMPARE(shown->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
            QVERIFY(shown->isShortcutVisibleInContextMenu());
            // The same QAction object sits in the journal's context menu pmRegister, so the menu
            // and the main window share its checked state.
            QVERIFY(books->pmRegister->actions().contains(shown));
            // Triggering checks the action and reloads the journal with deleted book 2 included.
            shown->trigger();
            QVERIFY(shown->isChecked());
            QVERIFY(displayedIds(*books).contains(2));
        }
        for (const char *action : {"actBooks", "actAudio", "actVideo", "actOther", "actLocation"})
            JournalForms::unregisterFactory(QString::fromLatin1(action));
        DictionaryForms::unregisterFactory(QStringLiteral("actPeople"));
    }

    // A lent row keeps its sky blue in the dark theme, and its text turns dark on it.
    void lentRowsReadableInTheDarkTheme()
    {
        Fixture f;
        TdmHome module;
        // Lends book 1 to person 2 two days ago, so its row is drawn in the lent colour.
        f.lend(home::KindBooks, 1, 2, -2);
        tbxSwitcher().applyTheme(QStringLiteral("Nocturne"));
        TFormBooks books;
        books.resize(900, 500);
        books.show();
        QVERIFY(QTest::qWaitForWindowExposed(&books));
        books.Refresh();
        // The current row moves to book 3, away from book 1, whose cell is examined next.
        QVERIFY(books.Grid()->locateId(3));
        const QModelIndex lent = cellOf(books, 1, QStringLiteral("Название"));
        QVERIFY(lent.isValid());
        // The text only: the first column starts with the tick picture.
        const QImage cell = cellImage(books, lent);
        // The first 20 pixels are cut off to drop the tick picture; for a 300-pixel-wide cell the
        // copy covers x from 20 to 299.
        const QImage image = cell.copy(20, 0, cell.width() - 20, cell.height());
        // The default theme is restored right after the grab, before any check, so a failing check
        // cannot leave the dark theme for later tests.
        tbxSwitcher().applyTheme(ThemeSwitcher::defaultThemeName());
        int darkest = 255;
        bool sky = false;
        // Every pixel is scanned: the sky colour must appear as background, and the darkest
        // lightness must fall below 80 of 255, which only dark text can give.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel(image.pixel(x, y));
                darkest = qMin(darkest, pixel.lightness());
                sky = sky || pixel == home::LentColour();
            }
        QVERIFY(sky);
        QVERIFY2(darkest < 80, qPrintable(QString::number(darkest)));
    }

    // Every journal's rows are one height, a line of the font with room below it, whether
    // the journal wraps its text or not.
    void oneRowHeightInEveryJournal()
    {
        Fixture f;
        TdmHome module;
        // Audio, video and other each need a row to measure; lending the audio item gives the
        // lending journal a row too.
        f.connection.execute(
            QStringLiteral("insert into hl_Audio (id, Solution) values (1, 'Времена года'); "
                           "insert into hl_Video (id, Solution) values (1, 'Солярис'); "
                           "insert into hl_Other (id, Name) values (1, 'Зонт')"));
        f.lend(home::KindAudio, 1, 2, -2);
        TFormBooks books;
        TFormAudio audio;
        TFormVideo video;
        TFormOther other;
        TFormLocation location;
        int height = -1;
        for (THomeJournal *journal :
             std::initializer_list<THomeJournal *>{&books, &audio, &video, &other, &location}) {
            journal->resize(900, 400);
            journal->show();
            QVERIFY(QTest::qWaitForWindowExposed(journal));
            journal->Refresh();
            QAbstractItemView *view = journal->Grid()->view();
            QVERIFY(view->model()->rowCount() > 0);
            // Height of the first row's first cell, which every journal must share.
            const int shown = view->visualRect(view->model()->index(0, 0)).height();
            // At least one line spacing plus 4 pixels: with a 16-pixel line spacing, each row must
            // be 20 pixels or taller.
            QVERIFY2(shown >= view->fontMetrics().lineSpacing() + 4,
                     qPrintable(journal->objectName()));
            // The first journal sets the height that every later one must equal.
            if (height < 0)
                height = shown;
            QCOMPARE(shown, height);
        }
    }

    // Two editions of a title stay told apart in a narrow column, and the whole title is the
    // cell's tooltip.
    void longTitlesCutInTheMiddle()
    {
        Fixture f;
        TdmHome module;
        const QString first = QStringLiteral("Собака Баскервилей (издание 1)");
        const QString second = QStringLiteral("Собака Баскервилей (издание 2)");
        f.connection.execute(
            QStringLiteral("update hl_Books set Name = '%1' where id = 1").arg(first));
        TFormBooks books;
        books.resize(900, 500);
        books.show();
        QVERIFY(QTest::qWaitForWindowExposed(&books));
        // Auto width is turned off so that the column can be narrowed by hand below.
        books.Grid()->setAutoWidth(false);
        QVERIFY(books.Grid()->autoHeight()); // the journal wraps its text
        QVERIFY(books.Grid()->locateId(3));
        QModelIndex cell = cellOf(books, 1, QStringLiteral("Название"));
        QVERIFY(cell.isValid());
        // The column is set to two thirds of the first title's width, for example 180 pixels for a
        // 270-pixel title, so the title cannot fit whole.
        books.Grid()->header()->resizeSection(cell.column(),
                                              books.fontMetrics().horizontalAdvance(first) * 2 / 3);
        // The cut picture of the first edition is kept to compare with the second.
        const QImage before = cellImage(books, cell);

        QAbstractItemView *view = books.Grid()->view();
        const QPoint inside = view->visualRect(cell).center();
        // A ToolTip help event sent at the cell centre makes the view show its tooltip, which must
        // be the whole first title.
        QHelpEvent help(QEvent::ToolTip, inside, view->viewport()->mapToGlobal(inside));
        QApplication::sendEvent(view->viewport(), &help);
        QCOMPARE(QToolTip::text(), first);
        QToolTip::hideText();

        f.connection.execute(
            QStringLiteral("update hl_Books set Name = '%1' where id = 1").arg(second));
        books.Refresh();
        QVERIFY(books.Grid()->locateId(3));
        cell = cellOf(books, 1, QStringLiteral("Название"));
        // The titles differ only at their end, so a changed picture shows that the cut kept the
        // end visible and took text from the middle.
        QVERIFY(before != cellImage(books, cell));
    }

    // Gives book 3 and takes it back through the lending actions, with the borrower prompt and
    // today's date replaced by lambdas, and checks the hl_Out row, the holder column, the lent
    // colour and which action is enabled at each step.
    void giveAndTakeBackFromTheBooksJournal()
    {
        Fixture f;
        TdmHome module;
        TFormBooks books;
        int asked = 0;
        // ChooseBorrower is replaced by a stub that counts its calls and picks person 1, so no
        // window opens.
        books.Lending->ChooseBorrower = [&asked]() -> std::optional<qint64> {
            ++asked;
            return 1;
        };
        const QDate today(2024, 3, 15);
        // Today is pinned to a fixed date so that DateOut and DateFact can be compared exactly.
        books.Lending->Today = [today] { return today; };
        books.Refresh();
        // Give and take back must be the first two toolbar actions.
        QCOMPARE(books.tbxTool->actions().value(0), books.Lending->actGive);
        QCOMPARE(books.tbxTool->actions().value(1), books.Lending->actBack);
        QVERIFY(books.Grid()->locateId(3));
        // UpdateActions recomputes enablement for the current row: a book that is not lent can be
        // given but not taken back.
        books.UpdateActions();
        QVERIFY(books.Lending->actGive->isEnabled());
        QVERIFY(!books.Lending->actBack->isEnabled());

        // Giving asks once for the borrower, writes one hl_Out row for item 3 dated at midnight of
        // the pinned day, and refreshes the holder field to Иванов, the name of person 1.
        books.Lending->actGive->trigger();
        QCOMPARE(asked, 1);
        QVERIFY(f.messages.texts().isEmpty());
        QCOMPARE(f.scalar(QStringLiteral("select Object_ID from hl_Out")).toInt(), 3);
        QCOMPARE(f.scalar(QStringLiteral("select DateOut from hl_Out")).toDateTime(),
                 today.startOfDay());
        QCOMPARE(books.Query()->value(home::HolderField()).toString(), QStringLiteral("Иванов"));
        widgets::DatasetModel *model = books.Dataset();
        const int holder = columnOf(model, QStringLiteral("На руках"));
        QVERIFY(holder >= 0);
        QVERIFY(books.Grid()->locateId(3));
        const int row = books.Grid()->currentRow();
        QCOMPARE(model->data(model->index(row, holder)).toString(), QStringLiteral("Иванов"));
        // The lent colour comes from the background role of the row's first column.
        QCOMPARE(model->data(model->index(row, 0), Qt::BackgroundRole).value<QColor>(),
                 home::LentColour());
        QVERIFY(!books.Lending->actGive->isEnabled());
        QVERIFY(books.Lending->actBack->isEnabled());

        // Calling the slot directly goes past the disabled action, so the guard against giving
        // twice answers with its own message.
        books.Lending->actGiveExecute();
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("Данный предмет уже выдан!")});

        // Taking back fills DateFact with the pinned day and clears the holder, and adds no
        // message, so the count stays at one.
        books.Lending->actBack->trigger();
        QCOMPARE(f.scalar(QStringLiteral("select DateFact from hl_Out")).toDateTime(),
                 today.startOfDay());
        QCOMPARE(books.Query()->value(home::HolderField()).toString(), QString());
        QCOMPARE(f.messages.texts().size(), 1);
        QVERIFY(books.Grid()->locateId(3));
        const int back = books.Grid()->currentRow();
        QCOMPARE(model->data(model->index(back, holder)).toString(), QString());
        // An invalid background means the row falls back to the grid's default colour.
        QVERIFY(!model->data(model->index(back, 0), Qt::BackgroundRole).isValid());
        QVERIFY(books.Lending->actGive->isEnabled());
        QVERIFY(!books.Lending->actBack->isEnabled());
    }

    // Without a stubbed ChooseBorrower, the give action opens the people window through the dialog
    // runner: a rejected window lends nothing, and an accepted one lends book 2 to the person
    // picked there.
    void borrowerIsChosenInThePeopleWindow()
    {
        Fixture f;
        TdmHome module;
        TFormBooks books;
        books.Refresh();
        QVERIFY(books.Grid()->locateId(2));
        bool asked = false;
        // The handler sees every dialog that is run; only a TFormPeople is recorded, and it is
        // rejected so that no loan is written.
        setDialogHandler([&asked](QDialog &dialog) {
            auto *people = qobject_cast<TFormPeople *>(&dialog);
            if (!people)
                return int(QDialog::Rejected);
            asked = true;
            return int(QDialog::Rejected);
        });
        books.Lending->actGive->trigger();
        QVERIFY(asked);
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Out")).toInt(), 0);

        setDialogHandler([](QDialog &dialog) {
            auto *people = qobject_cast<TFormPeople *>(&dialog);
            if (!people || !people->LocateId(2))
                return int(QDialog::Rejected);
            // Setting FocusedId on Chosen() is how the accepted window hands person 2 back to the
            // give action.
            people->Chosen().FocusedId = 2;
            return int(QDialog::Accepted);
        });
        books.Lending->actGive->trigger();
        // The handler is cleared before the check, so a failing comparison cannot leave it
        // installed.
        setDialogHandler({});
        QCOMPARE(
            f.scalar(QStringLiteral("select People_ID from hl_Out where Object_ID = 2")).toInt(),
            2);
    }

    // Checks the designed two-column sort of the books and lending journals, that sorting by
    // another column drops the second column, and that a filter refresh keeps the sort the user
    // chose.
    void journalsSortByTwoColumns()
    {
        Fixture f;
        TdmHome module;
        // Two books of one category: the name decides between them, not the order of entry.
        {
            TFormBooks books;
            books.Refresh();
            QCOMPARE(displayedIds(books), (QList<qint64>{3, 1, 2}));
            // The sort indicator sits on the ID_Category*Name column, and a second refresh must
            // keep the same order 3, 1, 2.
            QCOMPARE(books.Grid()->header()->sortIndicatorSection(),
                     books.Dataset()->columnOfField(QStringLiteral("ID_Category*Name")));
            books.Refresh();
            QCOMPARE(displayedIds(books), (QList<qint64>{3, 1, 2}));
        }
        // The lending journal: by kind, then by item.
        f.lend(home::KindBooks, 1, 1, -3); // Онегин
        f.lend(home::KindBooks, 2, 1, -3); // Дубровский
        f.lend(home::KindBooks, 3, 2, -3); // Мцыри
        TFormLocation location;
        location.Refresh();
        // All three loans are books, so the item column decides the order, giving loan ids 2, 3,
        // 1.
        QCOMPARE(displayedIds(location), (QList<qint64>{2, 3, 1}));
        // Sorting by another column drops the designed second column.
        auto *model = qobject_cast<widgets::GroupingModel *>(location.Grid()->view()->model());
        QVERIFY(model);
        // The designed sort carries one then-by column, which a user sort on another column then
        // clears.
        QCOMPARE(model->thenByColumns().size(), 1);
        location.Grid()->sortByColumn(
            location.Dataset()->columnOfField(QStringLiteral("People_ID*FIO")), Qt::AscendingOrder);
        QVERIFY(model->thenByColumns().isEmpty());
        // A refresh, as applying a filter does, keeps the sort the user chose.
        const int people = location.Dataset()->columnOfField(QStringLiteral("People_ID*FIO"));
        // A descending people sort is set through the header indicator; after a filter refresh and
        // a journal refresh, the indicator, the model's sort column and the row order must all
        // stay as they were.
        location.Grid()->header()->setSortIndicator(people, Qt::DescendingOrder);
        const QList<qint64> userOrder = displayedIds(location);
        location.Filter->RefreshFilter();
        location.Refresh();
        QCOMPARE(location.Grid()->header()->sortIndicatorSection(), people);
        QCOMPARE(location.Grid()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(model->sortColumn(), people);
        QCOMPARE(displayedIds(location), userOrder);
    }

    // The memo "Дополнительная информация" shows its first 1024 characters in the grid; the
    // value itself, and a shorter memo, stay whole.
    void memoColumnShowsAtMost1024Characters()
    {
        Fixture f;
        TdmHome module;
        // 1000 copies of one character followed by 500 "x" make 1500 characters, so the grid's cut
        // at 1024 keeps all 1000 and the first 24 "x".
        const QString memo = QString(1000, QChar(0x0416)) + QString(500, QLatin1Char('x'));
        f.connection.execute(QStringLiteral("update hl_Books set Dop = '%1' where id = 1; "
                                            "update hl_Books set Dop = 'кратко' where id = 2")
                                 .arg(memo));
        TFormBooks books;
        books.resize(900, 500);
        books.show();
        QVERIFY(QTest::qWaitForWindowExposed(&books));
        const int dop = columnOf(books.Dataset(), QStringLiteral("Дополнительная информация"));
        QVERIFY(dop >= 0);
        QAbstractItemModel *shown = books.Grid()->view()->model();
        // Finds the view index of the memo cell for a book id by mapping each view row back to its
        // data row.
        auto cell = [&](qint64 id) {
            for (int row = 0; row < shown->rowCount(); ++row) {
                const QModelIndex index = shown->index(row, dop);
                if (books.Dataset()->idAt(
                        qobject_cast<widgets::GroupingModel *>(shown)->sourceRow(index)) == id)
                    return index;
            }
            return QModelIndex();
        };
        QCOMPARE(shown->data(cell(1)).toString(), memo.left(1024));
        // EditRole still returns the full 1500 characters; only the display role is cut.
        QCOMPARE(shown->data(cell(1), Qt::EditRole).toString(), memo);
        QCOMPARE(shown->data(cell(2)).toString(), QStringLiteral("кратко"));
        // Other columns are not cut.
        QCOMPARE(books.Dataset()->maxLength(columnOf(books.Dataset(), QStringLiteral("Название"))),
                 0);
    }

    // Each row gives the journal class, its edit dialog class, the browser actions it hides and
    // the panels that show once the window does: item journals hide three actions and books also
    // actHistory, while the lending journal hides only actGraphByGrid and shows quick info, search
    // and the group panel.
    void windowSwitchesWhenShown_data()
    {
        QTest::addColumn<QString>("formClass");
        QTest::addColumn<QString>("editForm");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("panels"); // shown once the window is
        const QStringList item{QStringLiteral("actBestFit"), QStringLiteral("actFitInTree"),
                               QStringLiteral("actGraphByGrid")};
        QTest::newRow("books") << "TFormBooks"
                               << "TFormBooksEdit" << (item + QStringList{"actHistory"})
                               << QStringList{"panImages"};
        QTest::newRow("audio") << "TFormAudio"
                               << "TFormAudioEdit" << item << QStringList();
        QTest::newRow("video") << "TFormVideo"
                               << "TFormVideoEdit" << item << QStringList();
        QTest::newRow("other") << "TFormOther"
                               << "TFormOtherEdit" << item << QStringList();
        QTest::newRow("lending") << "TFormLocation"
                                 << "TFormOutEdit" << QStringList{"actGraphByGrid"}
                                 << QStringList{"panQuickInfo", "tbxSearch", "group panel"};
    }
    // Builds each journal through its registered factory, unregisters at once, shows it, then
    // checks its edit dialog, action visibility, panels, grid fitting, picking mode and lending
    // toolbar.
    void windowSwitchesWhenShown()
    {
        QFETCH(QString, formClass);
        QFETCH(QString, editForm);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, panels);
        Fixture f;
        TdmHome module;
        RegisterHomeJournals();
        // The action name comes from the class name: "TFormBooks" loses the five letters of
        // "TForm" and becomes "actBooks".
        const QString action = formClass == QLatin1String("TFormLocation")
                                   ? QStringLiteral("actLocation")
                                   : QStringLiteral("act") + formClass.mid(int(qstrlen("TForm")));
        std::unique_ptr<QWidget> widget(JournalForms::factory(action)());
        // The factories are unregistered as soon as the one widget is built, so an early return
        // from a failed check below leaves nothing registered.
        for (const char *name : {"actBooks", "actAudio", "actVideo", "actOther", "actLocation"})
            JournalForms::unregisterFactory(QString::fromLatin1(name));
        DictionaryForms::unregisterFactory(QStringLiteral("actPeople"));
        auto *journal = qobject_cast<THomeJournal *>(widget.get());
        QVERIFY(journal);
        QCOMPARE(journal->property("formClass").toString(), formClass);
        journal->show();
        QVERIFY(QTest::qWaitForWindowExposed(journal));

        std::unique_ptr<QDialog> form(journal->EditFormClass());
        QVERIFY(form);
        QCOMPARE(QLatin1String(form->metaObject()->className()), editForm);
        // All four named actions must exist on every journal, and each is visible unless the row
        // lists it as hidden.
        for (const char *name : {"actBestFit", "actFitInTree", "actGraphByGrid", "actHistory"}) {
            auto *browserAction = journal->findChild<QAction *>(QLatin1String(name));
            QVERIFY(browserAction);
            QCOMPARE(browserAction->isVisible(), !hidden.contains(QLatin1String(name)));
        }
        QCOMPARE(journal->panImages->isVisible(), panels.contains("panImages"));
        QCOMPARE(journal->panQuickInfo->isVisible(), panels.contains("panQuickInfo"));
        QCOMPARE(journal->tbxSearch->isVisible(), panels.contains("tbxSearch"));
        // The group panel is checked only when listed; journals without it are not checked for its
        // absence.
        if (panels.contains("group panel")) {
            QVERIFY(journal->grdRegister->groupPanelVisible());
            QVERIFY(journal->actGroup->isChecked());
        }
        // Item journals fit their columns and grow their rows.
        QCOMPARE(journal->Grid()->autoWidth(), journal->Design().Kind != 0);
        QCOMPARE(journal->Grid()->autoHeight(), journal->Design().Kind != 0);
        // Books pick many rows and delete all marked ones at once.
        const bool books = formClass == QLatin1String("TFormBooks");
        QCOMPARE(journal->Mode(), books ? 2 : 0);
        QCOMPARE(journal->MultiDeleteEnabled, books);
        // Item journals: give and take back first on the toolbar, with their texts.
        if (auto *items = qobject_cast<THomeItemJournal *>(journal)) {
            // Each lending action must have a tool button that shows its text beside the icon, and
            // must sit among the first two entries of the context menu pmRegister.
            for (QAction *lending : {items->Lending->actGive, items->Lending->actBack}) {
                auto *button =
                    qobject_cast<QToolButton *>(items->tbxTool->widgetForAction(lending));
                QVERIFY(button);
                QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
                QVERIFY(items->pmRegister->actions().indexOf(lending) < 2);
            }
        }
    }

    // With an empty audio journal there is no current item, so neither give nor take back is
    // enabled.
    void emptyJournalHasNothingToGive()
    {
        Fixture f;
        TdmHome module;
        TFormAudio audio;
        audio.Refresh();
        audio.UpdateActions();
        QVERIFY(!audio.Lending->actGive->isEnabled());
        QVERIFY(!audio.Lending->actBack->isEnabled());
    }
};
// The class is declared in a .cpp file, so the tst_home_journals.moc include that follows supplies
// its Q_OBJECT meta code.
LUMBREL_TEST(TestHomeJournals)
#include "tst_home_journals.moc"
