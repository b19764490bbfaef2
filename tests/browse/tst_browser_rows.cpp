// Rows of a register browser: opening, refreshing, grouping, modes, footer and search.
#include "BrowseFixture.h"
#include "TestRunner.h"
#include "meta/MetaTable.h"
#include "register/Register.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

using namespace browsetest;

class TestBrowserRows : public QObject {
    Q_OBJECT
private slots:
    // Rows come in the order they were added, also after some were changed: the server
    // keeps no order of its own, and a changed row moves there.
    void rowsComeInTheOrderTheyWereAdded()
    {
        Fixture f;
        // Rows 1 and 2 are changed before opening, yet they still come first.
        f.connection.execute(QStringLiteral("update hl_Books set Autor = 'Л. Толстой' "
                                            "where id in (1, 2)"));
        auto browser = f.books();
        QList<qint64> shown;
        // Ids are read in dataset row order rather than from the grid.
        for (int row = 0; row < browser->Dataset()->rowCount(); ++row)
            shown.append(browser->Dataset()->idAt(row));
        QCOMPARE(shown, (QList<qint64>{1, 2, 3, 4, 5}));
    }

    void newBrowserOpensStructureOnlyUntilRefresh()
    {
        Fixture f;
        // Opened without rows: the query is open, but the dataset is empty.
        auto browser = f.books(false);
        QVERIFY(browser->Query()->isOpen());
        QCOMPARE(browser->Dataset()->rowCount(), 0);
        QVERIFY(openedSql(*browser).endsWith(QStringLiteral(" where 'Filter'<>'' AND 1 = 0")));
        QVERIFY(!browser->Query()->sql().contains(QStringLiteral("/*")));
        const int name = column(*browser, "Name");
        QVERIFY(name >= 0);
        QCOMPARE(browser->Dataset()->caption(name), QStringLiteral("Название"));
        QCOMPARE(browser->windowTitle(), QStringLiteral("Книги"));

        // Refreshing fetches all five books, with the main table alias's Del = 0 condition in the
        // SQL.
        browser->actRefresh->trigger();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
        QVERIFY(browser->Query()->sql().contains(browser->Register().MainTable->GetAliasSQL() +
                                                 QStringLiteral(".Del = 0")));
        // Status panel 3 shows the row count and panel 4 shows the user.
        QCOMPARE(browser->sbPanels[3]->text(), QStringLiteral("Строк: 5"));
        QCOMPARE(browser->sbPanels[4]->text(), QStringLiteral("Пользователь: admin"));
        QVERIFY(f.messages.messages.isEmpty());
    }

    void refreshKeepsTheCurrentRowOrFallsBackToTheFirst_data()
    {
        QTest::addColumn<bool>("deleteCurrent");
        QTest::newRow("kept") << false;
        QTest::newRow("gone") << true;
    }

    void refreshKeepsTheCurrentRowOrFallsBackToTheFirst()
    {
        QFETCH(bool, deleteCurrent);
        Fixture f;
        auto browser = f.books();
        // Groups by category name, moves to book 3 and expands every group before the refresh.
        browser->grdRegister->groupByColumn(column(*browser, "ID_Category*Name"));
        QVERIFY(browser->grdRegister->locateId(3));
        browser->grdRegister->expandAll();
        if (deleteCurrent)
            f.connection.execute(QStringLiteral("update hl_Books set Del = -1 where id = 3"));
        browser->Refresh();
        auto *view = qobject_cast<QTreeView *>(browser->grdRegister->view());
        QVERIFY(view); // a grouped grid shows a tree
        // When book 3 still exists, the refresh keeps it current.
        if (!deleteCurrent) {
            QCOMPARE(browser->grdRegister->currentId(), 3);
            return;
        }
        // When book 3 is gone, the current row falls back to the first top-level row and every
        // group is collapsed.
        QCOMPARE(view->currentIndex().row(), 0);
        QVERIFY(!view->currentIndex().parent().isValid());
        for (int row = 0; row < view->model()->rowCount(); ++row)
            QVERIFY(!view->isExpanded(view->model()->index(row, 0)));
        QCOMPARE(browser->Dataset()->rowCount(), 4);
    }

    void groupRowsShowTheirValueAndRowCount()
    {
        Fixture f;
        auto browser = f.books();
        browser->grdRegister->groupByColumn(column(*browser, "ID_Category*Name"));
        QStringList texts;
        auto *model = browser->grdRegister->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, 0).data().toString().trimmed();
        // Each group row shows its value followed by its row count, for example two books in each
        // of the two categories.
        QVERIFY2(texts.contains(QStringLiteral("Роман (строк: 2)")), qPrintable(texts.join('|')));
        QVERIFY(texts.contains(QStringLiteral("Поэзия (строк: 2)")));
    }

    void openCurrentOnlyOpensOneRecordOrNone()
    {
        Fixture f;
        auto browser = f.books(false);
        const QString alias = browser->Register().MainTable->GetAliasSQL();
        browser->SetMode(1); // no rows: reopens on the focused record, none yet
        // Mode 1 shows the bottom panel and hides the status bar.
        QVERIFY(openedSql(*browser).endsWith(QStringLiteral("where 1 = 0")));
        QVERIFY(browser->panBottom->isVisibleTo(browser.get()));
        QVERIFY(!browser->statusBar()->isVisibleTo(browser.get()));

        // The focused record is set and located in mode 0. The query is closed before switching
        // back to mode 1, which then reopens it on that record's id alone, so only book 4 is shown
        // and OK is enabled.
        browser->Chosen().FocusedId = 4;
        browser->SetMode(0);
        browser->Refresh();
        QVERIFY(browser->grdRegister->locateId(4));
        browser->SetCurrentRecord();
        browser->RegisterQuery->close();
        browser->Dataset()->refresh();
        browser->SetMode(1);
        QVERIFY(openedSql(*browser).endsWith(QStringLiteral("where ") + alias +
                                             QStringLiteral(".[id] = 4")));
        QCOMPARE(ids(*browser), QList<qint64>{4});
        QVERIFY(browser->actOK->isEnabled());
    }

    void modesShowTheirPanels_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("bottom");
        QTest::addColumn<bool>("status");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<bool>("changeLink");
        QTest::newRow("browse") << 0 << false << true << false << false;
        QTest::newRow("one") << 1 << true << false << false << false;
        QTest::newRow("several") << 2 << true << false << true << true;
        QTest::newRow("several without OK") << 3 << false << true << true << true;
    }

    void modesShowTheirPanels()
    {
        QFETCH(int, mode);
        QFETCH(bool, bottom);
        QFETCH(bool, status);
        QFETCH(bool, selectAll);
        QFETCH(bool, changeLink);
        Fixture f;
        auto browser = f.books();
        // Switches to a different mode first (3 for browse, 0 otherwise), so the second call
        // always changes the mode.
        browser->SetMode(mode == 0 ? 3 : 0);
        browser->SetMode(mode);
        QCOMPARE(browser->panBottom->isVisibleTo(browser.get()), bottom);
        QCOMPARE(browser->statusBar()->isVisibleTo(browser.get()), status);
        QCOMPARE(browser->actSelectAll->isVisible(), selectAll);
        QCOMPARE(browser->actChangeLink->isVisible(), changeLink);
        // Only browse mode (0) cannot confirm, and every mode shows all five rows.
        QCOMPARE(browser->CanConfirm(), mode != 0);
        QCOMPARE(browser->Dataset()->rowCount(), 5);
        // In the modes that choose several records, select all chooses every row.
        if (mode >= 2) {
            browser->actSelectAll->trigger();
            QCOMPARE(browser->Chosen().GetCount(), 5);
        }
    }

    void footerFunctionsActOnTheFocusedColumn_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        // Count over five rows shows "5,00"; "none" leaves the footer empty.
        QTest::newRow("count") << QStringLiteral("actCountGrid") << QStringLiteral("5,00");
        QTest::newRow("none") << QStringLiteral("actNoneGrid") << QString();
    }

    void footerFunctionsActOnTheFocusedColumn()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        Fixture f;
        auto browser = f.books();
        const int name = column(*browser, "Name");
        // Focuses the Name column, finds the footer action by its object name, and reads that
        // column's footer.
        browser->grdRegister->setCurrentSourceRow(0, name);
        browser->findChild<QAction *>(action)->trigger();
        QCOMPARE(browser->grdRegister->footerText(name), text);
        // Opening the footer menu for a text column disables sum and keeps count enabled; the menu
        // is hidden afterwards.
        browser->pmFooter->popup(QPoint()); // numeric functions are off for a text column
        QVERIFY(!browser->actSumGrid->isEnabled());
        QVERIFY(browser->actCountGrid->isEnabled());
        browser->pmFooter->hide();
    }

    void searchGoesThroughTheBrowser_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("byColumn");
        QTest::addColumn<bool>("upward");
        QTest::addColumn<QList<qint64>>("found"); // after Find, then after each F3; no wrapping
        // The last F3 stays on the last match because the search does not wrap.
        QTest::newRow("down") << QStringLiteral("пушкин") << false << false
                              << QList<qint64>{3, 4, 4};
        QTest::newRow("up") << QStringLiteral("пушкин") << false << true << QList<qint64>{4, 3, 3};
        QTest::newRow("by column")
            << QStringLiteral("толстой") << true << false << QList<qint64>{1, 2, 2};
    }

    void searchGoesThroughTheBrowser()
    {
        QFETCH(QString, text);
        QFETCH(bool, byColumn);
        QFETCH(bool, upward);
        QFETCH(QList<qint64>, found);
        Fixture f;
        auto browser = f.books();
        // Focuses the Autor column, which the by-column search uses, and shows the search toolbar.
        browser->grdRegister->setCurrentSourceRow(0, column(*browser, "Autor"));
        browser->actShow->trigger();
        QVERIFY(browser->tbxSearch->isVisibleTo(browser.get()));
        browser->edSearch->setText(text);
        browser->actByColumn->setChecked(byColumn);
        browser->actReverse->setChecked(upward);
        browser->actFind->trigger();
        // Records the current id after Find and after each of the two Find Next calls.
        QList<qint64> seen{browser->grdRegister->currentId()};
        browser->actFindNext->trigger();
        seen << browser->grdRegister->currentId();
        browser->actFindNext->trigger();
        seen << browser->grdRegister->currentId();
        QCOMPARE(seen, found);
        // Hiding the search makes its toolbar invisible again.
        browser->actHide->trigger();
        QVERIFY(!browser->tbxSearch->isVisibleTo(browser.get()));
    }
};

LUMBREL_TEST(TestBrowserRows)
#include "tst_browser_rows.moc"
