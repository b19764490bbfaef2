/*
 * Lists and counts lending rows kept past their planned return, and builds the status text and the
 * reminder letter about them. OverdueSql is the one list statement: OpenOverdue opens a grid query
 * on it and labels its columns from the column table, and OverdueItems walks the same query into
 * plain structures. OverdueCount repeats the list's filter in a count, so the status line agrees
 * with the list. ReminderText and EmailIn work only on OverdueItems' results and on a person's
 * address text, without touching the database.
 */
#include "Overdue.h"

#include "Lending.h"
#include "platform/db/Connection.h"
#include "platform/db/JetDate.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

namespace home {

namespace {

// Null, the zero date or any value DateValue does not take gives an invalid QDate.
QDate dayOf(const QVariant &value)
{
    const std::optional<QDateTime> date = DateValue(value);
    return date ? date->date() : QDate();
}

// The lookup in OpenOverdue is by name, so a column missing from the result is skipped.
struct Column {
    const char *name;
    const char *caption; // nullptr: hidden
};

// Result columns in order; the grid shows the captioned ones.
const Column columns[] = {
    {"id", nullptr},
    {"Cat", nullptr},
    {"Object_ID", nullptr},
    {"People_ID", nullptr},
    {"FIO", "Человек"},
    {"Adress", "Адрес"},
    {"Journal", "Журнал"},
    {"Item", "Предмет"},
    {"DateOut", "Отдал"},
    {"DatePlan", "Планируемый возврат"},
    {"Days", "Дней просрочки"},
};

} // namespace

// Days subtracts the planned day number from :today, with Int dropping any time of day, so a plan
// three days back shows 3. The window min groups a person's rows and puts the person with the
// oldest planned day first.
QString OverdueSql()
{
    // The item's caption comes from the table its kind names; a missing item or person
    // still lists the lending row, the caption empty.
    return QStringLiteral(
        "select o.id, o.Cat, o.Object_ID, o.People_ID, p.FIO, p.Adress,\r\n"
        "  (select LocalName from _objects where id = o.Cat) as Journal,\r\n"
        "  case o.Cat\r\n"
        "    when 2533 then (select Name from hl_Books where id = o.Object_ID)\r\n"
        "    when 2534 then (select Solution from hl_Video where id = o.Object_ID)\r\n"
        "    when 2535 then (select Solution from hl_Audio where id = o.Object_ID)\r\n"
        "    when 2536 then (select Name from hl_Other where id = o.Object_ID)\r\n"
        "  end as Item,\r\n"
        "  o.DateOut, o.DatePlan, :today - Int(o.DatePlan) as Days\r\n"
        "from hl_Out o left join hl_People p on p.id = o.People_ID\r\n"
        "where o.Del = 0 and o.DateFact is null and o.DatePlan is not null\r\n"
        "  and o.DatePlan < :today\r\n"
        "order by min(o.DatePlan) over (partition by o.People_ID), o.People_ID, o.DatePlan, o.id");
}

void OpenOverdue(db::Query &query, const QDate &today)
{
    // The query is closed before its statement and parameter change, so a query already open on
    // the list can be reopened for another day.
    query.close();
    query.setSql(OverdueSql());
    query.setParam(QStringLiteral("today"), qint64(db::toDayNumber(today)));
    query.open();
    for (const Column &column : columns) {
        db::Field *field = query.findField(QLatin1String(column.name));
        if (!field)
            continue;
        field->setVisible(column.caption != nullptr);
        if (column.caption)
            field->setDisplayLabel(QString::fromUtf8(column.caption));
    }
    // Format "0" shows Days as a whole number in the grid.
    if (db::Field *field = query.findField(QStringLiteral("Days")))
        field->setDisplayFormat(QStringLiteral("0"));
}

// Goes through OpenOverdue, so the items come in the list's order: person by person, oldest plan
// first.
QList<OverdueItem> OverdueItems(db::Connection &connection, const QDate &today)
{
    db::Query query(&connection);
    OpenOverdue(query, today);
    QList<OverdueItem> items;
    for (query.first(); !query.eof(); query.next()) {
        OverdueItem item;
        item.lendingId = query.fieldByName(QStringLiteral("id")).asInteger();
        item.kind = qint32(query.fieldByName(QStringLiteral("Cat")).asInteger());
        item.itemId = query.fieldByName(QStringLiteral("Object_ID")).asInteger();
        item.peopleId = query.fieldByName(QStringLiteral("People_ID")).asInteger();
        item.person = query.fieldByName(QStringLiteral("FIO")).asString();
        item.address = query.fieldByName(QStringLiteral("Adress")).asString();
        item.journal = query.fieldByName(QStringLiteral("Journal")).asString();
        item.item = query.fieldByName(QStringLiteral("Item")).asString();
        item.dateOut = dayOf(query.value(QStringLiteral("DateOut")));
        item.datePlan = dayOf(query.value(QStringLiteral("DatePlan")));
        // Worked out in C++ from the parsed plan rather than read from Days; a plan three days
        // before today gives 3, and an unreadable plan gives an invalid date, for which daysTo
        // yields 0.
        item.daysOverdue = int(item.datePlan.daysTo(today));
        items.append(item);
    }
    return items;
}

// Same filter as OverdueSql without the people join, so the count matches the list's row count;
// count(*) always returns exactly one row.
int OverdueCount(db::Connection &connection, const QDate &today)
{
    db::Query query(&connection);
    query.setSql(QStringLiteral("select count(*) from hl_Out where Del = 0 and DateFact is null "
                                "and DatePlan is not null and DatePlan < :today"));
    query.setParam(QStringLiteral("today"), qint64(db::toDayNumber(today)));
    query.open();
    return int(query.field(0).asInteger());
}

// A count of 3 gives "Просрочено: 3"; zero or less gives an empty string, so the status text
// disappears.
QString OverdueStatusText(int count)
{
    if (count <= 0)
        return {};
    return QStringLiteral("Просрочено: %1").arg(count);
}

QString ReminderText(const QList<OverdueItem> &items, qint64 peopleId)
{
    QString person;
    QStringList lines;
    const QString dateFormat = QStringLiteral("dd.MM.yyyy");
    for (const OverdueItem &item : items) {
        if (item.peopleId != peopleId)
            continue;
        // The name is taken from the last matching item; all of that person's rows carry the same
        // People_ID.
        person = item.person;
        lines << QStringLiteral("- «%1» (%2), взято %3, вернуть до %4")
                     .arg(item.item, item.journal, item.dateOut.toString(dateFormat),
                          item.datePlan.toString(dateFormat));
    }
    // A person with nothing overdue gets no letter at all, rather than a letter with an empty
    // list.
    if (lines.isEmpty())
        return {};
    // A blank name falls back to a greeting without a name.
    const QString greeting = person.trimmed().isEmpty()
                                 ? QStringLiteral("Здравствуйте!")
                                 : QStringLiteral("Здравствуйте, %1!").arg(person.trimmed());
    // One line takes the singular wording and two or more take the plural.
    const QString intro =
        lines.size() == 1 ? QStringLiteral("Напоминаю, что срок возврата этой вещи уже прошёл:")
                          : QStringLiteral("Напоминаю, что срок возврата этих вещей уже прошёл:");
    return greeting + QStringLiteral("\n\n") + intro + QLatin1Char('\n') + lines.join('\n') +
           QStringLiteral("\n\nВерните, пожалуйста, когда Вам будет удобно. Спасибо!\n");
}

QString EmailIn(const QString &address)
{
    // Compiled once. The lookbehind keeps a match from starting in the middle of a longer token,
    // and the domain needs at least one dot, so text like name@host is not taken.
    static const QRegularExpression email(
        QStringLiteral(R"((?<![\w.+-])[\w.+-]+@[\w-]+(\.[\w-]+)+)"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = email.match(address);
    return match.hasMatch() ? match.captured(0) : QString();
}

} // namespace home
