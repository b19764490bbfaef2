/*
 * Builds the catalogue window on top of TFormMainTemplate from two static tables. Each journal
 * becomes a checkable action that opens or hides a tab, and each dictionary becomes an action that
 * opens a kept top-level window. Forms come from factories looked up by action name. A missing
 * journal factory gets a placeholder form, while a missing dictionary factory makes its action do
 * nothing.
 */
#include "f_main.h"
#include "f_JournalForms.h"
#include "f_PageControl.h"
#include "platform/messages/Messages.h"
#include "platform/ui/DialogRunner.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>

const QList<TFormMain::Journal> &TFormMain::journals()
{
    static const QList<Journal> list = {
        {"actBooks", "Книги", "TFormBooks"},
        {"actAudio", "Аудио", "TFormAudio"},
        {"actVideo", "Видео", "TFormVideo"},
        {"actOther", "Другое", "TFormOther"},
        {"actLocation", "Журнал выдачи", "TFormLocation"},
    };
    return list;
}

const QList<TFormMain::Dictionary> &TFormMain::dictionaries()
{
    static const QList<Dictionary> list = {
        {"actCategory", "Категория книги", "Категория книги"},
        {"actVideoNositel", "Видеоноситель", "Видеоноситель"},
        {"actAudioNositel", "Аудионоситель", "Аудионоситель"},
        {"actOtherNositel", "Тип вещей", "Тип"},
        {nullptr, nullptr, nullptr}, // separator
        {"actPeople", "Люди", ""},
        {"actStatusPeople", "Статус человека", "Статус человека"},
    };
    return list;
}

TFormMain::TFormMain(QWidget *parent) : TFormMainTemplate(parent)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Lumbrel"));
    // The settings menu stays: it is the only way to the theme dialog.
    pcMain->setTabWidth(0);

    tbiRegistre = new QMenu(QStringLiteral("Журналы"), menuLine);
    tbiRegistre->setObjectName(QStringLiteral("tbiRegistre"));
    tbiDictionaries = new QMenu(QStringLiteral("Справочники"), menuLine);
    tbiDictionaries->setObjectName(QStringLiteral("tbiDictionaries"));
    // Both menus go in before tbiActions, giving the order tbiRegistre, tbiDictionaries,
    // tbiActions, TBXOptions, tbiHelp.
    menuLine->insertMenu(tbiActions->menuAction(), tbiRegistre);
    menuLine->insertMenu(tbiActions->menuAction(), tbiDictionaries);

    for (const Journal &journal : journals()) {
        auto *action = new QAction(QString::fromUtf8(journal.caption), this);
        action->setObjectName(QString::fromUtf8(journal.action));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this,
                [this, action, journal] { toggleJournal(action, journal); });
        tbiRegistre->addAction(action);
    }
    for (const Dictionary &dictionary : dictionaries()) {
        if (!dictionary.action) {
            tbiDictionaries->addSeparator();
            continue;
        }
        auto *action = new QAction(QString::fromUtf8(dictionary.caption), this);
        action->setObjectName(QString::fromUtf8(dictionary.action));
        action->setProperty("dictionary", QString::fromUtf8(dictionary.name));
        connect(action, &QAction::triggered, this, [this, action] { openDictionary(action); });
        tbiDictionaries->addAction(action);
    }

    // Each trigger checks its action and opens its tab, so these four journals are open at start,
    // and actLocation only when asked for.
    for (const char *name : {"actBooks", "actAudio", "actVideo", "actOther"})
        findChild<QAction *>(QLatin1String(name))->trigger();
    // Each OpenTab made its own page current, so the first tab is selected again afterwards.
    pcMain->setCurrentIndex(0);
    for (const MainWindowExtensions::Extension &extension : MainWindowExtensions::extensions())
        extension(this);
    UpdateActionsMenu();
}

void TFormMain::toggleJournal(QAction *action, const Journal &journal)
{
    // Triggering a checkable action has already inverted its checked state.
    const QString formClass = QString::fromUtf8(journal.formClass);
    const QString caption = action->text();
    JournalForms::Factory factory = JournalForms::factory(action->objectName());
    if (!factory)
        factory = [formClass, caption] { return new TFormJournalPlaceholder(formClass, caption); };
    // OpenTab always shows and selects the tab, even when unchecking; the lines below then hide
    // it. The page and its form are kept, and the next check finds them again.
    QWidget *page = OpenTab(formClass, factory, caption);
    const int index = pcMain->indexOf(page);
    pcMain->setTabVisible(index, action->isChecked());
    if (!action->isChecked())
        TabHidden(page);
}

void TFormMain::openDictionary(QAction *action)
{
    // The reference creates an empty entry on first use. A QPointer entry turns null when its
    // window is deleted, so the next call builds a new window.
    QPointer<QWidget> &window = m_dictionaryWindows[action->objectName()];
    if (!window) {
        const DictionaryForms::Factory factory = DictionaryForms::factory(action->objectName());
        if (!factory)
            return; // the dictionary windows are not plugged in yet
        try {
            window = factory();
        } catch (const std::exception &error) {
            ShowError(error);
            return;
        }
        if (!window)
            return;
        // Reparented as a top-level window owned by the main window, so it is deleted along with
        // it.
        window->setParent(this, window->windowFlags() | Qt::Window);
    }
    // A caller may ask for one row to be focused (a search hit).
    const QVariant focus = action->property("focusId");
    if (focus.isValid())
        QMetaObject::invokeMethod(window.data(), "LocateId", Q_ARG(qint64, focus.toLongLong()));
    // Dialogs run through runDialog. Other windows are shown application-modal and the call
    // returns at once.
    if (auto *dialog = qobject_cast<QDialog *>(window.data())) {
        runDialog(*dialog);
    } else {
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    }
}

QWidget *TFormMain::dictionaryWindow(const QString &actionName) const
{
    return m_dictionaryWindows.value(actionName);
}
