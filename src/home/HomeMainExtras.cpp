/*
 * Adds the home catalogue's extra commands to the main window and keeps an overdue count in its
 * status bar. One HomeMainExtras object, parented to the main window, creates the debtors, search,
 * trash and import actions. Debtors, search and trash each open a tool window that is built once
 * and then reused until it is closed and deleted. Debtors and search hand a chosen row back
 * through callbacks, which open the matching journal tab and locate the row by id. Trash and an
 * accepted import refresh the open journals and notify TLendingEvents, whose changed signal
 * recounts the overdue items.
 */
#include "HomeMainExtras.h"

#include "CatalogueBackup.h"
#include "HomeJournal.h"
#include "LendingEvents.h"
#include "Overdue.h"
#include "browse/BrowseGrid.h"
#include "f_CatalogueSearch.h"
#include "f_CopyCatalogue.h"
#include "f_Debtors.h"
#include "f_Import.h"
#include "f_Trash.h"
#include "platform/db/Connection.h"
#include "platform/messages/Messages.h"
#include "platform/ui/DialogRunner.h"
#include "shell/ConnectInfo.h"
#include "shell/f_JournalForms.h"
#include "shell/f_PageControl.h"
#include "shell/f_main.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

namespace {

// A journal's window, opened and made the active tab; actionName is its menu action.
THomeJournal *showJournal(TFormMain *main, const QString &actionName)
{
    // The action is looked up by object name among the main window's children; an unknown name
    // opens nothing and returns null.
    auto *action = main->findChild<QAction *>(actionName);
    if (!action)
        return nullptr;
    // An unchecked action opens its journal by triggering it. A checked one means the tab exists,
    // so OpenTab is called with the form class registered for that action in TFormMain::journals()
    // and the factory from JournalForms.
    if (!action->isChecked()) {
        action->trigger();
    } else {
        for (const TFormMain::Journal &journal : TFormMain::journals())
            if (actionName == QLatin1String(journal.action))
                main->OpenTab(QString::fromUtf8(journal.formClass),
                              JournalForms::factory(actionName), action->text());
    }
    // The journal is taken from whatever page is active afterwards; the cast gives null when that
    // page holds some other kind of form.
    return qobject_cast<THomeJournal *>(TFormMainTemplate::pageForm(main->activePage()));
}

// The journal action of an item kind; empty for the people.
QString journalAction(qint32 kind)
{
    // Any kind not listed, the people among them, gives an empty string, which openFound reads as
    // "not a journal".
    switch (kind) {
    case home::KindBooks:
        return QStringLiteral("actBooks");
    case home::KindAudio:
        return QStringLiteral("actAudio");
    case home::KindVideo:
        return QStringLiteral("actVideo");
    case home::KindOther:
        return QStringLiteral("actOther");
    default:
        return {};
    }
}

class HomeMainExtras : public QObject {
public:
    // The main window is the QObject parent, so this object lives and dies with it.
    explicit HomeMainExtras(TFormMain *main) : QObject(main), m_main(main)
    {
        setObjectName(QStringLiteral("HomeMainExtras"));
        m_count = new QLabel(main);
        m_count->setObjectName(QStringLiteral("lbOverdue"));
        // A permanent status-bar widget sits at the right and is not hidden by temporary status
        // messages.
        main->statusBar()->addPermanentWidget(m_count);

        auto *debtors = new QAction(QStringLiteral("Должники"), main);
        debtors->setObjectName(QStringLiteral("actDebtors"));
        debtors->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
        // The action is added to the main window as well as the toolbar, so its shortcut fires
        // from anywhere in the window.
        main->addAction(debtors);
        main->tbiRegistre->addSeparator();
        main->tbiRegistre->addAction(debtors);
        connect(debtors, &QAction::triggered, this, &HomeMainExtras::openDebtors);

        auto *search = new QAction(QStringLiteral("Поиск по каталогу"), main);
        search->setObjectName(QStringLiteral("actCatalogueSearch"));
        search->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
        main->addAction(search);
        main->tbiRegistre->addAction(search);
        connect(search, &QAction::triggered, this, &HomeMainExtras::openSearch);

        auto *trash = new QAction(QStringLiteral("Корзина"), main);
        trash->setObjectName(QStringLiteral("actTrash"));
        trash->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
        main->addAction(trash);
        main->tbiRegistre->addAction(trash);
        connect(trash, &QAction::triggered, this, &HomeMainExtras::openTrash);

        // Both objects are parented to the main window, which owns them; nothing here keeps a
        // pointer to them.
        new TCatalogueBackup(main);
        new TCatalogueCopyAction(main);
        auto *import = new QAction(QStringLiteral("Импорт..."), main);
        import->setObjectName(QStringLiteral("actImport"));
        import->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
        connect(import, &QAction::triggered, this, &HomeMainExtras::openImport);
        // Import goes into the catalogue menu rather than onto the toolbar.
        main->AddCatalogueAction(import);

        // Every lending change recounts the overdue items.
        connect(&TLendingEvents::instance(), &TLendingEvents::changed, this,
                &HomeMainExtras::updateCount);
        // Counted once the window is up: start-up does not wait for it.
        QTimer::singleShot(0, this, &HomeMainExtras::updateCount);
    }

private:
    void openDebtors()
    {
        // Without a connection the command does nothing.
        if (!ConnectInfo.Connection)
            return;
        // WA_DeleteOnClose deletes the window when it is closed, and the QPointer then turns null,
        // so the next call builds a fresh window. Otherwise the existing one is refreshed and
        // brought forward.
        if (!m_debtors) {
            m_debtors = new TFormDebtors(ConnectInfo.Connection, m_main);
            m_debtors->setWindowFlag(Qt::Window);
            m_debtors->setAttribute(Qt::WA_DeleteOnClose);
            // Choosing a debtor's row opens the lending journal (actLocation) on that row.
            m_debtors->OpenLending = [this](qint64 id) { openLending(id); };
        }
        m_debtors->Refresh();
        m_debtors->show();
        m_debtors->raise();
        m_debtors->activateWindow();
    }

    void openTrash()
    {
        if (!ConnectInfo.Connection)
            return;
        if (!m_trash) {
            m_trash = new TFormTrash(ConnectInfo.Connection, m_main);
            m_trash->setWindowFlag(Qt::Window);
            m_trash->setAttribute(Qt::WA_DeleteOnClose);
            // After the trash changes the catalogue, every open journal is re-read and lending
            // listeners, such as the overdue count, are told.
            connect(m_trash, &TFormTrash::catalogueChanged, this, [this] {
                RefreshOpenJournals(m_main);
                TLendingEvents::instance().notify();
            });
        }
        m_trash->Refresh();
        m_trash->show();
        m_trash->raise();
        m_trash->activateWindow();
    }

    void openImport()
    {
        if (!ConnectInfo.Connection)
            return;
        // The dialog is modal and lives on the stack. Only an accepted import refreshes the
        // journals.
        TFormImport dialog(ConnectInfo.Connection, m_main);
        if (runDialog(dialog) == QDialog::Accepted) {
            RefreshOpenJournals(m_main);
            TLendingEvents::instance().notify();
        }
    }

    void openLending(qint64 id)
    {
        showRow(
            QStringLiteral("actLocation"), id,
            QStringLiteral("Строка выдачи не показана в журнале выдачи: проверьте его фильтр."));
    }

    // The main window is raised before locating the row, so the `hidden` message (shown when the
    // grid cannot find the id, e.g. because a filter hides it) appears over the journal.
    void showRow(const QString &actionName, qint64 id, const QString &hidden)
    {
        THomeJournal *journal = showJournal(m_main, actionName);
        if (!journal || !journal->Grid())
            return;
        m_main->raise();
        m_main->activateWindow();
        if (!journal->Grid()->locateId(id))
            ShowInfo(hidden);
    }

    void openSearch()
    {
        if (!ConnectInfo.Connection)
            return;
        if (!m_search) {
            m_search = new TFormCatalogueSearch(ConnectInfo.Connection, m_main);
            m_search->setWindowFlag(Qt::Window);
            m_search->setAttribute(Qt::WA_DeleteOnClose);
            m_search->OpenRow = [this](qint32 kind, qint64 id) { openFound(kind, id); };
        }
        // When the index cannot be made ready, the window is closed; with WA_DeleteOnClose that
        // deletes it and m_search becomes null again.
        if (!m_search->EnsureIndex()) {
            m_search->close();
            return;
        }
        m_search->show();
        m_search->raise();
        m_search->activateWindow();
        // Selecting the old text lets typing replace the previous query.
        m_search->SearchBox()->setFocus();
        m_search->SearchBox()->selectAll();
    }

    void openFound(qint32 kind, qint64 id)
    {
        const QString action = journalAction(kind);
        if (!action.isEmpty()) {
            showRow(action, id,
                    QStringLiteral("Запись не показана в журнале: проверьте его фильтр."));
            return;
        }
        // People live in a dictionary window: it opens on the person.
        if (auto *people = m_main->findChild<QAction *>(QStringLiteral("actPeople"))) {
            // The id is set only around the trigger call, so only this opening sees it; a later
            // plain opening of the people finds no focusId.
            people->setProperty("focusId", id);
            people->trigger();
            people->setProperty("focusId", QVariant());
        }
    }

    // With no connection the label is emptied. After a count, an open debtors window is refreshed
    // as well, so its list matches the number.
    void updateCount()
    {
        if (!ConnectInfo.Connection) {
            m_count->clear();
            return;
        }
        try {
            const int count = home::OverdueCount(*ConnectInfo.Connection, QDate::currentDate());
            m_count->setText(home::OverdueStatusText(count));
            // The hint appears only when something is overdue.
            m_count->setToolTip(count > 0 ? QStringLiteral("Вещи, не возвращённые в срок: "
                                                           "Журналы › Должники (Ctrl+Shift+D)")
                                          : QString());
        } catch (const std::exception &error) {
            // A count is no reason to interrupt the user; the reason shows on hover.
            m_count->clear();
            // The error text is moved into the tooltip, and the label stays empty.
            m_count->setToolTip(QString::fromUtf8(error.what()));
        }
        if (m_debtors && m_debtors->isVisible())
            m_debtors->Refresh();
    }

    TFormMain *m_main;
    QLabel *m_count;
    // These QPointers become null once their window is deleted on close, which is how the open
    // methods know to build a new one.
    QPointer<TFormDebtors> m_debtors;
    QPointer<TFormCatalogueSearch> m_search;
    QPointer<TFormTrash> m_trash;
};

} // namespace

// Walks every tab of pcMain. Only forms that are TFormRegisterBrowserBase are refreshed; other
// pages are skipped.
void RefreshOpenJournals(TFormMainTemplate *main)
{
    for (int i = 0; i < main->pcMain->count(); ++i)
        if (auto *journal = qobject_cast<TFormRegisterBrowserBase *>(
                TFormMainTemplate::pageForm(main->pcMain->widget(i))))
            journal->Refresh();
}

void InstallHomeMainExtras(TFormMain *main)
{
    // Ownership passes to the main window through the QObject parent, so the pointer is not kept.
    new HomeMainExtras(main);
}
