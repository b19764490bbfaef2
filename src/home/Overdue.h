#pragma once
#include <QDate>
#include <QList>
#include <QString>

namespace db {
class Connection;
class Query;
} // namespace db

// Items kept past their planned return: a lending row that is live, still open (no DateFact)
// and whose planned day lies before today.
namespace home {

struct OverdueItem {
    qint64 lendingId = 0;
    qint32 kind = 0;
    qint64 itemId = 0;
    qint64 peopleId = 0;
    QString person;
    QString address;
    QString journal; // the item table's caption ("Книги")
    QString item;    // Name or Solution of the item
    QDate dateOut;
    QDate datePlan;
    int daysOverdue = 0;
};

// The statement behind the overdue list: one row per overdue lending; the person with the
// oldest planned day first, each person's rows together, oldest first. Parameter :today is
// today's day number.
QString OverdueSql();
// Opens `query` on OverdueSql for `today`, with the grid's captions and hidden key columns.
void OpenOverdue(db::Query &query, const QDate &today);

QList<OverdueItem> OverdueItems(db::Connection &connection, const QDate &today);
int OverdueCount(db::Connection &connection, const QDate &today);

// The main window's status text: empty when nothing is overdue.
QString OverdueStatusText(int count);

// A polite reminder for one person listing their overdue items (all of `items` whose
// peopleId is the person's).
QString ReminderText(const QList<OverdueItem> &items, qint64 peopleId);
// The first e-mail address written in a person's address, or empty.
QString EmailIn(const QString &address);

} // namespace home
