/*
 * Checks a hand-designed shelf form on which the controller generates editors only for the columns
 * the form does not handle itself, and puts them on the second page. It also checks the position
 * comparison and tab ordering that such forms rely on, and turning data actions read-only. Each
 * form test follows the same order: open the fixture's dictionary on a row, build the form, call
 * SetTable, then PrepareEdit with a mode (0 add, 1 edit) and the browse query. The results are
 * then read from the widgets and from the controller's GeneratedCount.
 */
#include "EditFixture.h"
#include "TestRunner.h"
#include "edit/DictionaryLookup.h"
#include "edit/TabOrder.h"
#include "edit/TabOrderCompare.h"
#include "platform/ui/ActionCategory.h"
#include "rights/ActionReadOnly.h"

#include <QAction>
#include <QActionGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using edittest::Fixture;

namespace {

// A designed form of the shelves: the name and the region placed by hand, the width kept off
// the form, the rest generated on the second page.
class TFormShelf : public TFormEditTemplate {
public:
    // Each DataLinkDefs entry reads "column;editor name". "Name;EDSHELFNAME" differs in letter
    // case from the object name "edShelfName", yet the first test expects that editor filled.
    // "Width;X" names no widget, and the first test expects no edWidth to be generated for it.
    // "Nothing;edNothing" names no column of the table. When everything is true, every remaining
    // column is listed against the missing "X", which leaves nothing to generate.
    explicit TFormShelf(bool everything)
    {
        name = new QLineEdit(sbMain);
        name->setObjectName(QStringLiteral("edShelfName"));
        name->setGeometry(100, 10, 200, 21);
        region = new TDictionaryLookup(sbMain);
        region->setObjectName(QStringLiteral("cbRegion"));
        region->setGeometry(100, 40, 200, 21);
        EditController->DataLinkDefs = {
            QStringLiteral("Name;EDSHELFNAME"), QStringLiteral("Region_ID;cbRegion"),
            QStringLiteral("Width;X"), QStringLiteral("Nothing;edNothing")};
        if (everything)
            EditController->DataLinkDefs << QStringLiteral("Capacity;X")
                                         << QStringLiteral("Since;X") << QStringLiteral("Open;X")
                                         << QStringLiteral("Town_ID;X");
    }
    // Kept so the tests can reach the designed editors without a lookup by name.
    QLineEdit *name;
    TDictionaryLookup *region;
};

} // namespace

class TestDesignedForm : public QObject {
    Q_OBJECT
private slots:
    // Fixture row 1 has Name "Верхняя" and Region_ID 2. Of the seven described columns, Name and
    // Region_ID are placed by hand and Width is kept off, so 7 - 3 = 4 editors (Capacity, Since,
    // Open, Town_ID) are expected on sbExt. With a second page in use, the tab bar stays and the
    // height does not change. Focus starts on the first designed editor.
    void designedEditorsAndGeneratedRest()
    {
        Fixture f;
        db::Query *query = f.open(QStringLiteral("Полки"), 1);
        TFormShelf form(false);
        const int height = form.height();
        form.SetTable(f.dictionary.MainTable.get());
        form.PrepareEdit(1, query, -1, QString(), 0);
        QCOMPARE(form.name->text(), QStringLiteral("Верхняя"));
        QVERIFY(form.region->Active());
        QCOMPARE(form.region->KeyValue(), QVariant(qlonglong(2)));
        QVERIFY(!form.findChild<QWidget *>(QStringLiteral("edWidth")));
        QVERIFY(form.sbExt->findChild<QWidget *>(QStringLiteral("edCapacity")));
        QCOMPARE(form.EditController->GeneratedCount, 4);
        QVERIFY(!form.pcEdit->tabBar()->isHidden());
        QCOMPARE(form.height(), height);
        QCOMPARE(form.pcEdit->currentIndex(), 0);
        QCOMPARE(form.focusWidget(), form.name);
        // Prepared again, the form keeps its editors and fills them anew.
        form.PrepareEdit(0, query, -1, QString(), 0);
        QCOMPARE(form.name->text(), QString());
        QCOMPARE(form.EditController->GeneratedCount, 4);
        QCOMPARE(form.sbExt->findChildren<QLineEdit *>(QStringLiteral("edCapacity")).size(), 1);
    }

    // With every column listed, nothing is generated. The tab bar is hidden and the form loses 20
    // pixels, and a second PrepareEdit must not take them off again.
    void everyColumnPlacedHidesTheTabs()
    {
        Fixture f;
        db::Query *query = f.open(QStringLiteral("Полки"), 1);
        TFormShelf form(true);
        const int height = form.height();
        form.SetTable(f.dictionary.MainTable.get());
        form.PrepareEdit(1, query, -1, QString(), 0);
        QCOMPARE(form.EditController->GeneratedCount, 0);
        QVERIFY(form.pcEdit->tabBar()->isHidden());
        QCOMPARE(form.height(), height - 20);
        form.PrepareEdit(1, query, -1, QString(), 0);
        QCOMPARE(form.height(), height - 20); // once only
    }

    void requiredValueOnAnotherPage()
    {
        Fixture f;
        // -1 in Required marks the column as required, as the fixture does for Name.
        f.connection.execute(QStringLiteral("update _columns set Required = -1 where object_id "
                                            "= 9112"));
        db::Query *query = f.open(QStringLiteral("Полки"));
        TFormShelf form(false);
        form.SetTable(f.dictionary.MainTable.get());
        form.PrepareEdit(0, query, -1, QString(), 0);
        form.name->setText(QStringLiteral("Третья"));
        // Capacity was left blank on the generated page, so OK must refuse the save, switch to
        // tsExt and focus the missing editor.
        form.btnOK->click();
        QCOMPARE(f.messages.texts(),
                 QStringList{QStringLiteral("Заполните поле \"Вместимость\"!")});
        QCOMPARE(form.pcEdit->currentWidget(), form.tsExt);
        QCOMPARE(form.focusWidget(),
                 form.sbExt->findChild<QWidget *>(QStringLiteral("edCapacity")));
    }

    // Each row gives two rectangles and the expected sign of ComparePositions. The rows with tops
    // 12 and 10, and 10 and 13, count as one line, so x decides. In the tall-beside-short row, the
    // tall one begins higher, but x = 200 against x = 10 still puts it second. Offsets of 2 and 1
    // pixels are treated as the same place.
    void positionOrder_data()
    {
        QTest::addColumn<QRect>("a");
        QTest::addColumn<QRect>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("a above b") << QRect(10, 10, 50, 21) << QRect(10, 40, 50, 21) << -1;
        QTest::newRow("a below b") << QRect(10, 40, 50, 21) << QRect(10, 10, 50, 21) << 1;
        QTest::newRow("one line, 3 pixels apart, left first")
            << QRect(10, 12, 50, 21) << QRect(100, 10, 50, 21) << -1;
        QTest::newRow("one line, right second")
            << QRect(100, 10, 50, 21) << QRect(10, 13, 50, 21) << 1;
        QTest::newRow("tall beside short falls back to left and right")
            << QRect(200, 0, 50, 100) << QRect(10, 30, 50, 21) << 1;
        QTest::newRow("same place") << QRect(10, 10, 50, 21) << QRect(12, 11, 50, 21) << 0;
    }
    void positionOrder()
    {
        QFETCH(QRect, a);
        QFETCH(QRect, b);
        QFETCH(int, order);
        QCOMPARE(ComparePositions(a, b), order);
    }

    // The widgets are created as last, right, left, then a box, so any order that simply follows
    // creation fails. Expected order: left (10,10) and right (120,12) on one line, then inner
    // inside the box at y 35, then last at y 70. This shows that AssignTabOrder descends into
    // containers.
    void tabOrderFollowsPositions()
    {
        QWidget form;
        auto make = [&form](const char *name, int x, int y) {
            auto *edit = new QLineEdit(&form);
            edit->setObjectName(QLatin1String(name));
            edit->setGeometry(x, y, 80, 21);
            return edit;
        };
        // Created in another order than they stand on screen.
        QLineEdit *last = make("last", 10, 70);
        QLineEdit *right = make("right", 120, 12);
        QLineEdit *left = make("left", 10, 10);
        auto *box = new QWidget(&form);
        box->setGeometry(10, 35, 300, 30);
        auto *inner = new QLineEdit(box);
        inner->setObjectName(QStringLiteral("inner"));
        inner->setGeometry(0, 0, 80, 21);
        AssignTabOrder(&form);
        // Steps over widgets without focus, such as the plain box, which a QWidget is by default.
        auto next = [](QWidget *w) {
            do
                w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus);
            return w;
        };
        QCOMPARE(next(left), right);
        QCOMPARE(next(right), inner);
        QCOMPARE(next(inner), last);
    }

    // Only actions whose category is "Data", in any letter case, are disabled, including the one
    // also placed in an action group. "Main" stays enabled. Passing false enables them again.
    void dataActionsReadOnly()
    {
        QObject window;
        auto *add = new QAction(QStringLiteral("Добавить"), &window);
        setActionCategory(add, QStringLiteral("Data"));
        auto *refresh = new QAction(QStringLiteral("Обновить"), &window);
        setActionCategory(refresh, QStringLiteral("Main"));
        auto *group = new QActionGroup(&window);
        auto *del = new QAction(QStringLiteral("Удалить"), &window);
        setActionCategory(del, QStringLiteral("DATA"));
        group->addAction(del);
        SetDataActionsReadOnly(&window, true);
        QVERIFY(!add->isEnabled());
        QVERIFY(!del->isEnabled());
        QVERIFY(refresh->isEnabled());
        SetDataActionsReadOnly(&window, false);
        QVERIFY(add->isEnabled());
        QVERIFY(del->isEnabled());
    }
};
LUMBREL_TEST(TestDesignedForm)
#include "tst_designed_form.moc"
