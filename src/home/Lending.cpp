/*
 * Records lending of catalogue items in hl_Out: each giving out adds a row, and filling DateFact
 * closes it. An item is out while it has a row with null DateFact and Del 0. GiveItem and TakeBack
 * pick the work connection, run LendItem or CloseLending as one atomic unit, then resync the
 * journal's current row so its holder shows the change. LendItem also treats a unique violation on
 * the open-lending index as already given. DoubleLendings reports items that are open more than
 * once, and the remaining functions derive action states, date values, overdue checks and the
 * filter for items still in.
 */
#include "Lending.h"

#include "platform/db/Atomic.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/JetDate.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "shell/ConnectInfo.h"

#include <optional>

namespace home {

namespace {

// Live lending rows of one item that have not come back, oldest first.
const char *openRowsSql = "select id from hl_Out where Cat = :cat and Object_ID = :item "
                          "and DateFact is null and Del = 0 order by id";

// Only the lowest id among open rows is returned, so with a double lending CloseLending closes the
// oldest row and leaves the others open.
std::optional<qint64> firstOpenRow(db::Connection &connection, qint32 kind, qint64 itemId)
{
    db::Query query(&connection);
    query.setSql(QString::fromLatin1(openRowsSql));
    query.setParam(QStringLiteral("cat"), kind);
    query.setParam(QStringLiteral("item"), itemId);
    query.open();
    if (query.isEmpty())
        return std::nullopt;
    return query.field(0).asInteger();
}

// The global connection takes precedence over the journal's; with neither, give and take back
// return without writing.
db::Connection *workConnection(db::Query *journal)
{
    if (ConnectInfo.Connection)
        return ConnectInfo.Connection;
    return journal ? journal->connection() : nullptr;
}

// The journal shows the item's new holder at once.
void refreshCurrentRow(db::Query *journal)
{
    if (journal && journal->isOpen() && !journal->isEmpty())
        journal->resync();
}

} // namespace

QString HolderField()
{
    return QStringLiteral("FIOCalc*FIO");
}

QString AlreadyGivenMessage()
{
    return QStringLiteral("Данный предмет уже выдан!");
}

QString ReturnBeforeOutMessage()
{
    return QStringLiteral("Вы ввели дату возврата меньшую, чем дата выдачи.");
}

QString OpenLendingIndexName()
{
    return QStringLiteral("ux_hl_Out_OpenItem");
}

QString OpenLendingIndexSql()
{
    return QStringLiteral("CREATE UNIQUE INDEX ux_hl_Out_OpenItem ON hl_Out (Cat, Object_ID) "
                          "WHERE DateFact IS NULL AND Del = 0");
}

bool IsAlreadyGivenError(const db::DbError &error)
{
    // The file names the index's columns ("... failed: hl_Out.Cat, hl_Out.Object_ID"), the
    // server the index itself.
    return error.kind() == db::DbErrorKind::UniqueViolation &&
           (error.message().contains(QStringLiteral("hl_Out.Object_ID"), Qt::CaseInsensitive) ||
            error.message().contains(OpenLendingIndexName(), Qt::CaseInsensitive));
}

namespace {

struct ItemTable {
    qint32 kind;
    const char *table;
    const char *captionColumn;
};

// Maps each item kind to its table and naming column; a kind not listed gets an empty caption.
constexpr ItemTable ItemTables[] = {
    {KindBooks, "hl_Books", "Name"},
    {KindVideo, "hl_Video", "Solution"},
    {KindAudio, "hl_Audio", "Solution"},
    {KindOther, "hl_Other", "Name"},
};

// A caption that cannot be read (a table or row gone) leaves the text empty: the report
// still names the item by kind and id.
QString readCaption(db::Connection &connection, const QString &sql, qint64 id)
{
    try {
        db::Query query(&connection);
        query.setSql(sql);
        query.setParam(QStringLiteral("id"), id);
        query.open();
        return query.isEmpty() ? QString() : query.field(0).asString().trimmed();
    } catch (const db::DbError &) {
        return {};
    }
}

QString itemCaption(db::Connection &connection, qint32 kind, qint64 itemId)
{
    // Table and column names come only from the fixed list above and are spliced into the
    // statement; the id stays a parameter.
    for (const ItemTable &table : ItemTables)
        if (table.kind == kind)
            return readCaption(
                connection,
                QStringLiteral("select [%1] from [%2] where id = :id")
                    .arg(QLatin1String(table.captionColumn), QLatin1String(table.table)),
                itemId);
    return {};
}

} // namespace

QList<DoubleLending> DoubleLendings(db::Connection &connection)
{
    db::Query query(&connection);
    // Groups open rows per item; a count above 1 means the item is out more than once.
    query.setSql(QStringLiteral("select Cat, Object_ID, count(*) from hl_Out "
                                "where DateFact is null and Del = 0 group by Cat, Object_ID "
                                "having count(*) > 1 order by Cat, Object_ID"));
    query.open();
    QList<DoubleLending> items;
    for (query.first(); !query.eof(); query.next()) {
        DoubleLending item;
        item.kind = qint32(query.field(0).asInteger());
        item.itemId = query.field(1).asInteger();
        item.openRows = int(query.field(2).asInteger());
        items << item;
    }
    // The grouping query is closed before the captions are read, each through its own query on the
    // same connection.
    query.close();
    for (DoubleLending &item : items) {
        item.kindCaption = readCaption(
            connection, QStringLiteral("select LocalName from _objects where id = :id"), item.kind);
        item.itemCaption = itemCaption(connection, item.kind, item.itemId);
    }
    return items;
}

QString DoubleLendingsMessage(const QList<DoubleLending> &items)
{
    // At most 20 items are listed; with 25, a closing line reports the remaining 5.
    constexpr int shown = 20;
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("Эти предметы выданы несколько раз и не возвращены:") + crlf;
    for (int i = 0; i < items.size() && i < shown; ++i) {
        const DoubleLending &item = items[i];
        // An empty kind caption falls back to the kind number; an empty item caption is left out,
        // leaving the id and count.
        text += (item.kindCaption.isEmpty() ? QString::number(item.kind) : item.kindCaption) +
                QStringLiteral(": ");
        if (!item.itemCaption.isEmpty())
            text += QStringLiteral("«") + item.itemCaption + QStringLiteral("» ");
        text +=
            QStringLiteral("(№ %1), открытых выдач: %2").arg(item.itemId).arg(item.openRows) + crlf;
    }
    if (items.size() > shown)
        text += QStringLiteral("и ещё %1").arg(items.size() - shown) + crlf;
    text += QStringLiteral("Отметьте возврат лишних выдач в журнале выдачи: пока они открыты, "
                           "повторная выдача предмета не запрещена.");
    return text;
}

bool LendItem(db::Connection &connection, qint32 kind, qint64 itemId, qint64 peopleId,
              const QDate &day)
{
    // The check and the insert run in one db::runAtomically block, so a false or thrown result
    // leaves the open-row state as the check saw it.
    return db::runAtomically(connection, [&] {
        if (firstOpenRow(connection, kind, itemId))
            return false;
        db::Query insert(&connection);
        insert.setSql(QStringLiteral(
            "insert into hl_Out (People_ID, DateOut, Cat, Object_ID, Creator, DateCreate, Editor, "
            "DateEdit) values (:people, :day, :cat, :item, :user, :now, :user, :now)"));
        // Bookkeeping as the edit controller keeps it for rows made through a form.
        insert.setParam(QStringLiteral("user"), ConnectInfo.UserId);
        insert.setParam(QStringLiteral("now"), QDateTime::currentDateTime());
        insert.setParam(QStringLiteral("people"), peopleId);
        insert.setParam(QStringLiteral("day"), day);
        insert.setParam(QStringLiteral("cat"), kind);
        insert.setParam(QStringLiteral("item"), itemId);
        try {
            insert.execSql();
        } catch (const db::DbError &error) {
            // The catalogue's index has the last word over the check above.
            if (IsAlreadyGivenError(error))
                return false;
            throw;
        }
        return true;
    });
}

bool CloseLending(db::Connection &connection, qint32 kind, qint64 itemId, const QDate &day)
{
    return db::runAtomically(connection, [&] {
        const std::optional<qint64> row = firstOpenRow(connection, kind, itemId);
        if (!row)
            return false;
        db::Query update(&connection);
        update.setSql(QStringLiteral(
            "update hl_Out set DateFact = :day, Editor = :user, DateEdit = :now where id = :id"));
        update.setParam(QStringLiteral("user"), ConnectInfo.UserId);
        update.setParam(QStringLiteral("now"), QDateTime::currentDateTime());
        update.setParam(QStringLiteral("day"), day);
        update.setParam(QStringLiteral("id"), *row);
        update.execSql();
        return true;
    });
}

GiveOutcome GiveItem(qint32 kind, qint64 itemId, db::Query *journal,
                     const BorrowerChooser &chooseBorrower, const Clock &today)
{
    // An unset chooser, or one returning no id, counts as cancelled, and so does a missing
    // connection.
    const std::optional<qint64> borrower = chooseBorrower ? chooseBorrower() : std::nullopt;
    if (!borrower)
        return GiveOutcome::Cancelled;
    db::Connection *connection = workConnection(journal);
    if (!connection)
        return GiveOutcome::Cancelled;
    if (!LendItem(*connection, kind, itemId, *borrower, today ? today() : QDate::currentDate())) {
        ShowWarning(AlreadyGivenMessage());
        // Another user may have lent it since the journal was read.
        refreshCurrentRow(journal);
        return GiveOutcome::AlreadyOut;
    }
    refreshCurrentRow(journal);
    return GiveOutcome::Given;
}

bool TakeBack(qint32 kind, qint64 itemId, db::Query *journal, const Clock &today)
{
    db::Connection *connection = workConnection(journal);
    if (!connection ||
        !CloseLending(*connection, kind, itemId, today ? today() : QDate::currentDate()))
        return false;
    refreshCurrentRow(journal);
    return true;
}

// Give and take back exclude each other: with rows, an empty holder enables only give and a filled
// one only take back; with no rows both are off.
ItemActionStates ItemActions(bool hasRows, const QString &holder)
{
    ItemActionStates states;
    states.give = hasRows && holder.isEmpty();
    states.back = hasRows && !states.give;
    return states;
}

ItemActionStates ItemActions(const db::Query *journal)
{
    if (!journal || !journal->isOpen() || journal->isEmpty())
        return ItemActions(false, QString());
    // A journal without the holder field reads as an empty holder, so give stays enabled.
    db::Field *holder = const_cast<db::Query *>(journal)->findField(HolderField());
    return ItemActions(true, holder ? holder->asString() : QString());
}

// Accepts date-times, dates (taken at the start of the day) and numbers, which are read as day
// numbers through db::fromDayNumber; any other type, an invalid moment or db::zeroDate yields no
// date.
std::optional<QDateTime> DateValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    QDateTime moment;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        moment = value.toDateTime();
        break;
    case QMetaType::QDate:
        moment = value.toDate().startOfDay();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        moment = db::fromDayNumber(value.toDouble());
        break;
    default:
        return std::nullopt;
    }
    if (!moment.isValid() || moment == db::zeroDate())
        return std::nullopt;
    return moment;
}

bool ReturnBeforeOut(const QVariant &dateOut, const QVariant &dateFact)
{
    const std::optional<QDateTime> out = DateValue(dateOut);
    const std::optional<QDateTime> fact = DateValue(dateFact);
    // A missing date on either side never counts as a return before the lending.
    return out && fact && *fact < *out;
}

QString AvailableItemsCondition(const QVariant &kind)
{
    // A null or invalid kind becomes 0. The text starts with " and" so it can be appended to an
    // existing where clause, and it excludes items with an open lending row.
    const qint64 code = kind.isValid() && !kind.isNull() ? kind.toLongLong() : 0;
    return QStringLiteral(" and id not in (select object_ID from hl_out where cat=") +
           QString::number(code) +
           QStringLiteral(" and DateOut is not Null and DateFact is Null and del=0)");
}

bool PlanOverdue(const QVariant &datePlan, const QDate &today)
{
    const std::optional<QDateTime> plan = DateValue(datePlan);
    // Compared by day only: a plan dated today is not overdue, one dated yesterday is.
    return plan && plan->date() < today;
}

} // namespace home
