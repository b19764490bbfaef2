#pragma once
#include "platform/db/Connection.h"
#include "platform/db/JetDate.h"
#include "platform/db/Query.h"
#include "rights/RightChecker.h"

#include <QDateTime>
#include <functional>
#include <memory>

// The start-up data module: the connection every window uses, the shared scratch query,
// the user's rights, and the start-up sequence itself.
class TdmMain {
public:
    // Loads the rights of the user on a connection just made; throws when it cannot.
    using CompleteStart = std::function<void()>;

    // The steps of start-up that need windows or other subsystems; each may be empty.
    struct StartupSteps {
        std::function<void()> showSplash;
        // Makes the connection; calls the given step on every connection it makes before it
        // keeps it, and goes on with the next source when the step throws.
        std::function<bool(db::Connection &, const CompleteStart &)> resolveConnection;
        std::function<int()> userId; // the logged-in user's id, -1 when none
        std::function<void()> applyTheme;
    };

    TdmMain();
    ~TdmMain();
    TdmMain(const TdmMain &) = delete;
    TdmMain &operator=(const TdmMain &) = delete;

    // Splash, connection and login, rights, theme. Sets and returns `Connected`. A failure
    // after connecting is shown and ends the start without a connection.
    bool Startup(const StartupSteps &steps);

    // A query on `connection` (or on `Connection`) with the text; opened under the wait
    // cursor when `open` is set. Errors propagate.
    std::unique_ptr<db::Query> NewQuery(const QString &sql, bool open,
                                        db::Connection *connection = nullptr);
    // Executes a statement on a query of its own; rows affected.
    int ExecSQL(const QString &sql, db::Connection *connection = nullptr);

    // The staff record and the administrator flag of a user (no rows for an unknown one).
    void OpenStaff(int userId);
    void OpenIsAdmin(int userId);

    db::Connection Connection;
    db::Query qryTemp;
    db::Query qryStaff;
    db::Query qryIsAdmin;
    bool Connected = false;
    std::unique_ptr<TRightChecker> RightChecker;
};

// The one data module of the run; set while it exists.
extern TdmMain *dmMain;

// The date literal of generated SQL lives with the data layer, which reads it back.
using db::AccessDateLiteral;
