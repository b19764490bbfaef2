#pragma once
#include "ConnectionParams.h"

#include <QDialog>
#include <QStringList>
#include <functional>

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
    static ConnectOptions fromApplication();
};

// Tries the command line, Data.db beside the program, ConnectInfo.ini, the stored
// connection and finally the empty login dialog; true when the connection is open and
// ConnectInfo is filled.
bool ResolveConnection(db::Connection &connection, const ConnectOptions &options);
bool ResolveConnection(db::Connection &connection);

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

    ConnectionParams &params() { return m_params; }
    const ConnectionParams &params() const { return m_params; }

    void SetLayout(int layout);
    int Layout() const { return m_layout; }

    bool PromptLogin();
    bool ConnectAndIdentify();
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
    static Identity identityOf(db::Query &query);
    Identity lookupLogin(const QString &login);
    Identity identifyChosenUser(int userId);
    bool isSQLite() const;

    db::Connection *m_connection;
    ConnectionParams m_params;
    int m_layout = FileLayout;
    QString m_programFolder;
    std::function<bool()> m_shiftHeld;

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
