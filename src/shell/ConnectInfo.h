#pragma once
#include <QString>

namespace db {
class Connection;
}

// Who is logged in and over which connection; filled by the login, read by everybody else.
struct TConnectInfo {
    QString Login;    // `Login` of the user's _Users row, empty when none
    QString Password; // the server password box at the last successful connect
    int UserId = -1;
    int StaffId = -1;
    db::Connection *Connection = nullptr;
};

extern TConnectInfo ConnectInfo;
