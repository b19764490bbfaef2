/*
 * Builds a small register tree in memory without a database. The helpers set an object's id, name
 * and caption, append tables to a TRegister with aliases derived from their position, mark columns
 * visible with a display order, and hang a child table from a link column. LoansRegister combines
 * them in its constructor: it creates all three tables and their columns first, then hangs Items
 * and People from the Loans links and makes Loans the main table. The message recorder is brought
 * into the namespace under a short name.
 */
#pragma once
// Hand-built register trees and a message recorder for the register tests.
#include "RecordingMessages.h"
#include "platform/messages/Messages.h"
#include "register/Register.h"

#include <QStringList>
#include <memory>

namespace regfixtures {

// Joins with CR LF, so an expected multi-line text can be written as a list of lines.
inline QString lines(const QStringList &list)
{
    return list.join(QStringLiteral("\r\n"));
}

inline void name(TMetaObject *object, qint32 id, const QString &name, const QString &caption)
{
    object->Id = id;
    object->Name = name;
    object->LocalName = caption;
}

inline TMetaRegisterTable *addTable(TRegister &reg, qint32 id, const QString &tableName,
                                    const QString &caption, qint32 regTableId)
{
    // The unique_ptr is handed to the register's table list; the returned raw pointer is what the
    // fixture keeps and fills in.
    TMetaRegisterTable *table = reg.Tables.append(std::make_unique<TMetaRegisterTable>());
    name(table, id, tableName, caption);
    table->RegTableId = regTableId;
    // The alias is taken from the table's position after it is appended: the first table gets
    // Table_0 and the second Table_1.
    table->Alias = QStringLiteral("Table_%1").arg(reg.Tables.count() - 1);
    return table;
}

// Returns the same column, so creating, showing and ordering it fit in one expression.
template <class T> T *visible(T *column, int ord)
{
    column->Visible = true;
    column->Ord = ord;
    return column;
}

// Hangs child from parent through link, as the loader does.
inline void hang(TMetaRegisterTable *child, TMetaRegisterTable *parent, TMetaLink *link)
{
    // Both the id and the pointer are set on the child, for the parent and for the link alike.
    child->ParentTableId = parent->RegTableId;
    child->ParentTable = parent;
    child->LinkColumnId = link->Id;
    child->LinkColumn = link;
    // The link side is set last, after the child already knows its parent and its link column.
    link->SetLinkTable(child, false);
}

// Loans (main) with DateOut and the calculated Days, a link Item_ID to Items (Title) and a
// link Person_ID to People (Family).
struct LoansRegister {
    TRegister reg;
    TMetaRegisterTable *loans = nullptr;
    TMetaRegisterTable *items = nullptr;
    TMetaRegisterTable *people = nullptr;
    TMetaColumn *dateOut = nullptr;
    TMetaCalcColumn *days = nullptr;
    TMetaLink *itemLink = nullptr;
    TMetaLink *personLink = nullptr;
    TMetaColumn *title = nullptr;
    TMetaColumn *family = nullptr;

    // Ids are grouped by table (Loans 100 to 104, Items 200 to 201, People 300 to 301), and the
    // RegTableIds 1, 2 and 3 are what hang copies into ParentTableId.
    LoansRegister()
    {
        loans = addTable(reg, 100, QStringLiteral("Loans"), QStringLiteral("Выдача"), 1);
        dateOut = visible(loans->AddColumn(), 3);
        name(dateOut, 101, QStringLiteral("DateOut"), QStringLiteral("Отдал"));
        days = visible(loans->AddCalcColumn(), 4);
        name(days, 102, QStringLiteral("Days"), QStringLiteral("Дней"));
        // Days has no stored value; its CalcSQL reads DateOut through the Loans table name.
        days->CalcSQL = QStringLiteral("Date() - Loans.DateOut");
        // In display order the two links come first (Ord 1 and 2), then DateOut (3) and Days (4).
        itemLink = visible(loans->AddLink(), 1);
        name(itemLink, 103, QStringLiteral("Item_ID"), QStringLiteral("Вещь"));
        personLink = visible(loans->AddLink(), 2);
        name(personLink, 104, QStringLiteral("Person_ID"), QStringLiteral("Человек"));

        items = addTable(reg, 200, QStringLiteral("Items"), QStringLiteral("Вещи"), 2);
        title = visible(items->AddColumn(), 1);
        name(title, 201, QStringLiteral("Title"), QStringLiteral("Название"));
        people = addTable(reg, 300, QStringLiteral("People"), QStringLiteral("Люди"), 3);
        family = visible(people->AddColumn(), 2);
        name(family, 301, QStringLiteral("Family"), QStringLiteral("Фамилия"));

        // Hanging is done only after both child tables and their columns exist.
        hang(items, loans, itemLink);
        hang(people, loans, personLink);
        reg.MainTable = loans;
    }
};

using testsupport::RecordingMessages;

} // namespace regfixtures
