#include "HomeFixture.h"
#include "TestRunner.h"
#include "home/ItemLendingActions.h"
#include "shell/f_dm_home.h"

#include <QAction>
#include <QWidget>
#include <QtTest>

using hometest::Fixture;

class TestLendingActions : public QObject {
    Q_OBJECT
private slots:
    void actionsLookAsDesigned()
    {
        TdmHome module;
        QWidget window;
        TItemLendingActions actions(home::KindBooks, &window);
        QCOMPARE(actions.actGive->text(), QStringLiteral("Выдать"));
        QCOMPARE(actions.actGive->shortcut(), QKeySequence(Qt::Key_F9));
        QCOMPARE(actions.actGive->icon().cacheKey(), module.ilHL[0].cacheKey());
        QCOMPARE(actions.actBack->text(), QStringLiteral("Вернуть"));
        QCOMPARE(actions.actBack->shortcut(), QKeySequence(Qt::Key_F10));
        QCOMPARE(actions.actBack->icon().cacheKey(), module.ilHL[1].cacheKey());
        QCOMPARE(actions.actGive->parent(), &window);
        // No journal yet: nothing to give or take back.
        QVERIFY(!actions.actGive->isEnabled());
        QVERIFY(!actions.actBack->isEnabled());
    }

    // A catalogue that cannot lend (here: the lending table is gone) says why; the action
    // returns to the window, which keeps its rows.
    void databaseErrorIsShown()
    {
        Fixture f;
        auto books = f.journal(QStringLiteral("Книги"), 3);
        QWidget window;
        TItemLendingActions actions(home::KindBooks, &window);
        actions.Journal = [&books] { return books.get(); };
        actions.ChooseBorrower = []() -> std::optional<qint64> { return 1; };
        // The server keeps a view of the table's dates beside it.
        f.connection.execute(f.file.onServer() ? QStringLiteral("drop table hl_Out cascade")
                                               : QStringLiteral("drop table hl_Out"));
        for (QAction *action : {actions.actGive, actions.actBack}) {
            f.messages.clear();
            action->setEnabled(true);
            action->trigger();
            QCOMPARE(f.messages.messages.size(), 1);
            QCOMPARE(f.messages.messages[0].icon, MessageIcon::Error);
            QVERIFY2(
                f.messages.messages[0].text.contains(QStringLiteral("hl_Out"), Qt::CaseInsensitive),
                qPrintable(f.messages.messages[0].text));
        }
        QCOMPARE(books->value(QStringLiteral("id")).toInt(), 3);
    }
};
LUMBREL_TEST(TestLendingActions)
#include "tst_lending_actions.moc"
