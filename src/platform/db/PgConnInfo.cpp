/*
 * Turns connection parameters such as "Data Source" and "Initial Catalog" into libpq keyword/value
 * pairs. splitPgDataSource separates host and port, isLocalPgHost decides whether TLS is worth
 * asking for, and pgConnectionKeywords builds the list in a fixed order as UTF-8 byte arrays,
 * leaving empty values out.
 */
#include "PgConnInfo.h"

#include "Driver.h"

namespace db {

namespace {

bool isTrue(const QString &value)
{
    // Accepts true, yes, 1 and -1, ignoring letter case and surrounding blanks. Anything else,
    // including empty, is false.
    const QString v = value.trimmed();
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1") ||
           v == QLatin1String("-1");
}

} // namespace

void splitPgDataSource(const QString &source, QString &host, QString &port)
{
    host = source.trimmed();
    port.clear();
    // Only the last colon can separate a port: "db:5433" splits into db and 5433.
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return;
    const QString tail = host.mid(colon + 1);
    bool numeric = !tail.isEmpty();
    for (const QChar c : tail)
        numeric = numeric && c.isDigit();
    // A closing bracket after the last colon means that colon lies inside the address, as in
    // "[::1]".
    if (host.startsWith(QLatin1Char('[')) && host.indexOf(QLatin1Char(']')) > colon)
        return; // a bare IPv6 address
    if (!numeric)
        return;
    // Several colons without brackets are read as an IPv6 address. A socket folder starting with
    // '/' may still carry a port.
    if (host.count(QLatin1Char(':')) > 1 && !host.startsWith(QLatin1Char('[')) &&
        !host.startsWith(QLatin1Char('/')))
        return; // an IPv6 address without brackets
    port = tail;
    host = host.left(colon);
    // Brackets are stripped only once a port has been split off: "[::1]:5432" gives host ::1 and
    // port 5432.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
}

bool isLocalPgHost(const QString &host)
{
    return host.isEmpty() || host.startsWith(QLatin1Char('/')) ||
           host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

PgKeywords pgConnectionKeywords(const ConnectionParams &params)
{
    QString host, port;
    splitPgDataSource(params.value(QStringLiteral("Data Source")), host, port);
    // Without a host libpq takes its default socket folder.
    const bool socket = host.isEmpty() || host.startsWith(QLatin1Char('/'));
    const bool integrated = params.value(QStringLiteral("Integrated Security"))
                                .compare(QLatin1String("SSPI"), Qt::CaseInsensitive) == 0;
    QString database = params.value(QStringLiteral("Initial Catalog"));
    if (database.isEmpty())
        database = QStringLiteral("postgres");

    PgKeywords keywords;
    // Empty values are dropped, so libpq applies its own defaults for that keyword.
    auto add = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            keywords.append({QByteArray(key), value.toUtf8()});
    };
    add("host", host);
    add("port", port);
    add("dbname", database);
    if (!integrated) {
        add("user", params.value(QStringLiteral("User ID")));
        add("password", params.value(QStringLiteral("Password")));
    }
    // A socket always gets disable. Over TCP it is require when encryption is asked for, prefer
    // for another host, and disable for this machine.
    QString ssl = QStringLiteral("disable");
    if (!socket) {
        if (isTrue(params.value(QStringLiteral("Use Encryption for Data"))))
            ssl = QStringLiteral("require");
        else if (!isLocalPgHost(host))
            ssl = QStringLiteral("prefer");
    }
    add("sslmode", ssl);
    // The operating-system user over TCP is a Kerberos principal: GSSAPI, encrypted when the
    // server offers it. A password login goes by the password (under TLS when offered), not
    // by whatever ticket the user holds; a socket has peer authentication.
    add("gssencmode", integrated && !socket ? QStringLiteral("prefer") : QStringLiteral("disable"));
    add("connect_timeout", QStringLiteral("10"));
    add("application_name", QStringLiteral("Lumbrel"));
    add("client_encoding", QStringLiteral("UTF8"));
    return keywords;
}

} // namespace db
