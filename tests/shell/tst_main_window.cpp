/*
 * Drives the main window TFormMain through its journal tabs, menus, theme dialog, tab dragging,
 * shortcut priority, saved layout and dictionary windows. Journal and dictionary forms come from
 * factories registered per action name. That lets a test put FakeJournal behind the books action,
 * but the factory must be removed again afterwards. init and cleanup remove it and delete the
 * stored window layout, so each window starts from defaults. Helpers find actions by object name
 * and read tab captions in index order.
 */
#include "RecordingMessages.h"
#include "TestRunner.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/ThemeSwitcher.h"
#include "shell/f_JournalForms.h"
#include "shell/f_PageControl.h"
#include "shell/f_main.h"
#include "shell/f_switch_theme.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

namespace {

// A journal form with its own actions menu, an editor and one shortcut of its own.
class FakeJournal : public QWidget {
public:
    // Carries the same formClass value as the books form. pmActions is the menu the window mirrors
    // in its actions toolbar. The Ctrl+K of actFind only fires while focus is in the form or one
    // of its children.
    FakeJournal()
    {
        setProperty("formClass", QStringLiteral("TFormBooks"));
        pmActions = new QMenu(this);
        pmActions->setObjectName(QStringLiteral("pmActions"));
        actAdd = pmActions->addAction(QStringLiteral("Добавить"));
        actEdit = pmActions->addAction(QStringLiteral("Изменить"));
        actFind = new QAction(QStringLiteral("Найти"), this);
        actFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
        actFind->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(actFind);
        editor = new QLineEdit(this);
    }
    QMenu *pmActions;
    QAction *actAdd, *actEdit, *actFind;
    QLineEdit *editor;
};

// Looks an action up among all descendants of the window by object name, giving null if there is
// none.
QAction *action(TFormMain &window, const char *name)
{
    return window.findChild<QAction *>(QLatin1String(name));
}

// Captions of all tabs in index order, hidden tabs included, since hiding a tab keeps it in the
// count.
QStringList tabTexts(TFormMain &window)
{
    QStringList texts;
    for (int i = 0; i < window.pcMain->count(); ++i)
        texts << window.pcMain->tabText(i);
    return texts;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Without this, a window would start from whatever geometry and toolbars an earlier test
        // closed with.
        RegistryStore().deleteKey(TFormMainTemplate::layoutKey());
        // Drops any FakeJournal factory left by a failed test, so the real books form is built.
        JournalForms::unregisterFactory(QStringLiteral("actBooks"));
    }
    void cleanup() { JournalForms::unregisterFactory(QStringLiteral("actBooks")); }

    void fourJournalsOpenAtStart()
    {
        TFormMain window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Lumbrel"));
        // Four journals open at start with the first one active, while the lending journal stays
        // closed.
        QCOMPARE(tabTexts(window), (QStringList{"Книги", "Аудио", "Видео", "Другое"}));
        QCOMPARE(window.activePage(), window.pcMain->widget(0));
        QCOMPARE(window.activePage()->objectName(), QStringLiteral("tabTFormBooks"));
        for (const char *name : {"actBooks", "actAudio", "actVideo", "actOther"})
            QVERIFY(action(window, name)->isChecked());
        QVERIFY(!action(window, "actLocation")->isChecked());
        // The settings menu is the way to the theme dialog.
        QVERIFY(window.TBXOptions->menuAction()->isVisible());
    }

    // Each row names an action, its caption and the title of the top-level menu that must hold it.
    void menusHoldEveryAction_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("menu");
        const QString journals = QStringLiteral("Журналы"), dicts = QStringLiteral("Справочники");
        QTest::newRow("books") << "actBooks"
                               << "Книги" << journals;
        QTest::newRow("audio") << "actAudio"
                               << "Аудио" << journals;
        QTest::newRow("video") << "actVideo"
                               << "Видео" << journals;
        QTest::newRow("other") << "actOther"
                               << "Другое" << journals;
        QTest::newRow("lending") << "actLocation"
                                 << "Журнал выдачи" << journals;
        QTest::newRow("category") << "actCategory"
                                  << "Категория книги" << dicts;
        QTest::newRow("video carrier") << "actVideoNositel"
                                       << "Видеоноситель" << dicts;
        QTest::newRow("audio carrier") << "actAudioNositel"
                                       << "Аудионоситель" << dicts;
        QTest::newRow("things") << "actOtherNositel"
                                << "Тип вещей" << dicts;
        QTest::newRow("people") << "actPeople"
                                << "Люди" << dicts;
        QTest::newRow("status") << "actStatusPeople"
                                << "Статус человека" << dicts;
        QTest::newRow("about") << "actAbout"
                               << "О программе..."
                               << "Справка";
        QTest::newRow("site") << "actPelko"
                              << "Сайт Pelko Software..."
                              << "Справка";
        QTest::newRow("theme") << "ActSelectTheme"
                               << "Стиль оформления"
                               << "Настройка";
    }
    void menusHoldEveryAction()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, menu);
        TFormMain window;
        QAction *found = window.findChild<QAction *>(name);
        QVERIFY(found);
        QCOMPARE(found->text(), caption);
        QMenu *owner = nullptr;
        // The owning menu is found by title among the menu bar's entries.
        for (QAction *entry : window.menuLine->actions())
            if (entry->menu() && entry->menu()->title() == menu)
                owner = entry->menu();
        QVERIFY(owner);
        QVERIFY(owner->actions().contains(found));
    }

    // The theme action of the main window opens the dialog over the window; OK keeps the
    // theme chosen there.
    void themeDialogRunsFromTheMainWindow()
    {
        TFormMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Starts from the default theme so the switch to another one can be observed.
        tbxSwitcher().applyTheme(QStringLiteral("Vandrel"));
        QWidget *parentSeen = nullptr;
        // The dialog is modal and blocks inside trigger. The checks therefore run from a zero
        // timer that fires inside the dialog's own event loop.
        QTimer::singleShot(0, qApp, [&] {
            auto *dialog = qobject_cast<TFormSwitchTheme *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            parentSeen = dialog->parentWidget();
            const auto items =
                dialog->list->findItems(QStringLiteral("Nocturne"), Qt::MatchExactly);
            QVERIFY(!items.isEmpty());
            dialog->list->setCurrentItem(items.first());
            dialog->btnOK->click();
        });
        window.ActSelectTheme->trigger();
        // The dialog is parented to the main window itself.
        QCOMPARE(parentSeen, &window);
        QCOMPARE(tbxSwitcher().currentTheme(), QStringLiteral("Nocturne"));
        // The maker's name in the logo follows the theme's text colour.
        QAction *logo = window.findChild<QAction *>(QStringLiteral("tbiPelkoBtn"));
        QVERIFY(logo);
        const QImage image = logo->icon().pixmap(QSize(177, 16)).toImage();
        int lightest = 0;
        // Only strongly opaque pixels count, so soft edges and the transparent background do not
        // pull the maximum down.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 18; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 200)
                    lightest = qMax(lightest, QColor(image.pixel(x, y)).lightness());
        QVERIFY(lightest > 150);
        // Restores the default theme and deletes the choice that OK stored, so later tests see
        // nothing stored.
        tbxSwitcher().applyTheme(QStringLiteral("Vandrel"));
        RegistryStore().deleteKey(themeSettingsKey());
    }

    void journalActionTogglesItsTab()
    {
        TFormMain window;
        QAction *books = action(window, "actBooks");
        QWidget *page = window.pcMain->widget(0);
        QWidget *form = TFormMainTemplate::pageForm(page);
        QVERIFY(form);

        // Unchecking hides the tab rather than removing it, and the next tab becomes active.
        books->trigger();
        QVERIFY(!books->isChecked());
        QVERIFY(!window.pcMain->isTabVisible(0));
        QCOMPARE(window.activePage(), window.pcMain->widget(1)); // Аудио

        // Checking again shows the same page with the same form. The count staying at 4 shows that
        // no new form was built.
        books->trigger();
        QVERIFY(window.pcMain->isTabVisible(0));
        QCOMPARE(window.activePage(), page);
        QCOMPARE(TFormMainTemplate::pageForm(page), form);
        QCOMPARE(window.pcMain->count(), 4);

        // A journal that was not open gets a new tab, which is appended and made active.
        action(window, "actLocation")->trigger();
        QCOMPARE(window.pcMain->count(), 5);
        QCOMPARE(window.activePage()->objectName(), QStringLiteral("tabTFormLocation"));
    }

    void hidingTheLastTabLeavesNoActivePage()
    {
        // FakeJournal has actions, so the actions toolbar is filled while books is active.
        JournalForms::registerFactory(QStringLiteral("actBooks"), [] { return new FakeJournal; });
        TFormMain window;
        QVERIFY(!window.tbiActions->actions().isEmpty());
        // Hiding the other three first leaves books as the last visible tab. Hiding it too leaves
        // no active page and an empty toolbar.
        for (const char *name : {"actAudio", "actVideo", "actOther", "actBooks"})
            action(window, name)->trigger();
        QCOMPARE(window.activePage(), nullptr);
        QVERIFY(window.tbiActions->actions().isEmpty());
    }

    void actionsMenuShowsTheActiveForm()
    {
        JournalForms::registerFactory(QStringLiteral("actBooks"), [] { return new FakeJournal; });
        TFormMain window;
        auto *journal =
            static_cast<FakeJournal *>(TFormMainTemplate::pageForm(window.activePage()));
        // The toolbar holds the form's own QAction objects in menu order.
        QCOMPARE(window.tbiActions->actions(), journal->pmActions->actions());
        journal->actEdit->setEnabled(false); // the same action, not a copy
        QVERIFY(!window.tbiActions->actions().at(1)->isEnabled());

        QAction *later = journal->pmActions->addAction(QStringLiteral("Удалить"));
        // An action added to the menu later may reach the toolbar only after a turn of the event
        // loop, hence the retrying check.
        QTRY_VERIFY(window.tbiActions->actions().contains(later));

        window.pcMain->setCurrentIndex(1); // a journal without actions
        QVERIFY(window.tbiActions->actions().isEmpty());
        window.pcMain->setCurrentIndex(0);
        QCOMPARE(window.tbiActions->actions(), journal->pmActions->actions());
    }

    void draggingTheActiveTabMovesIt()
    {
        TFormMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTabBar *bar = window.pcMain->tabBar();
        QWidget *books = window.pcMain->widget(0);
        // QTest's mouse move carries no pressed button, so the move is sent as a QMouseEvent with
        // the left button held.
        auto drag = [bar](const QPoint &from, const QPoint &to) {
            QTest::mousePress(bar, Qt::LeftButton, {}, from);
            QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(bar, &move);
            QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
        };
        // Dropping the first tab onto the third moves books to index 2 and shifts audio and video
        // one place left.
        drag(bar->tabRect(0).center(), bar->tabRect(2).center());
        QCOMPARE(window.pcMain->indexOf(books), 2);
        QCOMPARE(tabTexts(window), (QStringList{"Аудио", "Видео", "Книги", "Другое"}));

        // A drop where there is no tab changes nothing.
        const QPoint empty(bar->tabRect(3).right() + 40, bar->tabRect(3).center().y());
        QCOMPARE(bar->tabAt(empty), -1);
        drag(bar->tabRect(2).center(), empty);
        QCOMPARE(window.pcMain->indexOf(books), 2);

        // A press on a tab that is not active starts no drag of another page.
        drag(bar->tabRect(0).center() + QPoint(0, 0), bar->tabRect(1).center());
        QCOMPARE(tabTexts(window), (QStringList{"Аудио", "Видео", "Книги", "Другое"}));
    }

    void theActiveFormTakesItsShortcutFirst()
    {
        JournalForms::registerFactory(QStringLiteral("actBooks"), [] { return new FakeJournal; });
        TFormMain window;
        // Uses the same Ctrl+K as the form's find action but sits on the main window, so the two
        // compete for the key.
        auto *mainAction = new QAction(QStringLiteral("main"), &window);
        mainAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
        window.addAction(mainAction);
        window.show();
        // Shortcuts fire only in the active window.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *journal =
            static_cast<FakeJournal *>(TFormMainTemplate::pageForm(window.activePage()));
        QSignalSpy formRuns(journal->actFind, &QAction::triggered);
        QSignalSpy mainRuns(mainAction, &QAction::triggered);

        journal->editor->setFocus();
        QTest::keyClick(journal->editor, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(formRuns.count(), 1);
        QCOMPARE(mainRuns.count(), 0);
        // The action consumes the key, so the line edit receives no K.
        QVERIFY(journal->editor->text().isEmpty());

        // Focus outside the form: the form still comes first.
        window.pcMain->tabBar()->setFocus();
        QTest::keyClick(window.pcMain->tabBar(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(formRuns.count(), 2);
        QCOMPARE(mainRuns.count(), 0);

        // A disabled form action does not take the key; neither does another tab's form.
        journal->actFind->setEnabled(false);
        // With the form's action disabled, the window's action gets the key.
        QTest::keyClick(window.pcMain->tabBar(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(mainRuns.count(), 1);
        journal->actFind->setEnabled(true);
        // With another tab active, the books form's action no longer takes the key even though it
        // is enabled again.
        window.pcMain->setCurrentIndex(1);
        QTest::keyClick(window.pcMain->tabBar(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(mainRuns.count(), 2);
        QCOMPARE(formRuns.count(), 2);
    }

    void layoutWrittenOnCloseAndReadByTheNextWindow()
    {
        {
            TFormMain window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.move(120, 80);
            window.resize(800, 600);
            window.tbxPelko->hide();
            // Closing writes the layout, and leaving the scope destroys the window before the next
            // one reads it.
            window.close();
        }
        RegistryStore store;
        // Each toolbar gets a subkey named after it under the window's layout key.
        QVERIFY(store.keyExists(TFormMainTemplate::layoutKey() + "\\TBXToolBar1"));
        QVERIFY(store.keyExists(TFormMainTemplate::layoutKey() + "\\tbxPelko"));
        TFormMain next;
        // The new window restores geometry and hidden toolbars on construction, before it is ever
        // shown.
        QCOMPARE(next.pos(), QPoint(120, 80));
        QCOMPARE(next.size(), QSize(800, 600));
        QVERIFY(next.tbxPelko->isHidden());
        QVERIFY(!next.TBXToolBar1->isHidden());
    }

    void dictionaryActionsWithoutWindowsDoNothing()
    {
        testsupport::RecordingMessages messages;
        TFormMain window;
        // No dictionary factory is registered for this action, so triggering it creates nothing
        // and shows no message.
        action(window, "actCategory")->trigger();
        QCOMPARE(window.dictionaryWindow(QStringLiteral("actCategory")), nullptr);
        QVERIFY(messages.messages.isEmpty());
    }

    void dictionaryWindowIsKept()
    {
        int made = 0;
        // The factory counts how often it builds a window.
        DictionaryForms::registerFactory(QStringLiteral("actPeople"), [&made] {
            ++made;
            return new QWidget;
        });
        TFormMain window;
        action(window, "actPeople")->trigger();
        QWidget *first = window.dictionaryWindow(QStringLiteral("actPeople"));
        QVERIFY(first);
        // The window survives closing. The second trigger brings back the same one without calling
        // the factory again, so made stays 1.
        first->close();
        action(window, "actPeople")->trigger();
        QCOMPARE(window.dictionaryWindow(QStringLiteral("actPeople")), first);
        QCOMPARE(made, 1);
        DictionaryForms::unregisterFactory(QStringLiteral("actPeople"));
    }
};
LUMBREL_TEST(TestMainWindow)
#include "tst_main_window.moc"
