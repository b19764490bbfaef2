/*
 * Finds a working database connection at start-up and runs the login dialog when it needs the
 * user. ResolveConnection tries sources in turn: the first command-line argument, a Data.db beside
 * the program, the info file when the registry holds no value, the registry value, then an empty
 * dialog. For each source it fills the dialog's m_params and works on the one shared connection.
 * ConnectAndIdentify opens the connection and maps the provider's login to a _Users row.
 * CompleteStart runs the caller's rights step, then stores the string, moving a server password to
 * the keyring. Failures after opening go through abandonStart, which closes the connection and
 * clears ConnectInfo.
 */
#include "f_Connect.h"
#include "CatalogueUpgrade.h"

#include "ConnectInfo.h"
#include "StoredConnection.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"
#include "platform/db/Driver.h"
#include "platform/db/Logins.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "platform/secrets/SecretStore.h"
#include "platform/ui/DialogRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Item names of the connection string, and the provider names matched against its Provider item.
const QString Password = QStringLiteral("Password");
const QString UserIdKey = QStringLiteral("User ID");
const QString DataSource = QStringLiteral("Data Source");
const QString Provider = QStringLiteral("Provider");
const QString EncryptionKey = QStringLiteral("Use Encryption for Data");
const QString SQLiteProvider = QStringLiteral("SQLite");
const QString ServerProvider = QStringLiteral("PostgreSQL");
const QString Crlf = QStringLiteral("\r\n");
const QString NoConnection = QStringLiteral("Нет соединения с базой данных");
const QString WrongLogin = QStringLiteral("Неверное имя пользователя или пароль");

// The dialog has a fixed size; SetLayout picks the height for the panel it shows.
constexpr int DialogWidth = 380;
constexpr int ServerLayoutHeight = 260;
constexpr int FileLayoutHeight = 120;

// The drop-down of the database list asks for the list just before it opens.
class DropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Set by buildControls so the list is fetched from the server again each time the drop-down
    // opens.
    std::function<void()> beforePopup;
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// Logins are compared by db::sameLogin, not by the engine, so the users are read in id order
// and the login's row is the first that matches, the row the provider checked the password of.
// Deleted users never log in (the provider refuses them too).
const QString LoginRowsSql =
    QStringLiteral("SELECT id, Login, Staff_ID FROM _Users WHERE Del = 0 ORDER BY id");
// Unlike LoginRowsSql, this keeps deleted rows, so the first row matching the login may be a
// deleted one; callers read Del on that row and give it no rights.
const QString LoginRightsSql =
    QStringLiteral("SELECT id, Login, Staff_ID, IsAdmin, Del FROM _Users ORDER BY id");

// A chosen user that the login may act as (Acting), when not deleted.
const QString SQLiteIdentifySql =
    QStringLiteral("SELECT id, Login, Staff_ID FROM _Users WHERE id = :idUser and Del = 0");

// For the non-PostgreSQL server: the chosen id's row when the server's _GetUsers lists it,
// otherwise the undeleted row whose Login matches the session's login.
const QStringList ServerIdentifySql = {
    QStringLiteral("DECLARE"),
    QStringLiteral("  @idUser INT"),
    QString(),
    QStringLiteral("SELECT @idUser = :idUser"),
    QString(),
    QStringLiteral("IF EXISTS (SELECT id, Login, Staff_ID FROM _Users"),
    QStringLiteral("           WHERE id = @idUser and id in (select id from dbo._GetUsers()))"),
    QStringLiteral("  SELECT id, Login, Staff_ID FROM _Users"),
    QStringLiteral("  WHERE id = @idUser and id in (select id from dbo._GetUsers())"),
    QStringLiteral("ELSE"),
    QStringLiteral("  SELECT id, Login, Staff_ID FROM _Users"),
    QStringLiteral("  WHERE Login  LIKE SYSTEM_USER and Del = 0"),
    QString(),
    QStringLiteral(" ")};

// Lists users with staff names when OK_Staff exists, otherwise by login alone; either way only the
// ids that the server's _GetUsers returns.
const QStringList ServerUserListSql = {
    QStringLiteral("if object_id('OK_Staff') is not null "),
    QStringLiteral("\tSELECT U.id, S.Id idStaff, IsNull(Family, '')+' '+IsNull(Name, '')+' '+"
                   "IsNull(Patronymic, '')+' ('+ Login+')' Name"),
    QStringLiteral("\tFROM _Users U"),
    QStringLiteral("\t  LEFT JOIN OK_Staff S ON U.Staff_Id = S.Id"),
    QStringLiteral("\tWHERE u.id in (select id from dbo._GetUsers())"),
    QStringLiteral("\tORDER BY IsNull(Family, '')+' '+IsNull(Name, '')+' '+IsNull(Patronymic, "
                   "'')+' ('+ Login+')'"),
    QStringLiteral("else"),
    QStringLiteral("\tselect U.id, u.Staff_id idStaff, Login Name"),
    QStringLiteral("\tFROM _Users U"),
    QStringLiteral("\tWHERE u.id in (select id from dbo._GetUsers())"),
    QStringLiteral("\tORDER BY Login")};

// The server's forms of the two texts above: the same rows, PostgreSQL's words.
const QStringList PgIdentifySql = {
    QStringLiteral("SELECT id, Login, Staff_ID FROM _Users"),
    QStringLiteral("WHERE id = :idUser and id in (select id from _GetUsers())"),
    QStringLiteral("UNION ALL"),
    QStringLiteral("SELECT id, Login, Staff_ID FROM _Users"),
    QStringLiteral("WHERE lower(Login) = lower(session_user) and Del = 0"),
    QStringLiteral("  and not exists (SELECT 1 FROM _Users"),
    QStringLiteral("    WHERE id = :idUser and id in (select id from _GetUsers()))")};

// Sorted by the third column, the composed display name.
const QStringList PgUserListSql = {
    QStringLiteral("SELECT U.id, S.Id idStaff, coalesce(Family, '')||' '||coalesce(Name, '')||' '||"
                   "coalesce(Patronymic, '')||' ('||Login||')' Name"),
    QStringLiteral("FROM _Users U"), QStringLiteral("  LEFT JOIN OK_Staff S ON U.Staff_Id = S.Id"),
    QStringLiteral("WHERE U.id in (select id from _GetUsers())"), QStringLiteral("ORDER BY 3")};

// SQLite has no _GetUsers, so these lists filter out deleted users themselves, and ChooseUser
// narrows them further by acting rights.
const QStringList SQLiteStaffUserListSql = {
    QStringLiteral("SELECT U.id, S.Id idStaff, IfNull(Family, '')||' '||IfNull(Name, '')||' '||"
                   "IfNull(Patronymic, '')||' ('||Login||')' Name"),
    QStringLiteral("FROM _Users U"), QStringLiteral("  LEFT JOIN OK_Staff S ON U.Staff_Id = S.Id"),
    QStringLiteral("WHERE U.Del = 0"), QStringLiteral("ORDER BY 3")};

const QStringList SQLitePlainUserListSql = {
    QStringLiteral("SELECT U.id, U.Staff_id idStaff, Login Name"), QStringLiteral("FROM _Users U"),
    QStringLiteral("WHERE U.Del = 0"), QStringLiteral("ORDER BY Login")};

// Any row means the staff table exists; ChooseUser picks the user list by it.
const QString SQLiteHasStaffSql =
    QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' and name = 'OK_Staff'");

// The server's non-template databases, for the database drop-down.
const QStringList ServerDatabasesSql = {
    QStringLiteral("select datname as Name from pg_database where not datistemplate"),
    QStringLiteral("order by datname")};

void centreOnScreen(QWidget *window)
{
    // Nothing moves when there is no primary screen.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

// Only a file that starts like an SQLite database is tried: the engine would take an empty
// file for a new database and write to it.
bool looksLikeSQLite(const QString &path)
{
    QFile file(path);
    // The expected 16 bytes include the header's closing NUL; a file shorter than 16 bytes reads
    // fewer and fails.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Moves to the login's row; false when it has none.
bool locateLogin(db::Query &query, const QString &login)
{
    // On success the query is left on the matching row for the caller to read; on failure it is at
    // eof.
    for (query.first(); !query.eof(); query.next()) {
        const db::Field &field = query.fieldByName(QStringLiteral("Login"));
        if (!field.isNull() && db::sameLogin(field.asString(), login))
            return true;
    }
    return false;
}

// Where the password of a server login is kept: the server, database and login as the
// provider reads them from the items. Empty for a file, or the operating-system user.
QString keptPasswordKey(const QStringList &items)
{
    // The items are joined and reparsed with the db layer's parser, so keys are looked up as the
    // provider will read them.
    const db::ConnectionParams params = db::ConnectionParams::parse(items.join(QLatin1Char(';')));
    // Only a PostgreSQL login with a password of its own has a keyring entry; integrated security
    // has none.
    if (params.value(Provider).compare(ServerProvider, Qt::CaseInsensitive) != 0 ||
        params.value(QStringLiteral("Integrated Security"))
                .compare(QLatin1String("SSPI"), Qt::CaseInsensitive) == 0)
        return {};
    const QString login = params.value(UserIdKey);
    if (login.isEmpty())
        return {};
    return serverPasswordKey(params.value(DataSource),
                             params.value(QStringLiteral("Initial Catalog")), login);
}

bool shiftFromKeyboard()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

QLineEdit *newEdit(const QString &name, bool masked, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

ConnectOptions ConnectOptions::fromApplication()
{
    ConnectOptions options;
    // The program name is dropped; ResolveConnection treats the first remaining argument as a
    // connection string.
    options.arguments = QCoreApplication::arguments().mid(1);
    options.programFolder = QCoreApplication::applicationDirPath();
    // The keyboard is queried when the check is called, not when the options are built.
    options.shiftHeld = shiftFromKeyboard;
    return options;
}

TFConnect::TFConnect(db::Connection *connection, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_shiftHeld(shiftFromKeyboard)
{
    setObjectName(QStringLiteral("FConnect"));
    setWindowTitle(QStringLiteral("Идентификация"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    // The controls must exist before the authentication state is applied to them; the dialog
    // starts in the file layout.
    buildControls();
    updateAuthenticationControls();
    SetLayout(FileLayout);
}

void TFConnect::buildControls()
{
    m_serverPanel = new QFrame(this);
    m_serverPanel->setObjectName(QStringLiteral("Panel2"));
    auto *server = new QGridLayout(m_serverPanel);
    // Editable, so a server name that is not in the list can be typed.
    cbServerName = new QComboBox(m_serverPanel);
    cbServerName->setObjectName(QStringLiteral("cbServerName"));
    cbServerName->setEditable(true);
    rbWindows = new QRadioButton(QStringLiteral("Пользователь Windows NT"), m_serverPanel);
    rbWindows->setObjectName(QStringLiteral("rbWindows"));
    rbWindows->setChecked(true);
    rbSQLServer = new QRadioButton(QStringLiteral("Пользователь SQL Server"), m_serverPanel);
    rbSQLServer->setObjectName(QStringLiteral("rbSQLServer"));
    edLogin = newEdit(QStringLiteral("edLogin"), false, m_serverPanel);
    edSQLPassword = newEdit(QStringLiteral("edSQLPassword"), true, m_serverPanel);
    auto *bases = new DropDownComboBox(m_serverPanel);
    bases->beforePopup = [this] { ListServerDatabases(); };
    cbBases = bases;
    cbBases->setObjectName(QStringLiteral("cbBases"));
    cbBases->setEditable(true);
    cbHideServerSettings =
        new QCheckBox(QStringLiteral("Не показывать больше настройки SQL сервера"), m_serverPanel);
    cbHideServerSettings->setObjectName(QStringLiteral("cbHideServerSettings"));
    server->addWidget(new QLabel(QStringLiteral("SQL Сервер"), m_serverPanel), 0, 0);
    server->addWidget(cbServerName, 0, 1);
    server->addWidget(rbWindows, 1, 0, 1, 2);
    server->addWidget(rbSQLServer, 2, 0, 1, 2);
    server->addWidget(new QLabel(QStringLiteral("Пользователь"), m_serverPanel), 3, 0);
    server->addWidget(edLogin, 3, 1);
    server->addWidget(new QLabel(QStringLiteral("Пароль"), m_serverPanel), 4, 0);
    server->addWidget(edSQLPassword, 4, 1);
    server->addWidget(new QLabel(QStringLiteral("База данных"), m_serverPanel), 5, 0);
    server->addWidget(cbBases, 5, 1);
    server->addWidget(cbHideServerSettings, 6, 0, 1, 2);
    server->setVerticalSpacing(2);
    // Radio buttons sharing a parent are exclusive, so checking either one toggles rbWindows, and
    // this one connection covers both.
    connect(rbWindows, &QRadioButton::toggled, this, [this] { updateAuthenticationControls(); });

    m_filePanel = new QFrame(this);
    m_filePanel->setObjectName(QStringLiteral("Panel3"));
    auto *file = new QGridLayout(m_filePanel);
    edLogin1 = newEdit(QStringLiteral("edLogin1"), false, m_filePanel);
    edSQLPassword1 = newEdit(QStringLiteral("edSQLPassword1"), true, m_filePanel);
    file->addWidget(new QLabel(QStringLiteral("Пользователь"), m_filePanel), 0, 0);
    file->addWidget(edLogin1, 0, 1);
    file->addWidget(new QLabel(QStringLiteral("Пароль"), m_filePanel), 1, 0);
    file->addWidget(edSQLPassword1, 1, 1);
    file->setVerticalSpacing(2);

    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("Panel1"));
    auto *buttons = new QHBoxLayout(bottom);
    btnOK = new QPushButton(QStringLiteral("ОК"), bottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Default button, so Enter in any edit presses OK.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), bottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(m_serverPanel);
    layout->addWidget(m_filePanel);
    layout->addStretch();
    layout->addWidget(bottom);
}

void TFConnect::setShiftCheck(std::function<bool()> check)
{
    // An empty check falls back to the keyboard, so btnOKClick can call m_shiftHeld without
    // testing it.
    m_shiftHeld = check ? std::move(check) : std::function<bool()>(shiftFromKeyboard);
}

void TFConnect::SetLayout(int layout)
{
    m_layout = layout;
    m_serverPanel->setVisible(layout == ServerLayout);
    // Any value other than ServerLayout shows the file panel.
    m_filePanel->setVisible(layout != ServerLayout);
    setFixedSize(DialogWidth, layout == ServerLayout ? ServerLayoutHeight : FileLayoutHeight);
}

void TFConnect::updateAuthenticationControls()
{
    // Login and password apply only to a server login. For the operating-system user they are
    // disabled and shaded with the button colour in every colour group, so the shading also holds
    // while disabled.
    const bool server = rbSQLServer->isChecked();
    for (QLineEdit *edit : {edLogin, edSQLPassword}) {
        edit->setEnabled(server);
        QPalette palette = edit->palette();
        const QColor colour = server ? QPalette().color(QPalette::Active, QPalette::Base)
                                     : QPalette().color(QPalette::Active, QPalette::Button);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Base, colour);
        edit->setPalette(palette);
    }
}

void TFConnect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
    // Centring and focus are redone on each show, since the same dialog can be shown again after a
    // failed attempt.
    applyInitialFocus();
}

void TFConnect::applyInitialFocus()
{
    // In the server layout with the operating-system user, nothing is focused here, since login
    // and password are disabled.
    if (m_layout == ServerLayout) {
        if (rbSQLServer->isChecked())
            edSQLPassword->setFocus();
    } else if (!TrimText(edLogin1->text()).isEmpty()) {
        // A login already filled from the stored string leaves only the password to type.
        edSQLPassword1->setFocus();
    } else {
        edLogin1->setFocus();
    }
}

bool TFConnect::isSQLite() const
{
    // Both tests read the open connection's provider, not m_params, so they describe the database
    // actually in use.
    return m_connection->provider().compare(SQLiteProvider, Qt::CaseInsensitive) == 0;
}

bool TFConnect::isPostgres() const
{
    return m_connection->provider().compare(ServerProvider, Qt::CaseInsensitive) == 0;
}

void TFConnect::UseLocalDatabase()
{
    // Clears any earlier items first; the program folder must already be set through
    // setProgramFolder.
    m_params.ParseConnectionString(QString());
    m_params.SetParam(Provider, SQLiteProvider);
    m_params.SetParam(UserIdKey, QStringLiteral("Admin"));
    m_params.SetParam(Password, QString());
    // The same Data.db path in the program folder that ResolveConnection checks before calling
    // this.
    m_params.SetParam(DataSource, m_programFolder + QStringLiteral("/Data.db"));
}

void TFConnect::ReadConnectInfoFile()
{
    // Cleared first so that a missing or rejected file leaves no items from an earlier source.
    m_params.ParseConnectionString(QString());
    const QString text = storedconnection::readInfoFile(m_programFolder);
    if (!text.isEmpty())
        m_params.ParseConnectionString(text);
}

void TFConnect::ReadStoredSettings()
{
    const QString text = storedconnection::readStoredValue();
    // Text made only of whitespace counts as none.
    m_params.ParseConnectionString(TrimText(text).isEmpty() ? QString() : text);
}

bool TFConnect::ConnectAndIdentify()
{
    m_startFailed = false;
    m_startFailure.clear();
    // An already open connection is not reopened; identification runs on it as it stands.
    if (!m_connection->isOpen()) {
        // The string is rebuilt from the items before each open, so changes made to m_params take
        // effect here.
        m_params.BuildConnectionString();
        m_connection->setConnectionString(m_params.ConnectionText);
        try {
            m_connection->open();
        } catch (const db::DbError &error) {
            // A refused login is told in the caller's own words; any other reason is kept
            // for the message.
            if (error.kind() != db::DbErrorKind::LoginRefused) {
                // Only failures other than a refused login set m_startFailed. Callers read it to
                // choose between the connection-failure message and either the wrong-login warning
                // or silence.
                m_startFailed = true;
                m_startFailure = error.message();
            } else if (const QString key = keptPasswordKey(m_params.Params); !key.isEmpty()) {
                // A kept password the server refuses is of no more use.
                secretStore().remove(key);
                // Forgetting what was read means a later success with the same password still
                // writes it to the keyring again.
                m_keyringRead = {};
            }
        } catch (const std::exception &error) {
            m_startFailed = true;
            m_startFailure = QString::fromUtf8(error.what());
        }
    }
    // The items lose the password after every attempt, successful or not.
    m_params.RemoveParam(Password);
    if (!m_connection->isOpen())
        return false;

    // A database without our users table is no catalogue: the attempt fails before the
    // string is remembered. The login is the one the provider checked.
    Identity identity;
    try {
        // A login with no matching row still connects, with the empty identity that lookupLogin
        // returns.
        identity = lookupLogin(m_connection->login());
        // The catalogue upgrade runs on every successful identification, before anything is
        // stored.
        CatalogueUpgrade::Apply(*m_connection);
    } catch (const std::exception &error) {
        abandonStart(QString::fromUtf8(error.what()));
        return false;
    }
    ConnectInfo.Password = edSQLPassword->text();
    applyIdentity(identity);
    return true;
}

bool TFConnect::CompleteStart()
{
    // m_completeStart is the caller's step, such as the rights loader from TdmMain::Startup; a
    // throw abandons the start before anything is stored.
    if (m_completeStart) {
        try {
            m_completeStart();
        } catch (const std::exception &error) {
            abandonStart(QString::fromUtf8(error.what()));
            return false;
        }
    }
    // A server password never reaches the settings file: it is kept in the desktop's keyring
    // when there is one, else the next start asks for it.
    if (isPostgres()) {
        ConnectionParams kept;
        kept.ParseConnectionString(m_params.ConnectionText);
        // The key is computed from the parsed items, so it names the same server, database and
        // login that PromptLogin and useServerFields look up.
        const QString key = keptPasswordKey(kept.Params);
        const QString password =
            db::ConnectionParams::parse(m_params.ConnectionText).value(Password);
        // Written only when it changed: a keyring may ask the user before each write.
        if (!key.isEmpty() && !password.isEmpty() &&
            (key != m_keyringRead.first || password != m_keyringRead.second))
            secretStore().write(key, password);
        // Every Password item goes, whatever its case, so the stored server string never carries
        // it.
        kept.Params.removeIf([](const QString &item) {
            return db::isItemOfKey(item, Password, Qt::CaseInsensitive);
        });
        kept.BuildConnectionString();
        storedconnection::storeValue(kept.ConnectionText);
    } else {
        // A file connection is stored with its password item as given.
        storedconnection::storeValue(m_params.ConnectionText);
    }
    return true;
}

// A start that failed on an open connection leaves nothing behind: the next source must not
// find this connection open, nor anybody the user it identified.
void TFConnect::abandonStart(const QString &reason)
{
    // Closing first makes the next source in ResolveConnection open afresh rather than reuse this
    // connection.
    m_connection->close();
    ConnectInfo = TConnectInfo();
    m_startFailed = true;
    m_startFailure = reason;
}

void TFConnect::ShowNoConnection()
{
    // The kept reason is added on a line of its own only when the attempt failed for a reason
    // other than a refused login.
    messages().show(MessageIcon::Error, QStringLiteral("Внимание"),
                    m_startFailed ? NoConnection + QLatin1Char('\n') + m_startFailure
                                  : NoConnection);
}

// The current row of an identification query (id, Login, Staff_ID); an empty identity when
// the query has none.
TFConnect::Identity TFConnect::identityOf(db::Query &query)
{
    Identity identity;
    // Fields are read only when the query stands on a row; otherwise the default Identity is
    // returned.
    if (!query.eof()) {
        identity.userId = int(query.fieldByName(QStringLiteral("id")).asInteger());
        identity.login = query.fieldByName(QStringLiteral("Login")).asString();
        identity.staffId = int(query.fieldByName(QStringLiteral("Staff_ID")).asInteger());
    }
    return identity;
}

TFConnect::Identity TFConnect::lookupLogin(const QString &login)
{
    db::Query query(m_connection);
    query.setSql(LoginRowsSql);
    query.open();
    // The first undeleted row in id order whose login matches, or an empty identity.
    return locateLogin(query, login) ? identityOf(query) : Identity();
}

// An administrator may act as anyone, another user only as themselves; a deleted login as
// nobody.
TFConnect::Acting TFConnect::actingRights()
{
    Acting acting;
    db::Query query(m_connection);
    query.setSql(LoginRightsSql);
    query.open();
    // A login without a row, or whose first matching row is deleted, keeps the default Acting.
    if (locateLogin(query, m_connection->login()) &&
        !query.fieldByName(QStringLiteral("Del")).asBoolean()) {
        // self is the login's own id; anyone comes from its IsAdmin flag.
        acting.self = int(query.fieldByName(QStringLiteral("id")).asInteger());
        acting.anyone = query.fieldByName(QStringLiteral("IsAdmin")).asBoolean();
    }
    return acting;
}

// The chooser's answer is checked again here: an id the login may not act as gives the
// login's own row, as the server's identification does.
TFConnect::Identity TFConnect::identifyChosenUser(int userId)
{
    db::Query query(m_connection);
    // The server queries check the chosen id themselves, so only SQLite checks it in code.
    if (!isSQLite()) {
        query.setSqlLines(isPostgres() ? PgIdentifySql : ServerIdentifySql);
        query.setParam(QStringLiteral("idUser"), userId);
        query.open();
        query.first();
        return identityOf(query);
    }
    // A refused id, or a permitted one with no undeleted row, falls through to the login's own row
    // below.
    if (actingRights().allows(userId)) {
        query.setSql(SQLiteIdentifySql);
        query.setParam(QStringLiteral("idUser"), userId);
        query.open();
        query.first();
        if (!query.eof())
            return identityOf(query);
        // Closed before the query text is replaced below.
        query.close();
    }
    query.setSql(LoginRightsSql);
    query.open();
    if (locateLogin(query, m_connection->login()) &&
        !query.fieldByName(QStringLiteral("Del")).asBoolean())
        return identityOf(query);
    // An empty identity when even the login's own row is missing or deleted.
    return {};
}

void TFConnect::applyIdentity(const Identity &identity)
{
    ConnectInfo.Connection = m_connection;
    ConnectInfo.UserId = identity.userId;
    ConnectInfo.Login = identity.login;
    ConnectInfo.StaffId = identity.staffId;
}

bool TFConnect::PromptLogin()
{
    if (TrimText(m_params.ConnectionText).isEmpty())
        return false;
    // A server login's password comes from the keyring when it was kept there.
    if (!m_params.HasParam(Password)) {
        if (const QString key = keptPasswordKey(m_params.Params); !key.isEmpty()) {
            // A found password is remembered together with its key, so CompleteStart writes the
            // keyring only when the password changed.
            if (const std::optional<QString> kept = secretStore().read(key)) {
                m_params.SetParam(Password, *kept);
                m_keyringRead = {key, *kept};
            }
        }
    }
    // Without a password item, nothing is tried and the dialog opens directly.
    if (m_params.HasParam(Password)) {
        if (ConnectAndStart())
            return true;
        // A refused login shows no message; the dialog that opens next is the prompt.
        if (StartFailed())
            ShowNoConnection();
    }
    // A server catalogue is asked for in the server layout (its password is never stored).
    if (IsServerConnection())
        SetLayout(ServerLayout);
    ShowParams();
    // The result tells whether OK completed a start, since btnOKClick accepts only then.
    return runDialog(*this) == QDialog::Accepted;
}

bool TFConnect::IsServerConnection() const
{
    // Reads the pending items in m_params, unlike isPostgres, so it works before any connection
    // exists.
    return m_params.GetParam(Provider).compare(ServerProvider, Qt::CaseInsensitive) == 0;
}

void TFConnect::ShowParams()
{
    if (m_layout == ServerLayout) {
        cbServerName->setCurrentText(m_params.GetParam(DataSource));
        cbBases->setCurrentText(m_params.GetParam(QStringLiteral("Initial Catalog")));
        // Here integrated security is recognised only by the exact text SSPI.
        const bool windows =
            m_params.GetParam(QStringLiteral("Integrated Security")) == QStringLiteral("SSPI");
        rbWindows->setChecked(windows);
        rbSQLServer->setChecked(!windows);
        edLogin->setText(windows ? QString() : m_params.GetParam(UserIdKey));
    } else {
        edLogin1->setText(m_params.GetParam(UserIdKey));
    }
}

void TFConnect::ListServerDatabases()
{
    // The list is rebuilt from scratch on each drop-down.
    cbBases->clear();
    m_params.SetParam(Provider, ServerProvider);
    // m_params is rewritten to reach the server's postgres database; OK in the server layout with
    // a server or database named rebuilds the items in useServerFields.
    m_params.SetParam(QStringLiteral("Initial Catalog"), QStringLiteral("postgres"));
    m_params.SetParam(DataSource, cbServerName->currentText());
    if (rbWindows->isChecked()) {
        m_params.SetParam(QStringLiteral("Persist Security Info"), QStringLiteral("false"));
        m_params.SetParam(QStringLiteral("Integrated Security"), QStringLiteral("SSPI"));
        m_params.RemoveParam(UserIdKey);
        m_params.RemoveParam(Password);
    } else {
        m_params.SetParam(QStringLiteral("Persist Security Info"), QStringLiteral("true"));
        m_params.SetParam(UserIdKey, edLogin->text());
        m_params.SetParam(Password, TrimText(edSQLPassword->text()));
        m_params.RemoveParam(QStringLiteral("Integrated Security"));
    }
    m_params.BuildConnectionString();
    m_connection->setConnectionString(m_params.ConnectionText);
    try {
        // Open and listing errors are swallowed; the drop-down then stays empty or partial.
        m_connection->open();
    } catch (const std::exception &) {
    }
    if (!m_connection->isOpen())
        return;
    try {
        db::Query query(m_connection);
        query.setSqlLines(ServerDatabasesSql);
        query.open();
        for (query.first(); !query.eof(); query.next())
            cbBases->addItem(query.fieldByName(QStringLiteral("Name")).asString());
    } catch (const std::exception &) {
    }
    // Closed after listing so ConnectAndIdentify does not find the connection already open on the
    // wrong database.
    m_connection->close();
}

int TFConnect::ChooseUser(int currentId)
{
    // A modal chooser built on the stack; its combo box holds display names with user ids as item
    // data.
    QDialog window(this);
    window.setObjectName(QStringLiteral("FChooseUser"));
    window.setWindowTitle(QStringLiteral("Выберете пользователя"));
    window.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    window.setFixedSize(450, 70);
    auto *label = new QLabel(QStringLiteral("Пользователь"), &window);
    label->move(10, 14);
    auto *users = new QComboBox(&window);
    users->setObjectName(QStringLiteral("cbUsers"));
    users->setGeometry(90, 10, 344, users->sizeHint().height());
    {
        // The wait cursor covers only the queries, not the time the chooser is open.
        WaitCursor wait;
        db::Query query(m_connection);
        Acting acting;
        acting.anyone = true; // the server's own query lists only whom the login may act as
        if (isSQLite()) {
            // For SQLite the login's acting rights filter the rows in the loop below; for the
            // server every listed row passes.
            acting = actingRights();
            query.setSql(SQLiteHasStaffSql);
            query.open();
            const bool hasStaff = !query.isEmpty();
            query.close();
            query.setSqlLines(hasStaff ? SQLiteStaffUserListSql : SQLitePlainUserListSql);
        } else {
            query.setSqlLines(isPostgres() ? PgUserListSql : ServerUserListSql);
        }
        query.open();
        for (query.first(); !query.eof(); query.next()) {
            const qint64 id = query.fieldByName(QStringLiteral("id")).asInteger();
            if (acting.allows(int(id)))
                users->addItem(query.fieldByName(QStringLiteral("name")).asString(), id);
        }
    }
    // Ids are stored as qint64, so the lookup uses the same type; an id that is not listed leaves
    // no selection.
    users->setCurrentIndex(users->findData(qint64(currentId)));
    centreOnScreen(&window);
    runDialog(window);
    // The window's result is not consulted: the id selected when it closes is returned, or -1 when
    // none is selected.
    return users->currentIndex() < 0 ? -1 : int(users->currentData().toLongLong());
}

// OK in the server layout with a server or database given logs into the server with what the
// layout shows: the server, the database and either the operating-system user or the server
// login and its password. Without either, OK logs into a file as in the file layout.
void TFConnect::useServerFields()
{
    // A connection string that requires encryption keeps requiring it.
    const QString encryption =
        db::ConnectionParams::parse(m_params.Params.join(QLatin1Char(';'))).value(EncryptionKey);
    // Every earlier item is dropped; only the fields shown and the saved encryption setting
    // remain.
    m_params.ParseConnectionString(QString());
    m_params.SetParam(Provider, ServerProvider);
    m_params.SetParam(DataSource, TrimText(cbServerName->currentText()));
    m_params.SetParam(QStringLiteral("Initial Catalog"), TrimText(cbBases->currentText()));
    if (rbWindows->isChecked()) {
        m_params.SetParam(QStringLiteral("Integrated Security"), QStringLiteral("SSPI"));
    } else {
        m_params.SetParam(UserIdKey, TrimText(edLogin->text()));
        QString password = TrimText(edSQLPassword->text());
        // No password typed: the one kept for this server, database and login, if any.
        if (password.isEmpty()) {
            if (const QString key = keptPasswordKey(m_params.Params); !key.isEmpty()) {
                password = secretStore().read(key).value_or(QString());
                // The read is recorded even when nothing was kept, so CompleteStart can tell
                // whether the password changed.
                m_keyringRead = {key, password};
            }
        }
        m_params.SetParam(Password, password);
    }
    if (!encryption.isEmpty())
        m_params.SetParam(EncryptionKey, encryption);
}

void TFConnect::btnOKClick()
{
    // The server path needs a server or database name; otherwise OK takes the file path, even in
    // the server layout.
    if (m_layout == ServerLayout && (!TrimText(cbServerName->currentText()).isEmpty() ||
                                     !TrimText(cbBases->currentText()).isEmpty())) {
        useServerFields();
    } else {
        m_params.SetParam(Provider, SQLiteProvider);
        // A file is asked for only when no data source is set yet; a chosen name without an
        // extension gets .db added.
        if (TrimText(m_params.GetParam(DataSource)).isEmpty()) {
            QString file = messages().openFileName(QStringLiteral("Открыть"),
                                                   QStringLiteral("Файл базы данных|*.db"));
            if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
                file += QStringLiteral(".db");
            // A name that is not an existing file is ignored, leaving the data source empty.
            if (!file.isEmpty() && QFileInfo(file).isFile())
                m_params.SetParam(DataSource, file);
        }
        m_params.SetParam(QStringLiteral("Persist Security Info"), QStringLiteral("False"));
        // Login and password come from the file panel's edits, trimmed.
        m_params.SetParam(UserIdKey, TrimText(edLogin1->text()));
        m_params.SetParam(Password, TrimText(edSQLPassword1->text()));
    }
    // A refused login gets the wrong-login warning; any other failure shows its reason.
    if (!ConnectAndIdentify()) {
        if (StartFailed())
            ShowNoConnection();
        else
            ShowWarning(WrongLogin);
        return;
    }
    // The id identified from the login, kept to tell whether the choice changed it.
    const int remembered = ConnectInfo.UserId;
    try {
        int chosen = remembered;
        // The chooser opens when the id is below 1 or Shift is held. Example: with 5 remembered,
        // Shift held and 7 chosen, identifyChosenUser(7) runs, and for a non-administrator it
        // yields row 5 again.
        if (chosen < 1 || m_shiftHeld())
            chosen = ChooseUser(chosen);
        // Choosing the login's own id needs no second lookup.
        if (chosen != remembered)
            applyIdentity(identifyChosenUser(chosen));
    } catch (const std::exception &error) {
        // The connection stands; the user keeps the identity of the login.
        ShowError(QString::fromUtf8(error.what()));
    }
    // The rights step runs only after the final identity has been applied.
    if (!CompleteStart()) {
        ShowNoConnection();
        return;
    }
    // Accepted only after a complete start, so the dialog's result tells the caller the connection
    // is ready.
    accept();
}

bool ResolveConnection(db::Connection &connection, const ConnectOptions &options)
{
    // An already open connection is left alone and reported as not resolved.
    if (connection.isOpen())
        return false;
    TFConnect dialog(&connection);
    dialog.setProgramFolder(options.programFolder);
    dialog.setShiftCheck(options.shiftHeld);
    dialog.setCompleteStart(options.completeStart);
    dialog.params().ParseConnectionString(QString());
    dialog.SetLayout(TFConnect::FileLayout);

    if (!options.arguments.isEmpty()) {
        dialog.params().ParseConnectionString(options.arguments.first());
        bool connected = dialog.ConnectAndStart();
        // A failed argument string shows the failure, then the dialog in the server layout;
        // cancelling it falls through to the other sources.
        if (!connected) {
            dialog.ShowNoConnection();
            dialog.SetLayout(TFConnect::ServerLayout);
            // A server string that failed shows what was given, so only the wrong part is retyped.
            if (dialog.IsServerConnection())
                dialog.ShowParams();
            connected = runDialog(dialog) == QDialog::Accepted;
        }
        if (connected)
            return true;
    }

    const QString local = options.programFolder + QStringLiteral("/Data.db");
    // Data.db is tried only when it exists and carries the SQLite header.
    if (QFileInfo(local).isFile() && looksLikeSQLite(local)) {
        dialog.UseLocalDatabase();
        if (dialog.ConnectAndStart())
            return true;
        // One that does not open is passed over silently; one that opens and fails is told.
        if (dialog.StartFailed())
            dialog.ShowNoConnection();
    }

    // The info file is consulted only when the registry holds no value; an empty or rejected file
    // falls through to the registry read.
    if (!storedconnection::hasStoredValue()) {
        dialog.ReadConnectInfoFile();
        if (!TrimText(dialog.params().ConnectionText).isEmpty())
            return dialog.PromptLogin();
    }

    // Also reached when the info file gave nothing; ReadStoredSettings replaces whatever that left
    // in the items.
    dialog.ReadStoredSettings();
    if (!TrimText(dialog.params().ConnectionText).isEmpty())
        return dialog.PromptLogin();
    // With no usable source, the user starts from an empty dialog.
    return runDialog(dialog) == QDialog::Accepted;
}

bool ResolveConnection(db::Connection &connection, std::function<void()> completeStart)
{
    // Arguments, program folder and keyboard check come from the running application.
    ConnectOptions options = ConnectOptions::fromApplication();
    // The caller's step becomes the dialog's m_completeStart, which CompleteStart runs.
    options.completeStart = std::move(completeStart);
    return ResolveConnection(connection, options);
}
