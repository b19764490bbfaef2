// The quick-info card of the register browser: its rows follow the grid's columns, and
// dragging a card row or a grid header reorders both.
#include "BrowseFixture.h"
#include "TestRunner.h"
#include "browse/f_Designer.h"
#include "browse/f_QuickInfo.h"
#include "browse/f_TreeRegisterBrowser.h"
#include "widgets/ColumnMime.h"
#include "widgets/GroupPanel.h"
#include "widgets/RecordCard.h"

#include <QAction>
#include <QDockWidget>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

using namespace browsetest;
using widgets::CardRowKind;
using widgets::RecordCard;

namespace {

// The grid's column header, whichever item view the grid uses.
QHeaderView *columnHeader(TFormRegisterBrowserBase &browser)
{
    return browser.Grid()->header();
}

// Reads the card's captions from top to bottom, so the result can be compared directly with
// gridCaptions.
QStringList cardCaptions(const RecordCard &card)
{
    QStringList list;
    for (int line = 0; line < card.lineCount(); ++line)
        list << card.captionAt(line);
    return list;
}

// The captions of the grid's columns in their order on screen, without the fixed ones.
QStringList gridCaptions(TFormRegisterBrowserBase &browser)
{
    // Walks the visual positions from left to right and maps each one to its logical column, so a
    // moved section appears at its new place. Hidden sections are still counted because
    // header->count() includes them; only fixed columns are skipped.
    const QHeaderView *header = columnHeader(browser);
    const QList<int> fixed = browser.Grid()->fixedColumns();
    QStringList list;
    for (int position = 0; position < header->count(); ++position)
        if (const int column = header->logicalIndex(position); !fixed.contains(column))
            list << browser.Dataset()->caption(column);
    return list;
}

// Searches the card for the line that shows the given logical grid column. It returns -1 when the
// column has no line, which the tests use to check that a column is absent.
int lineOf(const RecordCard &card, int column)
{
    for (int line = 0; line < card.lineCount(); ++line)
        if (card.columnAt(line) == column)
            return line;
    return -1;
}

// Sends a drag over a widget and then the drop; answers whether the drag was accepted.
// Takes the mime data.
bool dragAndDrop(QWidget *target, const QPoint &pos, QMimeData *data)
{
    // The unique_ptr owns the mime data for the whole sequence, so it outlives all three events
    // that borrow it and is freed on return.
    const std::unique_ptr<QMimeData> mime(data);
    QDragEnterEvent enter(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    // Acceptance is read from the move event. The drop is still sent after a refused move, so a
    // refused drag also goes through the drop path, and the tests check that this leaves the order
    // unchanged.
    const bool accepted = move.isAccepted();
    QDropEvent drop(QPointF(pos), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return accepted;
}

// Two more book columns: a flag and a number.
const char *moreColumnsSql = R"(
alter table hl_Books add column Rare BOOLEAN NOT NULL DEFAULT 0;
alter table hl_Books add column Pages INTEGER NULL;
update hl_Books set Pages = 100 * id, Rare = case when id = 2 then -1 else 0 end;
insert into _objects (id, Parent_ID, Name, LocalName, ObjectsTypes_id) values
    (2546, 2533, 'Rare', 'Редкая', 2), (2547, 2533, 'Pages', 'Страниц', 2);
insert into _columns (object_id, IsLink, Link_Table_ID, Required, Ord, CalcSQL) values
    (2546, 0, NULL, 0, 7, NULL), (2547, 0, NULL, 0, 8, NULL);
insert into _RegistersColumns (RegisterTable_ID, Column_ID, Visible, Ord, Status) values
    (1, 2546, -1, 7, NULL), (1, 2547, -1, 8, NULL);
)";

// Sets up a books browser with the two extra columns, a two-line Dop on record 1, the quick-info
// dock shown and record 1 current. card points at the browser's insQuickInfo, so it is owned by
// browser and is valid only while browser lives.
struct ShownBrowser {
    Fixture f;
    std::unique_ptr<TFormRegisterBrowser> browser;
    RecordCard *card = nullptr;

    ShownBrowser()
    {
        // The schema change runs before f.books(), so the register opens with Rare and Pages
        // already in it. Pages is 100 times the id (100 for id 1), and Rare is -1 only for id 2.
        f.connection.execute(QString::fromUtf8(moreColumnsSql));
        // The memo is passed as a bound parameter, so the embedded newline reaches the field
        // unchanged.
        db::Query dop(&f.connection);
        dop.setSql(QStringLiteral("update hl_Books set Dop = :dop where id = 1"));
        dop.setParam(QStringLiteral("dop"), QStringLiteral("первая строка\nвторая строка"));
        dop.execSql();
        browser = f.books();
        browser->show();
        browser->panQuickInfo->show();
        // Widens the dock horizontally so the card's lines have real geometry for the
        // lineRect-based drops below.
        browser->resizeDocks({browser->panQuickInfo}, {400}, Qt::Horizontal);
        // Waits until the window is exposed, so the sizes and positions read by the drag tests
        // come from a laid-out window.
        QVERIFY(QTest::qWaitForWindowExposed(browser.get()));
        // Makes record 1 current so the card shows its values, for example Pages 100 and Rare
        // false.
        browser->Grid()->locateId(1);
        card = browser->insQuickInfo;
    }
};

} // namespace

class TestQuickInfo : public QObject {
    Q_OBJECT
private slots:
    // Each row names a field and what record 1's card line must show. Text and memo fields both
    // become left-aligned Memo lines, the boolean becomes a Check line reading False, and the
    // number becomes a right-aligned Plain line.
    void rowKindsFollowTheFieldTypes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<CardRowKind>("kind");
        QTest::addColumn<Qt::Alignment>("alignment");
        QTest::addColumn<QString>("value");
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        QTest::newRow("text") << "Name" << CardRowKind::Memo << left
                              << QStringLiteral("Война и мир");
        QTest::newRow("memo") << "Dop" << CardRowKind::Memo << left
                              << QStringLiteral("первая строка\nвторая строка");
        QTest::newRow("boolean") << "Rare" << CardRowKind::Check << left << "False";
        QTest::newRow("number") << "Pages" << CardRowKind::Plain << right << "100";
    }

    void rowKindsFollowTheFieldTypes()
    {
        QFETCH(QString, field);
        QFETCH(CardRowKind, kind);
        QFETCH(Qt::Alignment, alignment);
        QFETCH(QString, value);
        ShownBrowser shown;
        // column() takes the field name converted to Latin-1, so the field names in the data rows
        // must stay ASCII.
        const int col = column(*shown.browser, field.toLatin1().constData());
        QVERIFY(col >= 0);
        const int line = lineOf(*shown.card, col);
        QVERIFY(line >= 0);
        QCOMPARE(shown.card->kindAt(line), kind);
        QCOMPARE(shown.card->captionAt(line), shown.browser->Dataset()->caption(col));
        QCOMPARE(shown.card->alignmentAt(line), alignment);
        QCOMPARE(shown.card->valueAt(line), value);
        // Only Check lines carry a check state; Rare is 0 on record 1, so the state is Unchecked.
        if (kind == CardRowKind::Check)
            QCOMPARE(shown.card->checkStateAt(line), Qt::Unchecked);
    }

    void checkRowShowsTrueForASetFlag()
    {
        ShownBrowser shown;
        // Record 2 is the only row whose Rare was set to -1; a nonzero flag reads True and shows
        // Checked.
        QVERIFY(shown.browser->Grid()->locateId(2));
        const int line = lineOf(*shown.card, column(*shown.browser, "Rare"));
        QVERIFY(line >= 0);
        QCOMPARE(shown.card->valueAt(line), QStringLiteral("True"));
        QCOMPARE(shown.card->checkStateAt(line), Qt::Checked);
    }

    // The card's tree widget uses the cream colour as its Base, paints the caption column with the
    // same cream background, and keeps the palette's Text colour for the caption text.
    void captionsAreDrawnOnTheCardsCream()
    {
        ShownBrowser shown;
        auto *lines = shown.card->findChild<QTreeWidget *>();
        QVERIFY(lines && lines->topLevelItemCount() > 0);
        const QColor cream(255, 251, 240);
        QCOMPARE(lines->palette().color(QPalette::Base), cream);
        QTreeWidgetItem *line = lines->topLevelItem(0);
        QCOMPARE(line->background(0).color(), cream);
        QCOMPARE(line->foreground(0).color(), lines->palette().color(QPalette::Text));
    }

    void theDesignersAlignmentReachesTheCard()
    {
        Fixture f;
        auto browser = f.books();
        const int autor = column(*browser, "Autor");
        // The handler finds the designer row by caption and sets its alignment cell to Центр
        // before pressing OK.
        setDialogHandler([&](QDialog &dialog) {
            auto &designer = static_cast<TFormDesigner &>(dialog);
            DesignerModel &model = *designer.columns();
            for (int row = 0; row < model.rowCount(); ++row)
                if (model.index(row, 0).data().toString() == browser->Dataset()->caption(autor))
                    model.setData(model.index(row, 1), QStringLiteral("Центр"), Qt::EditRole);
            designer.btnOK->click();
            return designer.result();
        });
        // The action runs the dialog through the handler before it returns, so the card can be
        // checked right afterwards.
        browser->actDesign->trigger();
        const int line = lineOf(*browser->insQuickInfo, autor);
        QVERIFY(line >= 0);
        QCOMPARE(browser->insQuickInfo->alignmentAt(line), Qt::AlignHCenter | Qt::AlignVCenter);
    }

    // A fixed column gets no card line, while a hidden one keeps its line. RebuildRows is called
    // explicitly after these changes. With n dataset columns and one of them fixed, the card has n
    // - 1 lines.
    void aColumnWithoutAFieldOrFixedHasNoRow()
    {
        Fixture f;
        auto browser = f.books();
        QHeaderView *header = columnHeader(*browser);
        const int fixed = column(*browser, "Publishers");
        browser->grdRegister->setFixedColumns({fixed});
        header->setSectionHidden(column(*browser, "Autor"), true);
        browser->frmQuickInfo->RebuildRows();
        QCOMPARE(lineOf(*browser->insQuickInfo, fixed), -1);
        QVERIFY(lineOf(*browser->insQuickInfo, column(*browser, "Autor")) >= 0);
        QCOMPARE(browser->insQuickInfo->lineCount(), browser->Dataset()->columnCount() - 1);
    }

    void theTreeBrowsersCardFollowsItsTreeList()
    {
        Fixture f;
        // The tree browser opens the register by its caption; Refresh loads the data so the card
        // has lines to compare.
        TFormTreeRegisterBrowser browser(QStringLiteral("Книги"));
        browser.Refresh();
        QVERIFY(browser.insQuickInfo->lineCount() > 0);
        QCOMPARE(cardCaptions(*browser.insQuickInfo), gridCaptions(browser));
        QHeaderView *header = columnHeader(browser);
        // Moves the last visual section to position 1; the card must follow without an explicit
        // rebuild.
        header->moveSection(header->count() - 1, 1);
        QCOMPARE(cardCaptions(*browser.insQuickInfo), gridCaptions(browser));
    }

    // dragged and target are card line indexes, and -1 stands for the last line, resolved in the
    // test. The expected order follows QList::move: with lines A B C D, moving 3 to 1 gives A D B
    // C, and moving 1 to 3 gives A C D B.
    void draggingACardRowReordersTheGridColumns_data()
    {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("target");
        QTest::newRow("up: before the target") << 3 << 1;
        QTest::newRow("down: after the target") << 1 << 3;
        QTest::newRow("onto the next row") << 0 << 1;
        QTest::newRow("last onto first") << -1 << 0;
    }

    void draggingACardRowReordersTheGridColumns()
    {
        QFETCH(int, dragged);
        QFETCH(int, target);
        ShownBrowser shown;
        RecordCard &card = *shown.card;
        QVERIFY(card.lineCount() > 3);
        if (dragged < 0)
            dragged = card.lineCount() - 1;
        QStringList expected = cardCaptions(card);
        QCOMPARE(expected, gridCaptions(*shown.browser));
        expected.move(dragged, target);
        // Drops at the centre of the target line on the card's drop area, carrying the mime the
        // card builds for the dragged line.
        QVERIFY(
            dragAndDrop(card.dropArea(), card.lineRect(target).center(), card.rowMime(dragged)));
        QCOMPARE(gridCaptions(*shown.browser), expected);
        QCOMPARE(cardCaptions(card), expected);
        QCOMPARE(card.captionAt(target), expected.at(target));
    }

    void hiddenAndFixedColumnsKeepTheDropInStep()
    {
        ShownBrowser shown;
        RecordCard &card = *shown.card;
        QHeaderView *header = columnHeader(*shown.browser);
        // Hides the section at visual position 1 and fixes the one at position 2. The fixed column
        // leaves the card and the hidden one stays, so from position 2 on, card line numbers no
        // longer equal header positions.
        header->setSectionHidden(header->logicalIndex(1), true);
        shown.browser->grdRegister->setFixedColumns({header->logicalIndex(2)});
        shown.browser->frmQuickInfo->RebuildRows();
        QStringList expected = cardCaptions(card);
        expected.move(0, 2);
        // dropRow is called directly, without drag events, to check only the mapping from card
        // lines to header positions.
        card.dropRow(0, 2);
        QCOMPARE(gridCaptions(*shown.browser), expected);
        QCOMPARE(cardCaptions(card), expected);
    }

    void foreignDragsAndDropsOnTheDraggedRowAreRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("the dragged row itself") << "self";
        QTest::newRow("a grid header") << "header";
        QTest::newRow("another card") << "other card";
    }

    void foreignDragsAndDropsOnTheDraggedRowAreRefused()
    {
        QFETCH(QString, source);
        ShownBrowser shown;
        RecordCard &card = *shown.card;
        // A second card shows the same dataset, so its line mime looks like this card's own but
        // comes from another source.
        RecordCard other;
        other.setRecord(shown.browser->Dataset(), 0);
        QMimeData *mime = source == QLatin1String("self") ? card.rowMime(1)
                          : source == QLatin1String("header")
                              ? widgets::columnMime(card.columnAt(2))
                              : other.rowMime(2);
        const QStringList before = cardCaptions(card);
        const QStringList grid = gridCaptions(*shown.browser);
        QVERIFY(!card.acceptsDrop(mime, 1));
        QVERIFY(!dragAndDrop(card.dropArea(), card.lineRect(1).center(), mime));
        QCOMPARE(cardCaptions(card), before);
        QCOMPARE(gridCaptions(*shown.browser), grid);
    }

    // The grid's group panel also understands a card line's mime: dropping the Autor line there
    // makes Autor the only group column.
    void aCardRowDroppedOnTheGroupPanelGroupsByItsColumn()
    {
        ShownBrowser shown;
        shown.browser->grdRegister->setGroupPanelVisible(true);
        auto *panel = shown.browser->grdRegister->findChild<widgets::GroupPanel *>();
        QVERIFY(panel && panel->isVisible());
        const int autor = column(*shown.browser, "Autor");
        QMimeData *mime = shown.card->rowMime(lineOf(*shown.card, autor));
        QVERIFY(dragAndDrop(panel, panel->rect().center(), mime));
        QCOMPARE(shown.browser->grdRegister->groupColumns(), QList<int>{autor});
    }

    void aHeaderMovedAmongTheHeadersRebuildsTheRows_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("right") << 1 << 3;
        QTest::newRow("left") << 4 << 1;
    }

    void aHeaderMovedAmongTheHeadersRebuildsTheRows()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        ShownBrowser shown;
        QHeaderView *header = columnHeader(*shown.browser);
        // Sends real mouse events to the header viewport so the header's own section move runs,
        // instead of calling moveSection.
        header->setSectionsMovable(true);
        const int moved = header->logicalIndex(from);
        // Drag the header with the mouse from its section onto the other one.
        const int y = header->height() / 2;
        const QPoint start(header->sectionViewportPosition(moved) + 10, y);
        const int target = header->logicalIndex(to);
        // Moving right ends 5 pixels before the target's right edge, and moving left ends 5 pixels
        // after its left edge, so in both directions the section lands at the target's visual
        // index.
        const QPoint end(header->sectionViewportPosition(target) +
                             (to > from ? header->sectionSize(target) - 5 : 5),
                         y);
        QWidget *viewport = header->viewport();
        const auto send = [viewport](QEvent::Type type, const QPoint &pos,
                                     Qt::MouseButtons buttons) {
            QMouseEvent event(type, pos, viewport->mapToGlobal(pos), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        // Ten intermediate moves take the pointer past the drag threshold and let the header track
        // the section step by step.
        for (int step = 1; step <= 10; ++step)
            send(QEvent::MouseMove, start + (end - start) * step / 10, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, end, Qt::NoButton);
        QCOMPARE(header->visualIndex(moved), to);
        // The card line at the new visual index shows the moved column, and the whole card still
        // matches the grid.
        QCOMPARE(shown.card->columnAt(to), moved);
        QCOMPARE(cardCaptions(*shown.card), gridCaptions(*shown.browser));
    }

    // With auto height off, the memo appears as a hint on its line. Triggering the action turns
    // auto height on, which hides hints and puts the full two-line value on the line; triggering
    // it again turns it off and brings the hint back.
    void autoHeightWrapsMemosOrShowsHints()
    {
        ShownBrowser shown;
        RecordCard &card = *shown.card;
        const int line = lineOf(card, column(*shown.browser, "Dop"));
        QVERIFY(line >= 0);
        const QString memo = QStringLiteral("первая строка\nвторая строка");
        QVERIFY(!card.autoHeight());
        QCOMPARE(card.hintAt(line), memo);
        shown.browser->actQuickInfoAutoHeight->trigger();
        QVERIFY(shown.browser->frmQuickInfo->AutoHeight());
        QVERIFY(!card.hintsShown());
        QCOMPARE(card.hintAt(line), QString());
        QCOMPARE(card.valueAt(line), memo);
        shown.browser->actQuickInfoAutoHeight->trigger();
        QVERIFY(!shown.browser->frmQuickInfo->AutoHeight());
        QCOMPARE(card.hintAt(line), memo);
    }

    void aRefreshWithOtherColumnsRebuildsTheRows()
    {
        Fixture f;
        auto browser = f.books();
        QVERIFY(cardCaptions(*browser->insQuickInfo).contains(QStringLiteral("Автор")));
        // Opening another register in the same browser and refreshing replaces the card's lines:
        // the books caption Автор disappears, Содержимое appears, and the order matches the grid.
        browser->OpenRegister(QStringLiteral("Аудио"), true);
        browser->Refresh();
        const QStringList shown = cardCaptions(*browser->insQuickInfo);
        QVERIFY(!shown.contains(QStringLiteral("Автор")));
        QVERIFY(shown.contains(QStringLiteral("Содержимое")));
        QCOMPARE(shown, gridCaptions(*browser));
    }

    void rowsFollowTheCurrentRecord()
    {
        ShownBrowser shown;
        // The line is looked up before the record changes because a line depends only on its
        // column; locating id 3 updates only the values.
        const int line = lineOf(*shown.card, column(*shown.browser, "Name"));
        QVERIFY(shown.browser->Grid()->locateId(3));
        QCOMPARE(shown.card->valueAt(line), QStringLiteral("Стихи"));
    }
};

LUMBREL_TEST(TestQuickInfo)
#include "tst_quick_info.moc"
