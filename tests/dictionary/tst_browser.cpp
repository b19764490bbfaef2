/*
 * Drives the dictionary browser TFormBrowser against BrowserFixture's fresh catalogue, whose
 * tst_Sections tree holds five rows. Each test builds a Fixture, opens a browser by caption
 * through browsertest::open and fires actions or keys; each modal dialog raised goes to the
 * handler set with answerDialogs, which inspects or fills it and returns the result code in place
 * of a user, so the handler must be set before the action that opens the dialog. Results are read
 * from the database with Fixture::value and from the tree with Browser::lines. Tests relying on
 * first-show layout delete the saved Dictionary forms key first.
 */
#include "BrowserFixture.h"
#include "TestRunner.h"
#include "browse/f_Designer.h"
#include "browse/f_Panels.h"
#include "browse/f_QuickInfo.h"
#include "dictionary/f_BrowserRegistration.h"
#include "edit/f_EditTemplate.h"
#include "platform/settings/RegistryStore.h"
#include "rights/ActionObjectLinker.h"
#include "shell/dm_main.h"
#include "shell/f_JournalForms.h"
#include "shell/f_main.h"
#include "widgets/RecordCard.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>

using browsertest::Fixture;

namespace {

// Fills the generated form's "Name" editor and presses OK.
DialogHandler fillName(const QString &name)
{
    // Dialogs other than the generated edit form are rejected untouched; for the form, the caller
    // gets whatever result clicking OK left on the dialog.
    return [name](QDialog &dialog) {
        auto *form = qobject_cast<TFormEditTemplate *>(&dialog);
        if (!form)
            return int(QDialog::Rejected);
        form->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(name);
        form->btnOK->click();
        return dialog.result();
    };
}

} // namespace

// Each slot builds its own Fixture, whose destructor clears the dialog handler, so no handler
// outlives its test.
class TestBrowser : public QObject {
    Q_OBJECT
private slots:
    void mainWindowOpensEveryDictionary_data()
    {
        // Each row names the main window's QAction by object name, the browser title it must
        // produce and the catalogue table behind it.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("table");
        QTest::newRow("category") << "actCategory"
                                  << "Категория книги"
                                  << "hl_Category";
        QTest::newRow("video") << "actVideoNositel"
                               << "Видеоноситель"
                               << "hl_TypeVideo";
        QTest::newRow("audio") << "actAudioNositel"
                               << "Аудионоситель"
                               << "hl_TypeAudio";
        QTest::newRow("other") << "actOtherNositel"
                               << "Тип"
                               << "hl_TypeOther";
        QTest::newRow("people") << "actPeople"
                                << "Люди"
                                << "hl_People";
        QTest::newRow("status") << "actStatusPeople"
                                << "Статус человека"
                                << "hl_Status";
    }
    void mainWindowOpensEveryDictionary()
    {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(QString, table);
        Fixture f;
        // Registration runs before TFormMain is built.
        RegisterDictionaryBrowsers();
        TFormMain window;
        QList<TFormBrowser *> shown;
        // Every dialog is rejected; the recorded cast is null for anything but a browser, which
        // the check below catches.
        f.answerDialogs([&](QDialog &dialog) {
            auto *browser = qobject_cast<TFormBrowser *>(&dialog);
            shown << browser;
            return int(QDialog::Rejected);
        });
        QAction *act = window.findChild<QAction *>(action);
        act->trigger();
        // Triggered twice: equal pointers show the main window reuses one browser rather than
        // building another.
        act->trigger();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0]);
        QCOMPARE(shown[0], shown[1]); // kept by the main window
        QCOMPARE(shown[0]->windowTitle(), title);
        QCOMPARE(shown[0]->MainTable()->Name, table);
        // The browser must have opened its query, be in mode 0 and have shown no message.
        QVERIFY(shown[0]->DictionaryQuery->isOpen());
        QCOMPARE(shown[0]->Mode(), 0);
        QVERIFY(f.messages.messages.isEmpty());
    }

    void addAndEditThroughGeneratedForm_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("focused");
        QTest::addColumn<QVariant>("parent");
        // Row 2 (Проза, under 1) with actAdd gives a sibling under 1; row 5 (Музыка, a root) gives
        // a root with NULL Parent_ID, an invalid QVariant; actAddChild on 3 (Поэзия) gives a child
        // of 3.
        QTest::newRow("add beside a child") << "actAdd" << qint64(2) << QVariant(1);
        QTest::newRow("add beside a root") << "actAdd" << qint64(5) << QVariant();
        QTest::newRow("add a sub-level") << "actAddChild" << qint64(3) << QVariant(3);
    }
    void addAndEditThroughGeneratedForm()
    {
        QFETCH(QString, action);
        QFETCH(qint64, focused);
        QFETCH(QVariant, parent);
        Fixture f;
        auto b = browsertest::open(QStringLiteral("Разделы"));
        // Adding a sub-level is offered in this tree dictionary.
        QVERIFY(b->actAddChild->isVisible());
        QVERIFY(b->LocateId(focused));
        f.answerDialogs(fillName(QStringLiteral("Новый")));
        b->findChild<QAction *>(action)->trigger();
        // The fixture filled ids 1 to 5, so AUTOINCREMENT gives the new row 6; Creator must be the
        // logged-in user 1.
        const qint64 id = f.value(QStringLiteral("select max(id) from tst_Sections")).toLongLong();
        QCOMPARE(id, qint64(6));
        QCOMPARE(f.value(QStringLiteral("select Name from tst_Sections where id = 6")).toString(),
                 QStringLiteral("Новый"));
        QCOMPARE(f.value(QStringLiteral("select Parent_ID from tst_Sections where id = 6")),
                 parent);
        QCOMPARE(f.value(QStringLiteral("select Creator from tst_Sections where id = 6")).toInt(),
                 1);
        QCOMPARE(b->CurrentId(), id);
        // Indent follows depth: "Новый" has 5 characters, padded to 5 at root, 7 under 1 (two
        // blanks) and 9 under 3, itself under 1 (four blanks); any parent besides NULL and 1 is
        // taken as depth two, which holds here only for row 3.
        QVERIFY(b.lines().contains(QStringLiteral("Новый").rightJustified(
            parent.isNull() ? 5 : (parent.toInt() == 1 ? 7 : 9), QLatin1Char(' '))));

        // Editing the new row through the same kind of form.
        f.answerDialogs(fillName(QStringLiteral("Другой")));
        // actEdit works on the focused row, still 6 after the add; Editor must become user 1 and
        // focus stay on 6.
        b->actEdit->trigger();
        QCOMPARE(f.value(QStringLiteral("select Name from tst_Sections where id = 6")).toString(),
                 QStringLiteral("Другой"));
        QCOMPARE(f.value(QStringLiteral("select Editor from tst_Sections where id = 6")).toInt(),
                 1);
        QCOMPARE(b->CurrentId(), id);
        // Filtered rather than matched whole, since the indent differs per data row.
        QVERIFY(!b.lines().filter(QStringLiteral("Другой")).isEmpty());
    }

    void cancelledFormChangesNothing()
    {
        Fixture f;
        auto b = browsertest::open(QStringLiteral("Разделы"));
        f.answerDialogs([](QDialog &) { return int(QDialog::Rejected); });
        b->actAdd->trigger();
        // Rejecting the form must leave the five fixture rows in both the table and the tree.
        QCOMPARE(f.value(QStringLiteral("select count(*) from tst_Sections")).toInt(), 5);
        QCOMPARE(b.lines().size(), 5);
    }

    // Actions tied by the window's linker to a rights object the user has none on are locked
    // whenever the window is shown, docked or modal, and stay locked.
    void linkedActionsFollowTheUsersRights()
    {
        Fixture f;
        f.connection.execute(
            QStringLiteral("insert into _users (id, Login, IsAdmin) values (2, 'Гость', 0)"));
        // User 2 is a non-administrator with no rights rows; the session switches to it and its
        // rights load into a fresh TdmMain, declared before the browser and so destroyed after it.
        ConnectInfo.UserId = 2;
        TdmMain module;
        module.RightChecker = std::make_unique<TRightChecker>();
        db::Query scratch(&f.connection);
        module.RightChecker->LoadRights(scratch, 2);
        auto b = browsertest::open(QStringLiteral("Разделы"));
        // Each link reads action;object;number: actDel is tied to a name with no catalogue object,
        // actEdit to the dictionary's own table; nothing is locked until the window is shown.
        b->AOLinker->Links = {QStringLiteral("actDel;NoSuchObject;1"),
                              QStringLiteral("actEdit;tst_Sections;1")};
        QVERIFY(b->actDel->isEnabled());
        bool delInModal = true, editInModal = false;
        // The handler samples both actions while the modal loop runs; delInModal starts true so a
        // handler that never ran fails.
        f.answerDialogs([&](QDialog &) {
            delInModal = b->actDel->isEnabled();
            editInModal = b->actEdit->isEnabled();
            return int(QDialog::Rejected);
        });
        b->ShowModal();
        QVERIFY(!delInModal);
        QVERIFY(editInModal);
        b->show();
        // Shown modeless and updated again, the same locking must hold.
        b->UpdateActions();
        QVERIFY(!b->actDel->isEnabled());
        QVERIFY(b->actEdit->isEnabled());
    }

    void flatListHasNoSubLevelNorCut()
    {
        Fixture f;
        f.connection.execute(QStringLiteral("insert into hl_Status (id, Name) values (1, 'Друг')"));
        auto b = browsertest::open(QStringLiteral("Статус человека"));
        // hl_Status has only the row inserted here; a flat list hides add-child, disables cutting,
        // keeps editing and draws no root decoration.
        QCOMPARE(b.lines(), QStringList{QStringLiteral("Друг")});
        QVERIFY(!b->actAddChild->isVisible());
        QVERIFY(!b->actCutNodes->isEnabled());
        QVERIFY(b->actEdit->isEnabled());
        QVERIFY(!b->tlMain->view()->rootIsDecorated());
        // A list with rows exports; printing needs no printer.
        QVERIFY(b->actToExcel->isEnabled());
        QVERIFY(b->ActPrint->isEnabled());
    }

    // Five columns are too many to fit: on first show the first column fits its content and
    // every other column is 150 wide, also after F5; fewer columns are fitted to the tree.
    void columnsAre150WideOnFirstShow()
    {
        Fixture f;
        // Clearing saved layouts makes this a first show; tst_Wide catalogues five plain columns A
        // to E and holds one row.
        RegistryStore().deleteKey(QStringLiteral("\\Software\\Veltar\\Forms\\Dictionary"));
        f.connection.execute(QStringLiteral(R"(
create table tst_Wide (id INTEGER PRIMARY KEY AUTOINCREMENT, A VARCHAR(50), B VARCHAR(50),
  C VARCHAR(50), D VARCHAR(50), E VARCHAR(50), Del BOOLEAN NOT NULL DEFAULT 0,
  Creator INTEGER, Editor INTEGER, DateCreate DATETIME, DateEdit DATETIME);
insert into _objects (id, Parent_ID, Name, LocalName, ObjectsTypes_id) values
  (9220, NULL, 'tst_Wide', 'Широкий', 1), (9221, 9220, 'A', 'А', 2), (9222, 9220, 'B', 'Б', 2),
  (9223, 9220, 'C', 'В', 2), (9224, 9220, 'D', 'Г', 2), (9225, 9220, 'E', 'Д', 2);
insert into _tables (object_id, IsTree, HaveHistory, LineInfo, SelectOnlyChild) values
  (9220, 0, 0, 'tst_Wide.A', 0);
insert into _columns (object_id, IsLink, Link_Table_ID, Required, Ord) values
  (9221, 0, NULL, 0, 1), (9222, 0, NULL, 0, 2), (9223, 0, NULL, 0, 3), (9224, 0, NULL, 0, 4),
  (9225, 0, NULL, 0, 5);
insert into tst_Wide (A, B, C, D, E) values ('один', 'два', 'три', 'четыре', 'пять');
)"));
        auto b = browsertest::open(QStringLiteral("Широкий"));
        b->resize(1200, 400);
        b->show();
        // Widths are read only once the window is exposed and the header laid out at 1200 wide.
        QVERIFY(QTest::qWaitForWindowExposed(b.form.get()));
        QHeaderView *header = b->tlMain->view()->header();
        QCOMPARE(header->count(), 5);
        QVERIFY(!b->actFitInTree->isChecked());
        auto widths = [header] {
            QList<int> list;
            // Column 0 is skipped: it is sized to content, checked below as the larger of the
            // view's and header's hints.
            for (int c = 1; c < header->count(); ++c)
                list << header->sectionSize(c);
            return list;
        };
        const QList<int> wide{150, 150, 150, 150};
        QCOMPARE(widths(), wide);
        const QAbstractItemView *view = b->tlMain->view();
        QCOMPARE(header->sectionSize(0),
                 qMax(view->sizeHintForColumn(0), header->sectionSizeHint(0)));
        // Refreshing must keep the 150 widths and leave fitting off.
        b->actRefresh->trigger();
        QCOMPARE(widths(), wide);
        QVERIFY(!b->actFitInTree->isChecked());

        auto narrow = browsertest::open(QStringLiteral("Разделы"));
        narrow->show();
        QVERIFY(QTest::qWaitForWindowExposed(narrow.form.get()));
        // tst_Sections catalogues only Name, so its browser fits columns to the tree.
        QVERIFY(narrow->actFitInTree->isChecked());
    }

    // "Информация" is docked on the right and follows the focused row; "Настройка..." and
    // "Панели..." open their dialogs over this tree and its panels.
    void sideWindowsOfTheDictionary()
    {
        Fixture f;
        RegistryStore().deleteKey(QStringLiteral("\\Software\\Veltar\\Forms\\Dictionary"));
        auto b = browsertest::open(QStringLiteral("Разделы"));
        b->resize(800, 400);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.form.get()));
        // With the layout cleared, Информация starts visible on the right; its card shows the one
        // catalogued column and follows focus from row 1 Книги to 5 Музыка.
        QVERIFY(b->panQuickInfo->isVisible());
        QCOMPARE(b->frame->dockWidgetArea(b->panQuickInfo), Qt::RightDockWidgetArea);
        QCOMPARE(b->panQuickInfo->windowTitle(), QStringLiteral("Информация"));
        widgets::RecordCard *card = b->frmQuickInfo->insQuickInfo;
        QCOMPARE(card->lineCount(), 1);
        QCOMPARE(card->captionAt(0), QStringLiteral("Название"));
        QCOMPARE(card->valueAt(0), QStringLiteral("Книги"));
        QVERIFY(b->LocateId(5));
        QCOMPARE(card->valueAt(0), QStringLiteral("Музыка"));

        QVERIFY(b->actDesign->isEnabled());
        QVERIFY(b->actDesignPanels->isEnabled());
        QVERIFY(b->tbMain->actions().contains(b->actDesignPanels));
        QStringList listed;
        // The panels dialog lists panel names; unchecking the first and pressing OK must hide
        // Информация.
        f.answerDialogs([&listed](QDialog &dialog) {
            auto *panels = qobject_cast<TFormPanels *>(&dialog);
            if (!panels)
                return int(QDialog::Rejected);
            PanelListModel &model = *panels->panels();
            for (int row = 0; row < model.rowCount(); ++row)
                listed << model.index(row).data().toString();
            if (!listed.isEmpty())
                model.setData(model.index(0), Qt::Unchecked, Qt::CheckStateRole);
            panels->btnOK->click();
            return panels->result();
        });
        b->actDesignPanels->trigger();
        QCOMPARE(listed, QStringList{QStringLiteral("Информация")});
        QVERIFY(b->panQuickInfo->isHidden());

        f.answerDialogs([](QDialog &dialog) {
            auto *designer = qobject_cast<TFormDesigner *>(&dialog);
            if (!designer)
                return int(QDialog::Rejected);
            DesignerModel &model = *designer->columns();
            // Row 0, column 1 of the designer's model is set to "Справа"; the dataset's column 0
            // must then report alignment 1.
            model.setData(model.index(0, 1), QStringLiteral("Справа"), Qt::EditRole);
            designer->btnOK->click();
            return designer->result();
        });
        b->actDesign->trigger();
        QCOMPARE(b->Dataset->columnAlignment(0), 1); // right
    }

    // A chooser's OK/Отмена strip belongs to its own window, not to a docked one.
    void okStripOnlyInAWindowOfItsOwn()
    {
        Fixture f;
        auto b = browsertest::open(QStringLiteral("Разделы"));
        // Mode 2 shows the bottom strip; isVisibleTo judges it relative to the form, so nothing is
        // shown on screen. As a child widget the strip hides, and as a top-level window again it
        // returns.
        b->SetMode(2);
        QVERIFY(b->panBottom->isVisibleTo(b.form.get()));
        QWidget tab;
        b->setParent(&tab, Qt::Widget);
        QVERIFY(!b->panBottom->isVisibleTo(b.form.get()));
        b->setParent(nullptr, Qt::Window);
        QVERIFY(b->panBottom->isVisibleTo(b.form.get()));
    }

    void searchFindsAndF3GoesOn()
    {
        Fixture f;
        auto b = browsertest::open(QStringLiteral("Разделы"));
        b->show();
        // The window must be active for key clicks to reach its shortcuts.
        QApplication::setActiveWindow(b.form.get());
        QVERIFY(QTest::qWaitForWindowActive(b.form.get()));
        QTest::keyClick(b->tlMain->view(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(b->tbSearch->isVisible());
        b->edSearch->setText(QStringLiteral("ро"));
        // "ро" first matches Проза (2) in display order, as Книги lacks it.
        QTest::keyClick(b->edSearch, Qt::Key_Return);
        QCOMPARE(b->CurrentId(), qint64(2)); // Проза
        QCOMPARE(b->actFindNext->shortcut(), QKeySequence(Qt::Key_F3));
        QTest::keyClick(b->tlMain->view(), Qt::Key_F3);
        // F3 continues past Проза; Поэзия lacks the letters and Романы matches only with case
        // ignored.
        QCOMPARE(b->CurrentId(), qint64(4)); // Романы, ignoring case
        QTest::keyClick(b->tlMain->view(), Qt::Key_F, Qt::AltModifier);
        QVERIFY(!b->tbSearch->isVisible());
    }

    void layoutSavedWithAltSAndRestored()
    {
        Fixture f;
        RegistryStore().deleteKey(QStringLiteral("\\Software\\Veltar\\Forms\\Dictionary"));
        int width = 0;
        {
            auto b = browsertest::open(QStringLiteral("Разделы"));
            // The layout key joins the forms key, the table name, an underscore and the class
            // name.
            QCOMPARE(
                b->LayoutKey(),
                QStringLiteral("\\Software\\Veltar\\Forms\\Dictionary\\tst_Sections_TFormBrowser"));
            b->show();
            QApplication::setActiveWindow(b.form.get());
            QVERIFY(QTest::qWaitForWindowActive(b.form.get()));
            // Fitting starts on for this one-column tree, so one trigger turns it off and lets the
            // manual width stand.
            b->actFitInTree->trigger(); // columns no longer fitted to the tree
            QVERIFY(!b->actFitInTree->isChecked());
            b->tlMain->view()->header()->resizeSection(0, 233);
            b->resize(500, 333);
            QTest::keyClick(b->tlMain->view(), Qt::Key_S, Qt::AltModifier);
            // The width is read after Alt+S saves; leaving the scope destroys this browser before
            // the second opens.
            width = b->tlMain->view()->header()->sectionSize(0);
        }
        RegistryStore store;
        const QString key =
            QStringLiteral("\\Software\\Veltar\\Forms\\Dictionary\\tst_Sections_TFormBrowser");
        // Alt+S must have written the form geometry and the tree and toolbar controls under the
        // layout key.
        QVERIFY(store.keyExists(key + QStringLiteral("\\Form")));
        QVERIFY(store.keyExists(key + QStringLiteral("\\Controls\\tlMain")));
        QVERIFY(store.keyExists(key + QStringLiteral("\\Controls\\tbMain")));

        auto again = browsertest::open(QStringLiteral("Разделы"));
        // Settings load on show, not creation: the handler reads the modal dialog's height, which
        // must be the saved 333, and the column width and fit setting must match afterwards.
        QVERIFY(!again->SettingsLoaded);
        int height = 0;
        f.answerDialogs([&](QDialog &dialog) {
            height = dialog.height();
            return int(QDialog::Rejected);
        });
        again->ShowModal();
        QCOMPARE(height, 333);
        QVERIFY(again->SettingsLoaded);
        QCOMPARE(again->tlMain->view()->header()->sectionSize(0), width);
        QVERIFY(!again->actFitInTree->isChecked());
    }
};

LUMBREL_TEST(TestBrowser)
#include "tst_browser.moc"
