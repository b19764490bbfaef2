#pragma once
#include "ConnectionParams.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <utility>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace db {
class Connection;
class Query;
} // namespace db

// Where ResolveConnection looks; the defaults come from the running application.
struct ConnectOptions {
    QStringList arguments;           // command-line arguments without the program name
    QString programFolder;           // holds Data.db and ConnectInfo.ini
    std::function<bool()> shiftHeld; // Shift pressed while OK is clicked
    // The rest of the start on a connection just made (the user's rights); throws when it
    // cannot be done there. Empty: nothing more to do.
    std::function<void()> completeStart;
    static ConnectOptions fromApplication();
};

// Tries the command line, Data.db beside the program, ConnectInfo.ini, the stored
// connection and finally the empty login dialog; true when the connection is open and
// ConnectInfo is filled. The connection string is stored only for a start that completed.
bool ResolveConnection(db::Connection &connection, const ConnectOptions &options);
bool ResolveConnection(db::Connection &connection, std::function<void()> completeStart);

// The login dialog "Идентификация": a file layout (user and password of an SQLite file) and a
// server layout (server, authentication, database).
class TFConnect : public QDialog {
    Q_OBJECT
public:
    enum { ServerLayout = 1, FileLayout = 2 };

    explicit TFConnect(db::Connection *connection, QWidget *parent = nullptr);

    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    QString programFolder() const { return m_programFolder; }
    void setShiftCheck(std::function<bool()> check);
    void setCompleteStart(std::function<void()> step) { m_completeStart = std::move(step); }

    ConnectionParams &params() { return m_params; }
    const ConnectionParams &params() const { return m_params; }

    void SetLayout(int layout);
    int Layout() const { return m_layout; }

    bool PromptLogin();
    // Whether the parsed connection is a server's; ShowParams fills the current layout's
    // fields from it (never the password).
    bool IsServerConnection() const;
    void ShowParams();
    // Opens the connection when it is not open and identifies the user. False when it did
    // not open, or when identifying or bringing the catalogue up to date failed: then the
    // connection is closed again and StartFailure() tells why.
    bool ConnectAndIdentify();
    // The rest of the start; only then is the string that worked stored. False (connection
    // closed, StartFailure() set) when it fails.
    bool CompleteStart();
    bool ConnectAndStart() { return ConnectAndIdentify() && CompleteStart(); }
    // The engine's reason when the last attempt failed for another reason than a refused
    // login (a file that is no catalogue, a damaged one, a failure after connecting).
    bool StartFailed() const { return m_startFailed; }
    QString StartFailure() const { return m_startFailure; }
    // "Нет соединения с базой данных", with the reason of the last failed attempt.
    void ShowNoConnection();
    void UseLocalDatabase();
    void ReadConnectInfoFile();
    void ReadStoredSettings();
    void ListServerDatabases();
    int ChooseUser(int currentId);

    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Identity {
        int userId = -1;
        QString login;
        int staffId = -1;
    };

    void buildControls();
    void updateAuthenticationControls();
    void applyInitialFocus();
    void applyIdentity(const Identity &identity);
    // Who the connection's login may act as: the SQLite stand-in for the server's _GetUsers().
    struct Acting {
        bool anyone = false; // an administrator: every user that is not deleted
        int self = -1;       // the login's own row when it is not deleted
        bool allows(int id) const { return anyone || (self != -1 && id == self); }
    };

    static Identity identityOf(db::Query &query);
    Identity lookupLogin(const QString &login);
    Acting actingRights();
    Identity identifyChosenUser(int userId);
    void abandonStart(const QString &reason);
    bool isSQLite() const;
    bool isPostgres() const;
    void useServerFields();

    db::Connection *m_connection;
    ConnectionParams m_params;
    int m_layout = FileLayout;
    QString m_programFolder;
    std::function<bool()> m_shiftHeld;
    std::function<void()> m_completeStart;
    bool m_startFailed = false;
    QString m_startFailure;
    std::pair<QString, QString> m_keyringRead; // the key and password last read from the keyring

    QFrame *m_serverPanel = nullptr;
    QFrame *m_filePanel = nullptr;
    QLineEdit *edLogin1 = nullptr;
    QLineEdit *edSQLPassword1 = nullptr;
    QComboBox *cbServerName = nullptr;
    QRadioButton *rbWindows = nullptr;
    QRadioButton *rbSQLServer = nullptr;
    QLineEdit *edLogin = nullptr;
    QLineEdit *edSQLPassword = nullptr;
    QComboBox *cbBases = nullptr;
    QCheckBox *cbHideServerSettings = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};
