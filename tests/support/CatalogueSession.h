#pragma once
// A fresh catalogue copy with fixture rows, logged in as user 1 for the windows under test;
// the login is undone when the session ends.
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "platform/db/Connection.h"
#include "shell/ConnectInfo.h"

namespace testsupport {

struct CatalogueSession {
    TestDatabase file;
    db::Connection connection;
    RecordingMessages messages;

    explicit CatalogueSession(const char *fixtureSql)
    {
        connection.setConnectionString(file.connectionString());
        connection.open();
        connection.execute(QString::fromUtf8(fixtureSql));
        ConnectInfo.Connection = &connection;
        ConnectInfo.UserId = 1;
    }
    ~CatalogueSession()
    {
        ConnectInfo.Connection = nullptr;
        ConnectInfo.UserId = -1;
        ConnectInfo.Login.clear();
    }
    CatalogueSession(const CatalogueSession &) = delete;
    CatalogueSession &operator=(const CatalogueSession &) = delete;

    QVariant scalar(const QString &sql) { return testsupport::scalar(connection, sql); }
};

} // namespace testsupport
