// The dictionary browser's footer functions, its search feedback and the start of choosing.
#include "BrowserFixture.h"
#include "TestRunner.h"
#include "widgets/GridFooter.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

using browsertest::Fixture;

namespace {

// Whether a widget of a tool bar shows once the bar has laid itself out.
bool shown(QWidget *widget)
{
    // Delivers every pending LayoutRequest at once, so isVisible reflects the label after the last
    // key press or action rather than before it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return widget->isVisible();
}

} // namespace

class TestBrowserSummaries : public QObject {
    Q_OBJECT
private slots:
    void footerOffersTheSummaryFunctions()
    {
        Fixture f;
        auto b = browsertest::open(QStringLiteral("Разделы"));
        b->resize(700, 400);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.form.get()));
        auto *footer = b->tlMain->findChild<widgets::GridFooter *>();
        QVERIFY(footer && footer->isVisible());
        const int name = b.nameColumn();
        // The point lies 5 pixels into the name column, in footer coordinates, so the menu offered
        // is the one for that text column.
        const int x = b->tlMain->view()->header()->sectionViewportPosition(name) + 5;
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(x, 2),
                                footer->mapToGlobal(QPoint(x, 2)));
        // sendEvent delivers the context menu synchronously, so the popup is already the active
        // popup widget when the next line looks for it.
        QApplication::sendEvent(footer, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList captions;
        QAction *count = nullptr;
        for (QAction *action : menu->actions()) {
            captions << action->text();
            if (action->text() == QStringLiteral("Количество"))
                count = action;
            // A text column sums nothing.
            if (action->text() == QStringLiteral("Сумма"))
                QVERIFY(!action->isEnabled());
        }
        // The menu lists the six functions in this order, ending with Нет for no summary.
        QCOMPARE(captions, (QStringList{QStringLiteral("Сумма"), QStringLiteral("Среднее"),
                                        QStringLiteral("Максимум"), QStringLiteral("Минимум"),
                                        QStringLiteral("Количество"), QStringLiteral("Нет")}));
        QVERIFY(count);
        // Choosing Количество sets the column's summary to Count, which over the tree's five rows
        // reads 5.00.
        count->trigger();
        menu->close();
        QCOMPARE(b->tlMain->footerSummary(name), widgets::SummaryType::Count);
        QCOMPARE(b->tlMain->footerText(name), QStringLiteral("5.00"));
    }

    void searchWithoutMatchShowsNotFound()
    {
        Fixture f;
        auto b = browsertest::open(QStringLiteral("Разделы"));
        b->resize(700, 400);
        b->show();
        b->actShow->trigger();
        auto *notFound = b->tbSearch->findChild<QLabel *>(QStringLiteral("lblNotFound"));
        QVERIFY(notFound);
        // Typing xyz and pressing Return matches no row, so the label appears; one Backspace edits
        // the text and hides it again.
        QTest::keyClicks(b->edSearch, QStringLiteral("xyz"));
        QTest::keyClick(b->edSearch, Qt::Key_Return);
        QVERIFY(shown(notFound));
        QCOMPARE(notFound->text(), QStringLiteral("Не найдено"));
        QTest::keyClick(b->edSearch, Qt::Key_Backspace);
        QVERIFY(!shown(notFound));
        // A matching prefix found through actFind keeps the label hidden and moves the current row
        // to Поэзия, id 3.
        b->edSearch->setText(QStringLiteral("Поэз"));
        b->actFind->trigger();
        QVERIFY(!shown(notFound));
        QCOMPARE(b->CurrentId(), 3);
    }

    // Choosing one row starts with none chosen; a refresh before a pick keeps it so.
    void chooseOneStartsWithNothingChosen()
    {
        Fixture f;
        auto b = browsertest::open(QStringLiteral("Разделы"));
        b->SetMode(1);
        // Mode 1 starts with FocusedId -1 and OK disabled even though the dataset has rows.
        QCOMPARE(b->Chosen().FocusedId, -1);
        QVERIFY(!b->actOK->isEnabled());
        // No current index in the view means no row has been focused yet.
        QVERIFY(!b->tlMain->view()->currentIndex().isValid());
        b->actRefresh->trigger();
        QCOMPARE(b->Chosen().FocusedId, -1);
        QVERIFY(!b->actOK->isEnabled());
        const QModelIndex first = b->tlMain->model()->index(0, 0);
        QVERIFY(!first.data(Qt::DecorationRole).isValid());
        // Setting the view's current index is the pick: the first row, id 1, becomes FocusedId and
        // enables OK.
        b->tlMain->view()->setCurrentIndex(first);
        QCOMPARE(b->Chosen().FocusedId, 1);
        QVERIFY(b->actOK->isEnabled());
        // The pick shows as the focused row, without a check mark.
        QVERIFY(!first.data(Qt::DecorationRole).isValid());
    }
};

LUMBREL_TEST(TestBrowserSummaries)
#include "tst_browser_summaries.moc"
