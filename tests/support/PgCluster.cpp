/*
 * Finds or starts the tests' PostgreSQL cluster once per process and hands out databases on it.
 * instance() reads the file named by LUMBREL_PG_ENV, or runs the cluster script with "start" into
 * a temporary folder, and keeps the outcome in a function-local State: the cluster, a skip reason
 * or a failure text. Later calls get that same outcome without trying again. PgDatabase creates a
 * uniquely named database through admin() over the socket connection and drops it when destroyed.
 * A cluster this process started is stopped by State's destructor at exit.
 */
#include "PgCluster.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"
#include "platform/db/Driver.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

namespace testsupport {

namespace {

// After instance() has run, exactly one of cluster, skip and failure is set; tried keeps the
// search from running twice.
struct State {
    bool tried = false;
    std::unique_ptr<PgCluster> cluster;
    QString skip;
    QString failure;
    // A cluster this process started itself, stopped at exit.
    std::unique_ptr<QTemporaryDir> ownFolder;
    QString ownEnv;
    ~State()
    {
        // ownEnv is set whenever this process ran the start script, even when the start failed, so
        // a stop is attempted for every start.
        if (!ownEnv.isEmpty())
            QProcess::execute(QStringLiteral("bash"),
                              {QStringLiteral(LUMBREL_SOURCE_DIR "/scripts/pg-test-cluster.sh"),
                               QStringLiteral("stop"), ownEnv});
    }
};

State &state()
{
    // Built on first use and destroyed at process exit, which is when the stop runs.
    static State s;
    return s;
}

QHash<QString, QString> readEnv(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    // The value is everything after the first '=', so "a=b=c" stores key "a" with value "b=c";
    // lines with no '=' or starting with '=' (eq 0) are skipped.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return values;
}

} // namespace

PgCluster *PgCluster::instance()
{
    State &s = state();
    // A null result is returned again too, so a failed start is never retried in the same process.
    if (s.tried)
        return s.cluster.get();
    s.tried = true;
    QString envPath = qEnvironmentVariable("LUMBREL_PG_ENV");
    if (envPath.isEmpty()) {
        s.ownFolder = std::make_unique<QTemporaryDir>();
        envPath = s.ownFolder->filePath(QStringLiteral("pgcluster.env"));
        QProcess script;
        script.start(QStringLiteral("bash"),
                     {QStringLiteral(LUMBREL_SOURCE_DIR "/scripts/pg-test-cluster.sh"),
                      QStringLiteral("start"), envPath});
        // Waits at most 180000 ms, three minutes, for the script.
        script.waitForFinished(180000);
        // Recorded before the result is checked, so State's destructor stops whatever the script
        // managed to start.
        s.ownEnv = envPath;
        if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
            s.failure = QStringLiteral("the PostgreSQL test cluster did not start: ") +
                        QString::fromLocal8Bit(script.readAllStandardError());
            return nullptr;
        }
    }
    const QHash<QString, QString> env = readEnv(envPath);
    // An "absent" key turns into the skip reason that LUMBREL_REQUIRE_PG reports through QSKIP.
    if (env.contains(QStringLiteral("absent"))) {
        s.skip = env.value(QStringLiteral("absent"));
        return nullptr;
    }
    // Port is the only key that must be there; any other missing key reads as an empty string, so
    // a file without "template" leaves catalogueTemplate() empty.
    if (env.value(QStringLiteral("port")).isEmpty()) {
        s.failure = QStringLiteral("no PostgreSQL test cluster described in ") + envPath;
        return nullptr;
    }
    auto cluster = std::make_unique<PgCluster>();
    cluster->m_socket = env.value(QStringLiteral("socket"));
    cluster->m_port = env.value(QStringLiteral("port"));
    cluster->m_user = env.value(QStringLiteral("user"));
    cluster->m_password = env.value(QStringLiteral("password"));
    cluster->m_template = env.value(QStringLiteral("template"));
    s.cluster = std::move(cluster);
    return s.cluster.get();
}

QString PgCluster::skipReason()
{
    return state().skip;
}

QString PgCluster::failure()
{
    return state().failure;
}

QString PgCluster::socketConnectionString(const QString &database) const
{
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;"
                          "Integrated Security=SSPI;")
        .arg(m_socket, m_port, database);
}

QString PgCluster::tcpConnectionString(const QString &database, const QString &user,
                                       const QString &password) const
{
    // User and password pass through quoteConnectionValue; port and database are inserted as they
    // are.
    return QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=%2;"
                          "User ID=%3;Password=%4;")
        .arg(m_port, database, db::quoteConnectionValue(user), db::quoteConnectionValue(password));
}

void PgCluster::admin(const QString &sql, const QString &database) const
{
    // A fresh connection for each call, living only for the length of this call.
    db::Connection connection;
    connection.setConnectionString(socketConnectionString(database));
    connection.open();
    connection.execute(sql);
}

bool testEngineIsServer()
{
    // Compared without case, so "postgresql" counts too; an unset variable gives an empty string
    // and thus the embedded run.
    return qEnvironmentVariable("LUMBREL_TEST_ENGINE")
               .compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0;
}

PgDatabase::PgDatabase(PgCluster *cluster, bool catalogue) : m_cluster(cluster)
{
    // Throws before anything is created on the server.
    if (catalogue && cluster->catalogueTemplate().isEmpty())
        throw db::DbError(QStringLiteral("the test cluster has no server catalogue"));
    // "t_" plus the first 16 of the 32 lowercase hex digits that Id128 gives, an 18-character name
    // usable without quoting.
    m_name = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    m_cluster->admin(QStringLiteral("CREATE DATABASE ") + m_name + QStringLiteral(" TEMPLATE ") +
                     (catalogue ? cluster->catalogueTemplate() : QStringLiteral("template0")) +
                     QStringLiteral(" ENCODING 'UTF8'"));
}

PgDatabase::~PgDatabase()
{
    try {
        // WITH (FORCE) also ends sessions still connected to the database; catching DbError keeps
        // the destructor from throwing.
        m_cluster->admin(QStringLiteral("DROP DATABASE IF EXISTS ") + m_name +
                         QStringLiteral(" WITH (FORCE)"));
    } catch (const db::DbError &) {
        // The cluster goes away with the run in any case.
    }
}

void runServerScript(db::Connection &connection, const QString &sql)
{
    db::Driver *driver = connection.driver();
    const QByteArray utf8 = sql.toUtf8();
    int offset = 0;
    // The loop counts on prepare moving offset past the statement it read; a null statement ends
    // it even if bytes remain.
    while (offset < utf8.size()) {
        auto statement = driver->prepare(utf8, offset);
        if (!statement)
            break;
        statement->run(nullptr);
    }
}

QString serverSchemaFile(const QString &name)
{
    // Read from the source tree, not from the build folder; a missing file throws a DbError naming
    // it.
    QFile file(QStringLiteral(LUMBREL_SOURCE_DIR "/db/server/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw db::DbError(QStringLiteral("no server schema file ") + name);
    return QString::fromUtf8(file.readAll());
}

std::unique_ptr<db::Connection> PgDatabase::connect() const
{
    auto connection = std::make_unique<db::Connection>();
    connection->setConnectionString(connectionString());
    connection->open();
    return connection;
}

} // namespace testsupport
