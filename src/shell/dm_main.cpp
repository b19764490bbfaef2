/*
 * Holds the application's shared connection and queries, and runs the start-up sequence through
 * caller-supplied steps. Startup drives splash, connection resolution, rights loading and theme in
 * that order. The resolver receives the rights loader so it can reject a connection whose rights
 * fail. An instance publishes itself through dmMain when no other has.
 */
#include "dm_main.h"
#include "platform/messages/Messages.h"

TdmMain *dmMain = nullptr;

TdmMain::TdmMain() : qryTemp(&Connection), qryStaff(&Connection), qryIsAdmin(&Connection)
{
    qryStaff.setSqlLines(
        {QStringLiteral("select id, Department_id, Name, Patronymic, Family"),
         QStringLiteral("from OK_Staff "),
         QStringLiteral("where id = (select staff_id from _users where id = :uid)"),
         QStringLiteral(" ")});
    qryIsAdmin.setSql(QStringLiteral("select IsAdmin from _users where id = :uid"));
    // Only the first instance registers; the destructor clears dmMain only while it still points
    // to this one.
    if (!dmMain)
        dmMain = this;
}

TdmMain::~TdmMain()
{
    if (dmMain == this)
        dmMain = nullptr;
}

bool TdmMain::Startup(const StartupSteps &steps)
{
    if (steps.showSplash)
        steps.showSplash();
    // Connected is set before the steps run and cleared at the end only when no connection
    // resulted.
    Connected = true;
    RightChecker.reset();
    // Rights load into a checker of their own, kept only when the whole list was read.
    const CompleteStart loadRights = [&] {
        auto checker = std::make_unique<TRightChecker>();
        checker->LoadRights(qryTemp, steps.userId ? steps.userId() : -1);
        // The checker is moved in only after LoadRights returns, so a throw leaves RightChecker
        // null and the check below sees that.
        RightChecker = std::move(checker);
    };
    bool connected = steps.resolveConnection && steps.resolveConnection(Connection, loadRights);
    if (connected && !RightChecker) {
        // A resolver that did not load them.
        try {
            loadRights();
        } catch (const std::exception &error) {
            Connection.close();
            messages().show(MessageIcon::Error, QStringLiteral("Внимание"),
                            QStringLiteral("Нет соединения с базой данных\n") +
                                QString::fromUtf8(error.what()));
            connected = false;
        }
    }
    if (connected) {
        if (steps.applyTheme)
            steps.applyTheme();
    } else {
        Connected = false;
    }
    return Connected;
}

std::unique_ptr<db::Query> TdmMain::NewQuery(const QString &sql, bool open,
                                             db::Connection *connection)
{
    auto query = std::make_unique<db::Query>(connection ? connection : &Connection);
    query->setSql(sql);
    if (open) {
        WaitCursor wait;
        query->open();
    }
    return query;
}

int TdmMain::ExecSQL(const QString &sql, db::Connection *connection)
{
    db::Query query(connection ? connection : &Connection);
    query.setSql(sql);
    return query.execSql();
}

void TdmMain::OpenStaff(int userId)
{
    // The query is closed before the parameter changes so that open runs again with the new user
    // id.
    qryStaff.close();
    qryStaff.setParam(QStringLiteral("uid"), userId);
    qryStaff.open();
}

void TdmMain::OpenIsAdmin(int userId)
{
    qryIsAdmin.close();
    qryIsAdmin.setParam(QStringLiteral("uid"), userId);
    qryIsAdmin.open();
}
