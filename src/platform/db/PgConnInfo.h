#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace db {

class ConnectionParams;

// The libpq keywords of a server connection string, in the order they are given:
// - "Data Source": host[:port], [v6 address]:port, or a socket folder /path[:port];
// - "Initial Catalog": the database (postgres when empty);
// - "Integrated Security=SSPI": the operating-system user, no login or password sent: peer
//   authentication over a socket, GSSAPI over TCP (GSSAPI encryption when the server offers
//   it); otherwise "User ID" and "Password";
// - TLS: another host than this machine is asked for it when it offers it (sslmode=prefer);
//   "Use Encryption for Data=True" requires it on any TCP connection (libpq then also checks
//   the server's certificate when ~/.postgresql/root.crt exists). A socket never uses it.
using PgKeywords = QList<std::pair<QByteArray, QByteArray>>;
PgKeywords pgConnectionKeywords(const ConnectionParams &params);

// "host", "host:port", "[v6]:port", "/socket/folder", "/socket/folder:port".
void splitPgDataSource(const QString &source, QString &host, QString &port);

// A socket folder or this machine by name or loopback address.
bool isLocalPgHost(const QString &host);

} // namespace db
