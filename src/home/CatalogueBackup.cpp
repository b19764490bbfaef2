/*
 * Adds manual backup and restore of a catalogue kept in a file, plus an automatic copy made in the
 * background. Backup asks for a target and copies through the open connection behind a cancellable
 * progress dialog. Restore checks a chosen copy, asks for confirmation, swaps it in and refreshes
 * the open journals. StartAutomaticCopy runs a copy on m_worker into the app-data backups folder,
 * removes obsolete copies after a successful write and reports through automaticCopyDone. The
 * destructor sets m_stop and joins the worker.
 */
#include "CatalogueBackup.h"

#include "HomeMainExtras.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteBackup.h"
#include "platform/messages/Messages.h"
#include "platform/settings/RegistryStore.h"
#include "shell/ConnectInfo.h"
#include "shell/f_MainTemplate.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>

namespace {

// Dialog filter shared by Backup and Restore.
const QString copyFilter = QStringLiteral("Каталог|*.db");

} // namespace

TCatalogueBackup::TCatalogueBackup(TFormMainTemplate *main) : QObject(main), m_main(main)
{
    setObjectName(QStringLiteral("CatalogueBackup"));
    actBackup = new QAction(QStringLiteral("Резервная копия..."), main);
    actBackup->setObjectName(QStringLiteral("actBackup"));
    actBackup->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    actRestore = new QAction(QStringLiteral("Восстановить из копии..."), main);
    actRestore->setObjectName(QStringLiteral("actRestore"));
    connect(actBackup, &QAction::triggered, this, &TCatalogueBackup::Backup);
    connect(actRestore, &QAction::triggered, this, &TCatalogueBackup::Restore);
    // Only a catalogue in a file can be copied this way.
    const bool file =
        ConnectInfo.Connection && !db::DatabaseFile(*ConnectInfo.Connection).isEmpty();
    actBackup->setEnabled(file);
    actRestore->setEnabled(file);
    main->AddCatalogueAction(actBackup);
    main->AddCatalogueAction(actRestore);
    // The signal is emitted from the worker thread, so this connection runs the lambda in this
    // object's thread. A copy written without error (empty error text) shows nothing.
    connect(this, &TCatalogueBackup::automaticCopyDone, this,
            [](const QString &target, const QString &error) {
                if (!error.isEmpty())
                    ShowWarning(
                        QStringLiteral("Автоматическая резервная копия не записана (%1):\n%2")
                            .arg(target, error));
            });
}

TCatalogueBackup::~TCatalogueBackup()
{
    // Set before joining so the copy's progress callback starts returning false and the worker
    // emits no signal to an object being destroyed.
    m_stop = true;
    WaitForAutomaticCopy();
}

QString TCatalogueBackup::SettingsKey()
{
    return QStringLiteral("\\Software\\Veltar\\Backup");
}

int TCatalogueBackup::KeptCopies()
{
    RegistryStore store;
    // Without the key or its Keep value, seven copies are kept. A stored value of 0 or less turns
    // the automatic copy off in StartAutomaticCopy.
    if (store.openKeyReadOnly(SettingsKey()) && store.valueExists(QStringLiteral("Keep")))
        return store.readInteger(QStringLiteral("Keep"));
    return 7;
}

QString TCatalogueBackup::AutomaticFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/backups");
}

void TCatalogueBackup::Backup()
{
    db::Connection *connection = ConnectInfo.Connection;
    const QString source = connection ? db::DatabaseFile(*connection) : QString();
    if (source.isEmpty())
        return;
    const QFileInfo info(source);
    const QString suggested =
        QDir::home().filePath(info.completeBaseName() + QLatin1Char('-') +
                              QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".db"));
    const QString target =
        messages().saveFileName(QStringLiteral("Резервная копия"), copyFilter, suggested);
    if (target.isEmpty())
        return;
    // Comparing absolute paths keeps the copy from being written over the open catalogue file
    // itself.
    if (QFileInfo(target).absoluteFilePath() == info.absoluteFilePath()) {
        ShowWarning(QStringLiteral("Копию нельзя записать поверх самого каталога."));
        return;
    }
    QProgressDialog progress(QStringLiteral("Запись резервной копии..."), QStringLiteral("Отмена"),
                             0, 100, m_main);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    try {
        WaitCursor wait;
        const bool written = db::BackupDatabase(*connection, target, [&](int done, int total) {
            // Progress is a percentage: 30 of 120 done gives 25, and a zero total shows complete.
            // Processing events keeps the dialog drawn and lets a press of Отмена be seen;
            // returning false asks the copy to stop.
            progress.setValue(total > 0 ? done * 100 / total : 100);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
        // When BackupDatabase returns false, the dialog closes with no message.
        progress.reset();
        if (written)
            ShowInfo(QStringLiteral("Резервная копия записана:\n") + target);
    } catch (const std::exception &error) {
        progress.reset();
        ShowError(QStringLiteral("Резервная копия не записана:\n") +
                  QString::fromUtf8(error.what()));
    }
}

void TCatalogueBackup::Restore()
{
    db::Connection *connection = ConnectInfo.Connection;
    const QString current = connection ? db::DatabaseFile(*connection) : QString();
    if (current.isEmpty())
        return;
    const QString copy =
        messages().openFileName(QStringLiteral("Восстановить из копии"), copyFilter);
    if (copy.isEmpty())
        return;
    try {
        WaitCursor wait;
        // The copy is checked before the question, so an unusable file is rejected without asking.
        db::CheckCatalogueCopy(copy);
    } catch (const std::exception &error) {
        ShowError(QStringLiteral("Эту копию нельзя восстановить:\n") +
                  QString::fromUtf8(error.what()));
        return;
    }
    if (!AskQuestion(QStringLiteral("Заменить каталог %1 копией %2?\nТекущий файл будет сохранён "
                                    "рядом с ним под другим именем.")
                         .arg(current, copy)))
        return;
    QString aside;
    try {
        WaitCursor wait;
        // The returned path is where the replaced catalogue file was kept, as the final message
        // shows.
        aside = db::RestoreDatabase(*connection, copy);
    } catch (const std::exception &error) {
        ShowError(QStringLiteral("Каталог не восстановлен:\n") + QString::fromUtf8(error.what()));
        // Open journals are refreshed after a failed restore as well as after a successful one.
        RefreshOpenJournals(m_main);
        return;
    }
    RefreshOpenJournals(m_main);
    ShowInfo(QStringLiteral("Каталог восстановлен из копии.\nПрежний файл сохранён как:\n") +
             aside);
}

void TCatalogueBackup::StartAutomaticCopy()
{
    const QString source =
        ConnectInfo.Connection ? db::DatabaseFile(*ConnectInfo.Connection) : QString();
    const int keep = KeptCopies();
    // Nothing starts without a file catalogue, with keep at 0 or less, or while m_worker is
    // joinable. A std::thread stays joinable after it finishes until it is joined, so a second
    // start needs WaitForAutomaticCopy in between.
    if (source.isEmpty() || keep <= 0 || m_worker.joinable())
        return;
    const QString folder = AutomaticFolder();
    if (!QDir().mkpath(folder)) {
        emit automaticCopyDone(folder, QStringLiteral("папка не создаётся"));
        return;
    }
    // PlanAutoBackup gives the target and the obsolete copies. An empty target means nothing is
    // written now, yet the obsolete copies are still removed because written starts true.
    const db::AutoBackupPlan plan = db::PlanAutoBackup(folder, QFileInfo(source).completeBaseName(),
                                                       QDate::currentDate(), keep);
    // The lambda copies source and plan but uses this, so the object must live until the thread is
    // joined, which the destructor does.
    m_worker = std::thread([this, source, plan] {
        QString error;
        bool written = plan.target.isEmpty();
        if (!written) {
            try {
                // The callback ignores the progress counts and only asks to stop once m_stop is
                // set.
                written = db::BackupFile(source, plan.target, [this](int, int) { return !m_stop; });
            } catch (const std::exception &failure) {
                error = QString::fromUtf8(failure.what());
            }
        }
        // Old copies go only once today's is safely written.
        if (written)
            for (const QString &old : plan.obsolete)
                QFile::remove(old);
        // A failed or stopped write leaves the obsolete copies in place. After the destructor sets
        // m_stop, nothing is emitted.
        if (!m_stop)
            emit automaticCopyDone(plan.target, error);
    });
}

void TCatalogueBackup::WaitForAutomaticCopy()
{
    // Joins only a started and not yet joined worker, so a second call, or a call with no copy
    // started, does nothing.
    if (m_worker.joinable())
        m_worker.join();
}
