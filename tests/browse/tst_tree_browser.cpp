// The tree register browser: records under their Parent_ID, moved by cut and paste.
#include "BrowseFixture.h"
#include "TestRunner.h"
#include "browse/f_TreeRegisterBrowser.h"
#include "widgets/TreeList.h"

#include <QAction>
#include <QtTest>

using namespace browsetest;

class TestTreeBrowser : public QObject {
    Q_OBJECT
private slots:
    void cutRecordsMoveUnderTheTargetButNeverUnderThemselves_data()
    {
        QTest::addColumn<qint64>("cut");
        QTest::addColumn<qint64>("target");   // -1: to the root
        QTest::addColumn<QString>("parents"); // Parent_ID of books 1 to 5 afterwards
        QTest::newRow("under another") << qint64(4) << qint64(5) << QStringLiteral("0,1,1,5,0");
        QTest::newRow("to the root") << qint64(4) << qint64(-1) << QStringLiteral("0,1,1,0,0");
        QTest::newRow("under its own descendant")
            << qint64(1) << qint64(4) << QStringLiteral("0,1,1,3,0");
    }

    void cutRecordsMoveUnderTheTargetButNeverUnderThemselves()
    {
        QFETCH(qint64, cut);
        QFETCH(qint64, target);
        QFETCH(QString, parents);
        Fixture f;
        f.connection.execute(QStringLiteral("alter table hl_Books add column Parent_ID INTEGER;"
                                            "update _tables set IsTree = -1 where object_id = 2533;"
                                            "update hl_Books set Parent_ID = 1 where id in (2, 3);"
                                            "update hl_Books set Parent_ID = 3 where id = 4;"));
        TFormTreeRegisterBrowser browser(QStringLiteral("Книги"));
        QCOMPARE(browser.windowTitle(), QStringLiteral("Книги"));
        browser.Refresh();
        QCOMPARE(browser.Dataset()->rowCount(), 5);
        QVERIFY(browser.actAddChild->isVisible());
        QVERIFY(browser.tlRegister->locateId(cut));
        browser.actCutNodes->trigger();
        if (target >= 0) {
            QVERIFY(browser.tlRegister->locateId(target));
            browser.actPasteNodes->trigger();
        } else {
            browser.actPasteToRoot->trigger();
        }
        QCOMPARE(f.scalar(QStringLiteral("select group_concat(ifnull(Parent_ID, 0)) from "
                                         "(select Parent_ID from hl_Books order by id)"))
                     .toString(),
                 parents);
        QVERIFY(browser.CutIds().isEmpty());
        QVERIFY(f.messages.messages.isEmpty());
    }
};

LUMBREL_TEST(TestTreeBrowser)
#include "tst_tree_browser.moc"
