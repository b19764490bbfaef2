#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

class QAction;
class TFormMainTemplate;

namespace db {
class Connection;
}

// "Резервная копия..." and "Восстановить из копии..." of the main window's "Действия" menu,
// for a catalogue kept in an SQLite file.
class TCatalogueBackup : public QObject {
    Q_OBJECT
public:
    explicit TCatalogueBackup(TFormMainTemplate *main);
    ~TCatalogueBackup() override;

    QAction *actBackup;
    QAction *actRestore;

    void Backup();
    void Restore();

    // Starts today's automatic copy on a thread of its own when none was made today, and
    // removes the copies beyond the kept number. Failures are told to the user.
    void StartAutomaticCopy();
    // Waits for a running automatic copy (tests).
    void WaitForAutomaticCopy();

    // Where the automatic copies go: the user's data folder + "/backups".
    static QString AutomaticFolder();
    // How many automatic copies are kept ("Keep" under SettingsKey; 0 turns them off).
    static int KeptCopies();
    static QString SettingsKey(); // "\Software\Veltar\Backup"

signals:
    void automaticCopyDone(const QString &target, const QString &error);

private:
    TFormMainTemplate *m_main;
    std::thread m_worker;
    std::atomic_bool m_stop{false};
};
