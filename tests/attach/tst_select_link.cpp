// The link chooser: its list of the linked table, its search, and what OK hands back.
#include "AttachFixture.h"
#include "TestRunner.h"
#include "attach/f_SelectIdLink.h"
#include "attach/fr_SelectLink.h"
#include "browse/f_RegisterBrowser.h"
#include "filter/fr_LinkListModel.h"
#include "meta/MetaTable.h"
#include "register/RegisterQuery.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace attachtest;

namespace {

// Categories of books: "Детская" is deleted, "Сказки" is a child of "Детектив" when the
// table is a tree.
const char *categoriesSql = R"(
insert into hl_Category (id, Name, Del) values
  (10, 'Классика', 0), (11, 'Детектив', 0), (12, 'История', 0), (13, 'Детская', -1),
  (14, 'Сказки', 0);
)";

const char *treeSql = "alter table hl_Category add column Parent_ID INTEGER;"
                      "update _tables set IsTree = -1 where object_id = 2501;"
                      "update hl_Category set Parent_ID = 11 where id = 14;";

TMetaTable *categoryTable(TFormRegisterBrowserBase &books)
{
    for (TMetaLink *link : books.Register().MainTable->Links)
        if (link->LocalName == QStringLiteral("Категория"))
            return link->LinkTable;
    return nullptr;
}

// The shown entries in tree order, children indented by a space per level.
QStringList shown(const TFrameSelectLink &frame)
{
    QStringList names;
    const TLinkListModel *model = frame.Model();
    for (int entry : model->TreeOrder()) {
        if (!model->IsVisible(entry))
            continue;
        int depth = 0;
        for (QModelIndex up = model->IndexOf(entry).parent(); up.isValid(); up = up.parent())
            ++depth;
        names << QString(depth, QLatin1Char(' ')) + model->RecordOf(entry).Name;
    }
    return names;
}

} // namespace

class TestSelectLink : public QObject {
    Q_OBJECT
private slots:
    void theListIsFlatOrATreeWithDeletedOnRequest_data()
    {
        QTest::addColumn<bool>("tree");
        QTest::addColumn<QStringList>("live");
        QTest::addColumn<QStringList>("all");
        QTest::newRow("flat, by name")
            << false << QStringList{"Детектив", "История", "Классика", "Поэзия", "Роман", "Сказки"}
            << QStringList{"Детектив", "Детская", "История", "Классика",
                           "Поэзия",   "Роман",   "Сказки"};
        QTest::newRow("tree by Parent_ID")
            << true << QStringList{"Детектив", " Сказки", "История", "Классика", "Поэзия", "Роман"}
            << QStringList{"Детектив", " Сказки", "Детская", "История",
                           "Классика", "Поэзия",  "Роман"};
    }
    void theListIsFlatOrATreeWithDeletedOnRequest()
    {
        QFETCH(bool, tree);
        QFETCH(QStringList, live);
        QFETCH(QStringList, all);
        Fixture f;
        f.connection.execute(QString::fromUtf8(categoriesSql));
        if (tree)
            f.connection.execute(QString::fromLatin1(treeSql));
        TFormRegisterBrowser books(QStringLiteral("Книги"));
        TFormSelectIdLink dialog;
        TFrameSelectLink &frame = *dialog.FrameSelectLink;
        frame.LinkedTable = categoryTable(books);
        QVERIFY(frame.LinkedTable);
        frame.Load();
        QCOMPARE(shown(frame), live);
        QCOMPARE(frame.SelectedId(), 11); // the first entry is the choice on loading
        frame.actShowDeleted->setChecked(true);
        QCOMPARE(shown(frame), all);
        QVERIFY(frame.Select(13));
        QCOMPARE(dialog.SelectedId(), 13);
        // Hiding the deleted again drops a choice that is no longer shown.
        frame.actShowDeleted->setChecked(false);
        QCOMPARE(dialog.SelectedId(), 11);
        frame.actClear->trigger(); // does nothing here
        QCOMPARE(dialog.SelectedId(), 11);
        QCOMPARE(shown(frame), live);
    }

    void searchFindsByPartOfTheName()
    {
        Fixture f;
        f.connection.execute(QString::fromUtf8(categoriesSql));
        TFormRegisterBrowser books(QStringLiteral("Книги"));
        TFormSelectIdLink dialog;
        TFrameSelectLink &frame = *dialog.FrameSelectLink;
        frame.LinkedTable = categoryTable(books);
        frame.Load(); // Детектив, История, Классика, Поэзия, Роман, Сказки
        dialog.show();

        // Typing goes to the first entry containing the text; a character that matches
        // nothing is taken back.
        QTest::keyClicks(frame.edSearch, QStringLiteral("c"));
        QCOMPARE(frame.edSearch->text(), QString());
        QVERIFY(frame.Select(12));
        frame.btnFind->click(); // an empty text goes to the first entry
        QCOMPARE(frame.SelectedId(), 11);
        frame.edSearch->setText(QStringLiteral("ИЯ"));
        frame.btnFind->click();
        QCOMPARE(frame.SelectedId(), 12);

        frame.edSearch->setText(QStringLiteral("С"));
        frame.btnFind->click();
        QCOMPARE(frame.SelectedId(), 12);
        QTest::keyClick(frame.edSearch, Qt::Key_Down);
        QCOMPARE(frame.SelectedId(), 10);
        frame.btnFindNext->click();
        QCOMPARE(frame.SelectedId(), 14);
        QVERIFY(f.messages.messages.isEmpty());
        QTest::keyClick(frame.edSearch, Qt::Key_Down);
        QCOMPARE(frame.SelectedId(), 14);
        QCOMPARE(f.messages.messages.size(), 1);
        QCOMPARE(f.messages.messages[0].caption, QStringLiteral("Информация"));
        QCOMPARE(f.messages.messages[0].text, QStringLiteral("Не найдено"));
        QTest::keyClick(frame.edSearch, Qt::Key_Up);
        QCOMPARE(frame.SelectedId(), 10);
        QTest::keyClick(frame.edSearch, Qt::Key_Up);
        QCOMPARE(frame.SelectedId(), 12);
        QTest::keyClick(frame.edSearch, Qt::Key_Up);
        QCOMPARE(f.messages.messages.size(), 2);

        // Enter in the search text neither picks nor closes.
        QTest::keyClick(frame.edSearch, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
    }

    // A second showing starts from its own list, never from the id chosen the time before.
    void okNeverHandsBackAStaleId()
    {
        Fixture f;
        f.connection.execute(QString::fromUtf8(categoriesSql));
        TFormRegisterBrowser books(QStringLiteral("Книги"));
        TFormSelectIdLink dialog;
        TFrameSelectLink &frame = *dialog.FrameSelectLink;
        frame.LinkedTable = categoryTable(books);
        frame.Load();
        QVERIFY(frame.Select(12));
        dialog.btnOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.SelectedId(), 12);
        dialog.setResult(0);
        frame.Load();
        QCOMPARE(dialog.SelectedId(), 11); // the first entry again, on screen

        f.connection.execute(QStringLiteral("update hl_Category set Del = -1"));
        dialog.setResult(0);
        frame.Load();
        QCOMPARE(dialog.SelectedId(), -1);
        QVERIFY(!dialog.btnOK->isEnabled());
        dialog.btnOK->click();
        QCOMPARE(dialog.result(), 0);
        frame.actShowDeleted->setChecked(true);
        QCOMPARE(dialog.SelectedId(), 11);
        QVERIFY(dialog.btnOK->isEnabled());
    }
};

LUMBREL_TEST(TestSelectLink)
#include "tst_select_link.moc"
