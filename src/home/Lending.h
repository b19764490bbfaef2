#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace db {
class Connection;
class DbError;
class Query;
} // namespace db

// Giving items out and taking them back. An item is out while a live hl_Out row of its kind
// and id has no DateFact.
namespace home {

// Item kinds: the catalogue ids of the item tables, stored in hl_Out.Cat.
constexpr qint32 KindBooks = 2533;
constexpr qint32 KindVideo = 2534;
constexpr qint32 KindAudio = 2535;
constexpr qint32 KindOther = 2536;

// The result field of the item journals holding the name of who has the item now.
QString HolderField(); // "FIOCalc*FIO"

QString AlreadyGivenMessage();
QString ReturnBeforeOutMessage();

// The catalogue's unique index that keeps an item from being out twice at once: at most one
// open (DateFact Null), undeleted row per kind and item.
QString OpenLendingIndexName(); // "ux_hl_Out_OpenItem"
QString OpenLendingIndexSql();
// The engine refused a lending row because the item has another open row.
bool IsAlreadyGivenError(const db::DbError &error);

// An item with more than one open, undeleted lending row (written before the index existed).
struct DoubleLending {
    qint32 kind = 0;
    qint64 itemId = 0;
    int openRows = 0;
    QString kindCaption; // the LocalName of the item table's catalogue row
    QString itemCaption; // Name or Solution of the item; empty when it cannot be read
};
// Every such item, by kind and id. Database errors propagate.
QList<DoubleLending> DoubleLendings(db::Connection &connection);
// What the user is told about them: one line per item (the first 20, then how many more).
QString DoubleLendingsMessage(const QList<DoubleLending> &items);

// Lends the item to the person on the given day, unless it is out already (false then,
// nothing written). The check and the insert are one write transaction, so two windows or
// two connections cannot both lend the same item; the catalogue's index refuses a second
// open row on any other path.
bool LendItem(db::Connection &connection, qint32 kind, qint64 itemId, qint64 peopleId,
              const QDate &day);
// Closes the item's open lending row with the given return day; false when none is open.
bool CloseLending(db::Connection &connection, qint32 kind, qint64 itemId, const QDate &day);

enum class GiveOutcome { Given, AlreadyOut, Cancelled };
// The borrower picked by the user; nothing when the choice was cancelled.
using BorrowerChooser = std::function<std::optional<qint64>()>;

// Today's date; an empty clock reads the system's.
using Clock = std::function<QDate()>;

// Asks for the borrower, lends the item today and re-reads the journal's current row; an
// item that is out already is refused with AlreadyGivenMessage. Works on
// ConnectInfo.Connection (the journal's connection when there is none). Database errors
// propagate.
GiveOutcome GiveItem(qint32 kind, qint64 itemId, db::Query *journal,
                     const BorrowerChooser &chooseBorrower, const Clock &today = {});
// Closes the item's open lending row today and re-reads the journal's current row; nothing
// happens (false) when the item is not out.
bool TakeBack(qint32 kind, qint64 itemId, db::Query *journal, const Clock &today = {});

// Which of give and take back an item journal offers on its current row.
struct ItemActionStates {
    bool give = false;
    bool back = false;
};
// Give needs a row whose holder is empty (nobody has the item now); take back is offered
// on any row where give is not.
ItemActionStates ItemActions(bool hasRows, const QString &holder);
// The same from the journal's current row (its HolderField); a closed query has no rows.
ItemActionStates ItemActions(const db::Query *journal);

// A date value as kept by the data layer (date, date-time, day number); nothing for Null,
// the zero date or anything else.
std::optional<QDateTime> DateValue(const QVariant &value);

// The lending form refuses a return date before the lending date; either empty passes.
bool ReturnBeforeOut(const QVariant &dateOut, const QVariant &dateFact);

// What the lending form's item list appends to its statement so that it lists only items
// of the kind that are not out (kind: the selector's value, 0 when empty).
QString AvailableItemsCondition(const QVariant &kind);

// A planned return day before today (time of day ignored) is overdue, whether or not the
// item came back.
bool PlanOverdue(const QVariant &datePlan, const QDate &today);

} // namespace home
